# Run last by every install from a build folder (Install.cmake puts it there): writes down
# what this install wrote and the prefix it went to, for the uninstall target. CMake's own
# install_manifest*.txt cannot serve: CPack's staging installs rewrite them with the
# package's /usr paths.
# One list per prefix and component, VORNELLE_USER_INSTALLS/<prefix key>.<component>.txt,
# "all" for an install of every component: its first line is prefix=<the prefix>, each
# other line a file. A later install into the same prefix replaces the lists of the
# components it installed.
# Included into cmake_install.cmake, so it sees CMAKE_INSTALL_PREFIX,
# CMAKE_INSTALL_COMPONENT and CMAKE_INSTALL_MANIFEST_FILES (what this run installed).

cmake_policy(VERSION 3.22)   # the including install script sets none

# Left unrecorded: CPack, which stages a package by running the install inside itself
# rather than as a cmake script (and, for the .deb, with DESTDIR set to its staging
# folder), and any install with DESTDIR, which stages files for a package instead of
# putting them where they are used.
if(DEFINED CMAKE_SCRIPT_MODE_FILE AND "$ENV{DESTDIR}" STREQUAL "" AND CMAKE_INSTALL_MANIFEST_FILES)
    # A relative --prefix is taken from where the install runs, as the install itself does.
    cmake_path(ABSOLUTE_PATH CMAKE_INSTALL_PREFIX NORMALIZE OUTPUT_VARIABLE _vornelle_prefix)
    string(REGEX REPLACE "(.)/+$" "\\1" _vornelle_prefix "${_vornelle_prefix}")
    string(MD5 _vornelle_prefix_key "${_vornelle_prefix}")
    string(SUBSTRING "${_vornelle_prefix_key}" 0 16 _vornelle_prefix_key)
    if(CMAKE_INSTALL_COMPONENT)
        set(_vornelle_component "${CMAKE_INSTALL_COMPONENT}")
    else()
        set(_vornelle_component all)
        file(GLOB _vornelle_replaced "${VORNELLE_USER_INSTALLS}/${_vornelle_prefix_key}.*.txt")
        if(_vornelle_replaced)
            file(REMOVE ${_vornelle_replaced})
        endif()
    endif()

    set(_vornelle_recorded "")
    foreach(_vornelle_file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
        cmake_path(NORMAL_PATH _vornelle_file)
        list(APPEND _vornelle_recorded "${_vornelle_file}")
    endforeach()
    list(REMOVE_DUPLICATES _vornelle_recorded)
    set(_vornelle_record "prefix=${_vornelle_prefix}\n")
    foreach(_vornelle_file IN LISTS _vornelle_recorded)
        string(APPEND _vornelle_record "${_vornelle_file}\n")
    endforeach()
    file(WRITE "${VORNELLE_USER_INSTALLS}/${_vornelle_prefix_key}.${_vornelle_component}.txt" "${_vornelle_record}")
endif()
