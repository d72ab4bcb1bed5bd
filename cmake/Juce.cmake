# Locates JUCE 8 and adds it to the build, in this order of preference:
#   1. -DVORNELLE_JUCE_DIR=<path to a JUCE 8 source tree>
#   2. a JUCE 8 package installed system-wide and found by find_package
#   3. the tree that scripts/bootstrap.sh unpacks into the user's cache (fetched on
#      demand when missing)
set(VORNELLE_JUCE_DIR "" CACHE PATH "A JUCE 8 source tree to build against")
set(VORNELLE_JUCE_PACKAGE_VERSION "8.0.6+ds-2")

function(_vornelle_default_juce_dir out)
    if(DEFINED ENV{VORNELLE_CACHE})
        set(cache "$ENV{VORNELLE_CACHE}")
    elseif(DEFINED ENV{XDG_CACHE_HOME})
        set(cache "$ENV{XDG_CACHE_HOME}/vornelle")
    else()
        set(cache "$ENV{HOME}/.cache/vornelle")
    endif()
    set(${out} "${cache}/juce-${VORNELLE_JUCE_PACKAGE_VERSION}" PARENT_SCOPE)
endfunction()

# JUCE builds its helper juceaide while configuring, in Debug with the default compiler
# whatever the preset, and that takes minutes. Every build tree that uses the cached
# JUCE tree shares one build of it beside that tree (one per generator); a lock keeps
# two configures from building it at once. Our JUCE fixes add the variable that moves
# it; a tree given with VORNELLE_JUCE_DIR builds its own as usual.
macro(_vornelle_share_juceaide)
    set(_vornelle_juceaide_lock "")
    _vornelle_default_juce_dir(_vornelle_cached_juce)
    if(VORNELLE_JUCE_DIR STREQUAL _vornelle_cached_juce AND NOT DEFINED JUCE_TOOLS_BINARY_DIR)
        string(MAKE_C_IDENTIFIER "${CMAKE_GENERATOR}" _vornelle_generator)
        set(JUCE_TOOLS_BINARY_DIR "${VORNELLE_JUCE_DIR}-juceaide/${_vornelle_generator}" CACHE PATH
            "Where juceaide is configured and built; build trees may share one")
    endif()
    if(JUCE_TOOLS_BINARY_DIR)
        file(MAKE_DIRECTORY "${JUCE_TOOLS_BINARY_DIR}")
        set(_vornelle_juceaide_lock "${JUCE_TOOLS_BINARY_DIR}.lock")
        file(LOCK "${_vornelle_juceaide_lock}")
    endif()
endmacro()

if(NOT VORNELLE_JUCE_DIR)
    find_package(JUCE 8 CONFIG QUIET)
endif()

if(NOT JUCE_FOUND)
    if(NOT VORNELLE_JUCE_DIR)
        # Fetches the tree when it is missing and applies our fixes to it; takes under a
        # second when all is in place.
        _vornelle_default_juce_dir(VORNELLE_JUCE_DIR)
        execute_process(
            COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/../scripts/bootstrap.sh" --no-apt
            OUTPUT_QUIET
            RESULT_VARIABLE bootstrap_result)
        if(NOT bootstrap_result EQUAL 0)
            message(FATAL_ERROR "Could not fetch JUCE. Run scripts/bootstrap.sh (it installs the build "
                                "packages too), or pass -DVORNELLE_JUCE_DIR=<JUCE 8 tree>.")
        endif()
    endif()
    if(NOT EXISTS "${VORNELLE_JUCE_DIR}/CMakeLists.txt")
        message(FATAL_ERROR "VORNELLE_JUCE_DIR=${VORNELLE_JUCE_DIR} is not a JUCE source tree.")
    endif()
    file(STRINGS "${VORNELLE_JUCE_DIR}/CMakeLists.txt" juce_project_line REGEX "project\\(JUCE VERSION")
    if(NOT juce_project_line MATCHES "VERSION 8\\.")
        message(FATAL_ERROR "${VORNELLE_JUCE_DIR} is not JUCE 8 (${juce_project_line}).")
    endif()
    message(STATUS "Using JUCE from ${VORNELLE_JUCE_DIR}")
    _vornelle_share_juceaide()
    add_subdirectory("${VORNELLE_JUCE_DIR}" "${CMAKE_BINARY_DIR}/juce" EXCLUDE_FROM_ALL)
    if(_vornelle_juceaide_lock)
        file(LOCK "${_vornelle_juceaide_lock}" RELEASE)
    endif()
endif()

# Debian's JUCE leaves out the bundled codecs and zlib; link the system's instead.
# Harmless with an upstream JUCE tree, whose modules then simply do not need them.
find_package(PkgConfig REQUIRED)
set(_vornelle_system_pkgs zlib libjpeg libpng flac vorbis vorbisenc vorbisfile ogg)
pkg_check_modules(VORNELLE_SYSTEM_LIBS IMPORTED_TARGET ${_vornelle_system_pkgs})
if(NOT VORNELLE_SYSTEM_LIBS_FOUND)
    message(FATAL_ERROR "Missing system libraries (${_vornelle_system_pkgs}). "
                        "Run scripts/bootstrap.sh, which installs libjpeg-dev libpng-dev libflac-dev "
                        "libvorbis-dev zlib1g-dev and the rest of the build packages.")
endif()
add_library(vornelle_juce_system_libs INTERFACE)
target_link_libraries(vornelle_juce_system_libs INTERFACE PkgConfig::VORNELLE_SYSTEM_LIBS)
