# JUCE's modules, compiled once per configuration into a static library of their own.
# The plug-in's shared code, the tests and the tools all link it; a tool links nothing
# else of the plug-in. A JUCE module target carries its sources as usage requirements,
# so every target that links one would compile the module again: here each module's
# sources are taken into the library once, and the module targets keep only their
# headers, definitions and system libraries.
#
#   vornelle_add_juce_modules_library(<target> <module>...)   after JUCE's modules exist

# The modules `module` depends on, itself included, as real (not alias) target names.
function(_vornelle_juce_module_closure module out)
    set(pending "${module}")
    set(found "")
    while(pending)
        list(POP_FRONT pending current)
        if(NOT TARGET "${current}")
            continue()
        endif()
        get_target_property(real "${current}" ALIASED_TARGET)
        if(real)
            set(current "${real}")
        endif()
        get_target_property(path "${current}" INTERFACE_JUCE_MODULE_PATH)
        if(NOT path OR "${current}" IN_LIST found)
            continue()
        endif()
        list(APPEND found "${current}")
        get_target_property(links "${current}" INTERFACE_LINK_LIBRARIES)
        if(links)
            list(APPEND pending ${links})
        endif()
    endwhile()
    set(${out} "${found}" PARENT_SCOPE)
endfunction()

function(vornelle_add_juce_modules_library target)
    add_library(${target} STATIC)
    set(all "")
    foreach(module IN LISTS ARGN)
        _vornelle_juce_module_closure("${module}" closure)
        list(APPEND all ${closure})
    endforeach()
    list(REMOVE_DUPLICATES all)
    foreach(module IN LISTS all)
        get_target_property(sources "${module}" INTERFACE_SOURCES)
        if(sources)
            target_sources(${target} PRIVATE ${sources})
            set_property(TARGET "${module}" PROPERTY INTERFACE_SOURCES "")
        endif()
    endforeach()
    target_link_libraries(${target} PUBLIC ${ARGN})
    set_property(TARGET ${target} PROPERTY VORNELLE_JUCE_MODULES "${all}")
endfunction()
