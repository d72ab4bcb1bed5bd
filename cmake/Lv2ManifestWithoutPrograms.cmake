# Run after JUCE writes the LV2 bundle's manifest.ttl: drops the pset:Preset entries
# JUCE makes from the processor's programs. The plug-in has one program with no name, so
# hosts would list a preset with an empty label beside the factory sounds, which come
# in a preset bundle of their own. Usage: cmake -D MANIFEST=<path> -P <this file>
if(NOT EXISTS "${MANIFEST}")
    message(FATAL_ERROR "no LV2 manifest at ${MANIFEST}")
endif()
file(READ "${MANIFEST}" _manifest)
# Each entry: the subject line, "a pset:Preset ;", then its indented lines.
string(REGEX REPLACE "<[^>\n]*>\n\ta pset:Preset ;\n(\t[^\n]*\n)*\n?" "" _stripped "${_manifest}")
if(_stripped MATCHES "pset:Preset")
    message(FATAL_ERROR "${MANIFEST} lists presets in a form this script does not know")
endif()
if(NOT _stripped STREQUAL _manifest)
    file(WRITE "${MANIFEST}" "${_stripped}")
endif()
