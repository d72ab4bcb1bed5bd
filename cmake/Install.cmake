# Installs the plug-in bundles and the standalone app where hosts and desktops look.
#
# Without an explicit CMAKE_INSTALL_PREFIX the install is per user: the prefix is $HOME
# and the bundles go to ~/.vst3 and ~/.lv2, the app to ~/.local/bin. With any other
# prefix (e.g. /usr, and always when CPack builds the .deb) the system layout applies:
# <prefix>/lib/vst3, <prefix>/lib/lv2, <prefix>/bin, <prefix>/share/applications, the
# manual pages in <prefix>/share/man/man1 and the copyright file and changelog in
# <prefix>/share/doc/vornelle-filters (~/.local/share/man/man1 and ~/.local/share/doc/… per user).
# The factory sounds' VST3 presets go to ~/.vst3/presets/… or <prefix>/share/vst3/presets/….
# The layout is chosen when the install runs, so one build serves both.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
    set(CMAKE_INSTALL_PREFIX "$ENV{HOME}" CACHE PATH "Install prefix ($HOME: per-user install)" FORCE)
endif()

install(CODE "
    if(CMAKE_INSTALL_PREFIX STREQUAL \"\$ENV{HOME}\")
        set(VORNELLE_VST3_DEST .vst3)
        set(VORNELLE_LV2_DEST .lv2)
        set(VORNELLE_BIN_DEST .local/bin)
        set(VORNELLE_APPS_DEST .local/share/applications)
        set(VORNELLE_SHARE_DEST .local/share)
        set(VORNELLE_DOC_DEST .local/share/doc/vornelle-filters)
        set(VORNELLE_MAN_DEST .local/share/man/man1)
        set(VORNELLE_VST3_PRESET_DEST \".vst3/presets/Tormi Lab/Vornelle Filters\")
    else()
        set(VORNELLE_VST3_DEST lib/vst3)
        set(VORNELLE_LV2_DEST lib/lv2)
        set(VORNELLE_BIN_DEST bin)
        set(VORNELLE_APPS_DEST share/applications)
        set(VORNELLE_SHARE_DEST share)
        set(VORNELLE_DOC_DEST share/doc/vornelle-filters)
        set(VORNELLE_MAN_DEST share/man/man1)
        set(VORNELLE_VST3_PRESET_DEST \"share/vst3/presets/Tormi Lab/Vornelle Filters\")
    endif()
" ALL_COMPONENTS)

set(_vornelle_artefacts "${CMAKE_BINARY_DIR}/VornelleFilters_artefacts/$<CONFIG>")

install(DIRECTORY "${_vornelle_artefacts}/VST3/Vornelle Filters.vst3"
        DESTINATION "\${VORNELLE_VST3_DEST}" USE_SOURCE_PERMISSIONS COMPONENT vst3)
install(DIRECTORY "${_vornelle_artefacts}/LV2/Vornelle Filters.lv2"
        DESTINATION "\${VORNELLE_LV2_DEST}" USE_SOURCE_PERMISSIONS COMPONENT lv2)
install(PROGRAMS "${_vornelle_artefacts}/Standalone/Vornelle Filters"
        DESTINATION "\${VORNELLE_BIN_DEST}" RENAME vornelle-filters COMPONENT standalone)
install(FILES "${CMAKE_CURRENT_LIST_DIR}/../packaging/linux/vornelle-filters.desktop"
        DESTINATION "\${VORNELLE_APPS_DEST}" COMPONENT standalone)
# Who may use and pass on what was installed: the licence and the copyright of every
# part compiled in, in Debian's format (the .deb's /usr/share/doc/vornelle-filters/copyright).
install(FILES "${CMAKE_CURRENT_LIST_DIR}/../packaging/linux/copyright"
        DESTINATION "\${VORNELLE_DOC_DEST}" COMPONENT docs)
include(Documents)

# A stripped install (`cmake --install --strip`, and every package CPack makes) strips the
# plug-ins and the app too, which install as folders and programs rather than as targets:
# no symbol table, no debug information, the exported entry points kept.
foreach(_vornelle_stripped
        "vst3|\${VORNELLE_VST3_DEST}/Vornelle Filters.vst3/Contents/${CMAKE_SYSTEM_PROCESSOR}-linux/Vornelle Filters.so"
        "lv2|\${VORNELLE_LV2_DEST}/Vornelle Filters.lv2/libVornelle Filters.so"
        "standalone|\${VORNELLE_BIN_DEST}/vornelle-filters")
    string(REPLACE "|" ";" _vornelle_stripped "${_vornelle_stripped}")
    list(GET _vornelle_stripped 0 _vornelle_component)
    list(GET _vornelle_stripped 1 _vornelle_file)
    install(CODE "
        if(CMAKE_INSTALL_DO_STRIP)
            execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note --strip-unneeded
                                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${_vornelle_file}\"
                            RESULT_VARIABLE _vornelle_strip_status)
            if(NOT _vornelle_strip_status EQUAL 0)
                message(FATAL_ERROR \"could not strip ${_vornelle_file}\")
            endif()
        endif()
    " COMPONENT ${_vornelle_component})
endforeach()

# Every install a user runs from this build folder (`cmake --install`, whole or by
# component, into any prefix) lists what it wrote in user-installs/, apart from CMake's
# install_manifest*.txt, which CPack's staging installs rewrite. The list is written
# after every file is in place: by a rule added once the top-level CMakeLists.txt has
# added all of its folders, so that it comes after the rules of each of them.
set(VORNELLE_USER_INSTALLS "${CMAKE_BINARY_DIR}/user-installs")
function(vornelle_record_user_installs)
    install(CODE "
        set(VORNELLE_USER_INSTALLS \"${VORNELLE_USER_INSTALLS}\")
        include(\"${CMAKE_CURRENT_FUNCTION_LIST_DIR}/RecordUserInstall.cmake\")
    " ALL_COMPONENTS)
endfunction()
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL vornelle_record_user_installs)

# `cmake --build <dir> --target uninstall` removes what the users' installs from <dir>
# wrote, whole or by component, and nothing that CPack staged.
add_custom_target(uninstall
    COMMAND "${CMAKE_COMMAND}" -P "${CMAKE_CURRENT_LIST_DIR}/Uninstall.cmake" "${VORNELLE_USER_INSTALLS}"
    COMMENT "Removing the files that the installs from this build folder wrote")

include(Package)
