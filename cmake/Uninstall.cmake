# Removes what the users' own installs from a build folder wrote, as RecordUserInstall.cmake
# listed it: one list per prefix and component, each naming the prefix its install went to
# and the files it wrote there. CMake's install_manifest*.txt are not read: CPack's staging
# installs rewrite them with the package's /usr paths, files that belong to dpkg once the
# .deb is installed.
# A listed file is removed only when it lies under the prefix recorded with it, in its
# words and where its folder really is (a folder inside the prefix may be a symbolic link
# to one outside); anything else is refused and left in place, so nothing outside a
# prefix that a user installed into is ever touched. A listed file that is itself a
# symbolic link goes as a link, never what it points to. Then the folders of ours that
# the removal leaves empty go, and the lists with them, except a list that had an entry
# refused: it stays for another run once the refusals are sorted out.
# Usage: cmake -P Uninstall.cmake <build folder>/user-installs
cmake_minimum_required(VERSION 3.22)
set(lists_dir "${CMAKE_ARGV3}")
get_filename_component(build_dir "${lists_dir}" DIRECTORY)
file(GLOB lists "${lists_dir}/*.txt")
if(NOT lists)
    set(why "")
    file(GLOB cmake_manifests "${build_dir}/install_manifest*.txt")
    if(cmake_manifests)
        # An install made before installs were listed here is known only from CMake's
        # manifests, which may as well list what CPack staged.
        set(why " CMake's install_manifest*.txt there are not read: packaging with CPack rewrites them \
with the package's own paths. To remove an install made before its files were listed, run that \
install again, then the uninstall.")
    endif()
    message(FATAL_ERROR "Nothing to uninstall: no install from ${build_dir} is listed in ${lists_dir} \
(install first).${why}")
endif()

# under(PREFIX PATH OUT): OUT is true when PATH lies strictly inside PREFIX, `..` resolved.
function(under prefix path out)
    set(inside FALSE)
    if(IS_ABSOLUTE "${path}")
        cmake_path(NORMAL_PATH path)
        string(REGEX REPLACE "(.)/+$" "\\1" path "${path}")
        cmake_path(IS_PREFIX prefix "${path}" NORMALIZE inside)
        if(inside AND path STREQUAL prefix)
            set(inside FALSE)
        endif()
    endif()
    set(${out} ${inside} PARENT_SCOPE)
endfunction()

# really_inside(PREFIX FOLDER OUT): OUT is true when the existing FOLDER, symbolic links
# followed, is the folder PREFIX really is or lies inside it.
function(really_inside prefix folder out)
    file(REAL_PATH "${prefix}" real_prefix)
    file(REAL_PATH "${folder}" real_folder)
    under("${real_prefix}" "${real_folder}" inside)
    if(real_folder STREQUAL real_prefix)
        set(inside TRUE)
    endif()
    set(${out} ${inside} PARENT_SCOPE)
endfunction()

set(removed 0)
set(refused 0)
set(done_lists "")
set(folders "")   # each: prefix|folder
foreach(list_file IN LISTS lists)
    file(STRINGS "${list_file}" lines)
    list(POP_FRONT lines first)
    if(NOT first MATCHES "^prefix=(/.*)$")
        message(NOTICE "Refused: ${list_file} names no prefix on its first line (prefix=/absolute/path); \
nothing it lists was removed, and it was kept.")
        math(EXPR refused "${refused} + 1")
        continue()
    endif()
    set(prefix "${CMAKE_MATCH_1}")
    cmake_path(NORMAL_PATH prefix)
    string(REGEX REPLACE "(.)/+$" "\\1" prefix "${prefix}")
    set(refused_here 0)
    foreach(f IN LISTS lines)
        if(f STREQUAL "")
            continue()
        endif()
        under("${prefix}" "${f}" inside)
        if(NOT inside)
            message(NOTICE "Refused: ${f} is not under ${prefix}, the prefix that ${list_file} \
records for its install; it was left in place.")
            math(EXPR refused_here "${refused_here} + 1")
            continue()
        endif()
        cmake_path(NORMAL_PATH f)
        get_filename_component(folder "${f}" DIRECTORY)
        if(IS_DIRECTORY "${folder}")
            really_inside("${prefix}" "${folder}" inside)
            if(NOT inside)
                file(REAL_PATH "${folder}" real_folder)
                message(NOTICE "Refused: ${f} is not really under ${prefix}, the prefix that ${list_file} \
records for its install: a symbolic link takes its folder to ${real_folder}; it was left in place.")
                math(EXPR refused_here "${refused_here} + 1")
                continue()
            endif()
        endif()
        if(IS_SYMLINK "${f}" OR (EXISTS "${f}" AND NOT IS_DIRECTORY "${f}"))
            message(STATUS "Removing ${f}")
            file(REMOVE "${f}")
            math(EXPR removed "${removed} + 1")
        endif()
        list(APPEND folders "${prefix}|${folder}")
    endforeach()
    math(EXPR refused "${refused} + ${refused_here}")
    if(refused_here EQUAL 0)
        list(APPEND done_lists "${list_file}")
    endif()
endforeach()

# Our own folders (bundles, the preset and vendor folders, share/vornelle-filters, the
# documentation) go when empty, deepest first, never the prefix or anything above it.
# Shared places such as ~/.vst3, ~/.lv2 or ~/.local/bin stay, and so does a folder where
# a user keeps files of their own.
set(candidates "")
foreach(entry IN LISTS folders)
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 prefix)
    list(GET entry 1 folder)
    get_filename_component(name "${folder}" NAME)
    under("${prefix}" "${folder}" inside)
    while(inside AND name MATCHES "^(Vornelle Filters.*|vornelle-filters|Tormi Lab|Contents|Resources|x86_64-linux|aarch64-linux)$")
        if(IS_DIRECTORY "${folder}" AND NOT IS_SYMLINK "${folder}")
            really_inside("${prefix}" "${folder}" inside)
            if(inside)
                list(APPEND candidates "${folder}")
            endif()
        endif()
        get_filename_component(folder "${folder}" DIRECTORY)
        get_filename_component(name "${folder}" NAME)
        under("${prefix}" "${folder}" inside)
    endwhile()
endforeach()
list(REMOVE_DUPLICATES candidates)
list(SORT candidates ORDER DESCENDING)   # a child sorts after its parent: deepest first
foreach(folder IN LISTS candidates)
    # rmdir removes a folder only when it is empty, and no symbolic link; a folder where a
    # user keeps files of their own is left, whatever characters its path holds.
    execute_process(COMMAND rmdir -- "${folder}" RESULT_VARIABLE rmdir_status OUTPUT_QUIET ERROR_QUIET)
    if(rmdir_status EQUAL 0)
        message(STATUS "Removing ${folder}")
    endif()
endforeach()

if(done_lists)
    file(REMOVE ${done_lists})
endif()
if(removed EQUAL 0 AND refused EQUAL 0)
    message(STATUS "Nothing to uninstall: the files that the installs from ${build_dir} listed are gone already.")
endif()
if(refused GREATER 0)
    message(FATAL_ERROR "Uninstall incomplete: ${refused} refusal(s) above; what they name was left in place, \
and the lists that name them were kept for another uninstall once that is sorted out.")
endif()
