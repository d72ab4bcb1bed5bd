# VORNELLE_SANITIZE=address,undefined or thread instruments every target we compile,
# JUCE included. VORNELLE_FUZZ (clang only) adds libFuzzer coverage to the same build so
# the fuzz targets can share it.
set(VORNELLE_SANITIZE "" CACHE STRING "Sanitizers to build with: address,undefined | thread | empty")
option(VORNELLE_FUZZ "Build the libFuzzer targets (needs clang)" OFF)

if(VORNELLE_SANITIZE)
    add_compile_options(-fsanitize=${VORNELLE_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${VORNELLE_SANITIZE})
endif()

if(VORNELLE_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "VORNELLE_FUZZ needs clang (libFuzzer): configure with CMAKE_CXX_COMPILER=clang++")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# A plug-in module is loaded into a host process; with clang the sanitizer runtime lives
# in that executable, so the module must be allowed to leave its symbols unresolved.
function(vornelle_allow_sanitizer_runtime_from_host target)
    if(VORNELLE_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND TARGET ${target})
        get_target_property(options ${target} LINK_OPTIONS)
        if(options)
            list(REMOVE_ITEM options "-Wl,--no-undefined")
            set_target_properties(${target} PROPERTIES LINK_OPTIONS "${options}")
        endif()
    endif()
endfunction()

# Third-party code that trips a check through no fault of ours is exempted at the
# smallest scope we can name, each with its reason. Call after the JUCE modules exist.
function(vornelle_exempt_third_party_from_sanitizers)
    if(NOT VORNELLE_SANITIZE MATCHES "undefined")
        return()
    endif()
    get_target_property(modules juce::juce_audio_formats INTERFACE_JUCE_MODULE_PATH)
    # JUCE's FLAC reader left-shifts negative samples to scale them
    # (juce_FlacAudioFormat.cpp: "left shift of negative value"); it does what it means
    # on every compiler we use and is defined from C++20 on. Only this check, only in
    # the audio-formats module, which the plug-in itself does not use.
    # JUCE numbers a layout's discrete channels upwards from discreteChannel0 (128) in its
    # ChannelType enum, past the enum's own range once a file claims more than 128
    # channels (juce_AudioChannelSet.cpp: "load of value 256, which is not a valid value
    # for type ChannelType"); the value is only ever used as a bit index. Only the enum
    # check, only in the modules that make and read channel layouts from files.
    set_source_files_properties("${modules}/juce_audio_formats/juce_audio_formats.cpp"
        TARGET_DIRECTORY VornelleFilters
        PROPERTIES COMPILE_OPTIONS "-fno-sanitize=shift-base;-fno-sanitize=enum")
    set_property(SOURCE "${modules}/juce_audio_basics/juce_audio_basics.cpp" TARGET_DIRECTORY VornelleFilters
                 APPEND PROPERTY COMPILE_OPTIONS -fno-sanitize=enum)
endfunction()

# The window's modules (widgets, drawing, text shaping, device handling) are compiled
# without optimisation in sanitized builds: still fully instrumented, at well under half
# the compile time, and no test spends long in them. Call after the JUCE modules exist.
function(vornelle_compile_window_modules_quickly)
    if(NOT VORNELLE_SANITIZE)
        return()
    endif()
    get_target_property(modules juce::juce_gui_basics INTERFACE_JUCE_MODULE_PATH)
    foreach(source juce_gui_basics/juce_gui_basics.cpp juce_gui_extra/juce_gui_extra.cpp
                   juce_graphics/juce_graphics_Harfbuzz.cpp
                   juce_audio_utils/juce_audio_utils.cpp juce_audio_devices/juce_audio_devices.cpp)
        set_property(SOURCE "${modules}/${source}" TARGET_DIRECTORY VornelleFilters
                     APPEND PROPERTY COMPILE_OPTIONS -O0)
    endforeach()
endfunction()
