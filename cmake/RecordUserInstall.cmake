# Run last by every install from a build folder (Install.cmake puts it there): writes down
# what this install wrote and the prefix it went to, for the uninstall target. CMake's own
# install_manifest*.txt cannot serve: CPack's staging installs rewrite them with the
# package's /usr paths.
# One list per prefix and component, VORNELLE_USER_INSTALLS/<prefix key>.<component>.txt,
# "all" for an install of every component: its first line is prefix=<the prefix>, each
# other line a file, followed by real=<where it really went> when a symbolic link on its
# way took it elsewhere: its folder with every link followed, and its name. A folder in
# the prefix may be a link to another disk when the install runs (~/.vst3, say); the
# uninstall removes through such a link only while it still leads where the install
# wrote. A later install into the same prefix replaces the lists of the components it
# installed.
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
        # find, not file(GLOB): a `[`, `*` or `?` in the build folder's path would be
        # taken for a pattern.
        execute_process(COMMAND find "${VORNELLE_USER_INSTALLS}" -mindepth 1 -maxdepth 1 -type f
                                -name "${_vornelle_prefix_key}.*.txt" -delete
                        OUTPUT_QUIET ERROR_QUIET)
    endif()

    # The manifest is split at its semicolons by hand: CMake's own list handling keeps
    # together what follows an unbalanced `[`, and would take all the files of a prefix
    # such as /home/a[1 for one.
    string(REPLACE "%" "%25" _vornelle_manifest "${CMAKE_INSTALL_MANIFEST_FILES}")
    string(REPLACE "[" "%5B" _vornelle_manifest "${_vornelle_manifest}")
    string(REPLACE "]" "%5D" _vornelle_manifest "${_vornelle_manifest}")
    string(REPLACE "\\" "%5C" _vornelle_manifest "${_vornelle_manifest}")
    set(_vornelle_record "prefix=${_vornelle_prefix}\n")
    set(_vornelle_seen "\n")
    foreach(_vornelle_file IN LISTS _vornelle_manifest)
        string(REPLACE "%5C" "\\" _vornelle_file "${_vornelle_file}")
        string(REPLACE "%5D" "]" _vornelle_file "${_vornelle_file}")
        string(REPLACE "%5B" "[" _vornelle_file "${_vornelle_file}")
        string(REPLACE "%25" "%" _vornelle_file "${_vornelle_file}")
        if(_vornelle_file STREQUAL "")
            continue()
        endif()
        cmake_path(NORMAL_PATH _vornelle_file)
        string(FIND "${_vornelle_seen}" "\n${_vornelle_file}\n" _vornelle_at)
        if(NOT _vornelle_at EQUAL -1)
            continue()
        endif()
        string(APPEND _vornelle_seen "${_vornelle_file}\n")
        get_filename_component(_vornelle_folder "${_vornelle_file}" DIRECTORY)
        get_filename_component(_vornelle_name "${_vornelle_file}" NAME)
        file(REAL_PATH "${_vornelle_folder}" _vornelle_real)
        cmake_path(APPEND _vornelle_real "${_vornelle_name}")
        string(APPEND _vornelle_record "${_vornelle_file}\n")
        if(NOT _vornelle_real STREQUAL _vornelle_file)
            string(APPEND _vornelle_record "real=${_vornelle_real}\n")
        endif()
    endforeach()
    file(WRITE "${VORNELLE_USER_INSTALLS}/${_vornelle_prefix_key}.${_vornelle_component}.txt" "${_vornelle_record}")
endif()
