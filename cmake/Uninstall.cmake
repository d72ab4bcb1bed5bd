# Removes what the users' own installs from a build folder wrote, as RecordUserInstall.cmake
# listed it: one list per prefix and component, each naming the prefix its install went to,
# the files it wrote there and where each really went. CMake's install_manifest*.txt are
# not read: CPack's staging installs rewrite them with the package's /usr paths, files
# that belong to dpkg once the .deb is installed.
# A listed file is removed only when it lies under the prefix recorded with it, in its
# words, and still really is where its install put it: a folder that was a symbolic link
# to another disk then is followed as it was, but a link made or changed since (~/.vst3
# turned into a link to /usr/lib/vst3, say) is not. Anything else is refused and left in
# place, so nothing outside a prefix that a user installed into is ever touched. A listed
# file that is itself a symbolic link goes as a link, never what it points to. Then the folders of ours that the removal leaves
# empty go, and the lists with them, except a list that had an entry refused: it stays
# for another run once the refusals are sorted out.
# Usage: cmake -P Uninstall.cmake <build folder>/user-installs
cmake_minimum_required(VERSION 3.22)
set(lists_dir "${CMAKE_ARGV3}")
get_filename_component(build_dir "${lists_dir}" DIRECTORY)

# Paths are kept in CMake lists in list_safe form: CMake splits a list at its semicolons
# but not inside `[` … `]`, so the entries of a prefix with an unbalanced `[` (/home/a[1)
# would run together. list_safe escapes what list handling reads (and `%`, the escape);
# from_list_safe gives the path back.
function(list_safe text out)
    string(REPLACE "%" "%25" text "${text}")
    string(REPLACE "[" "%5B" text "${text}")
    string(REPLACE "]" "%5D" text "${text}")
    string(REPLACE "\\" "%5C" text "${text}")
    string(REPLACE ";" "%3B" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()
function(from_list_safe text out)
    string(REPLACE "%3B" ";" text "${text}")
    string(REPLACE "%5C" "\\" text "${text}")
    string(REPLACE "%5D" "]" text "${text}")
    string(REPLACE "%5B" "[" text "${text}")
    string(REPLACE "%25" "%" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()
# lines_of(TEXT OUT): TEXT's lines, each exactly as it is, in list_safe form.
function(lines_of text out)
    list_safe("${text}" text)
    string(REPLACE "\n" ";" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# files_in(FOLDER PATTERN OUT): what FOLDER holds under names matching PATTERN, folders
# left out, sorted, in list_safe form. find, not file(GLOB): a `[`, `*` or `?` in FOLDER's
# own path would be taken for a pattern.
function(files_in folder pattern out)
    execute_process(COMMAND find "${folder}" -mindepth 1 -maxdepth 1 ! -type d -name "${pattern}"
                    OUTPUT_VARIABLE found ERROR_QUIET)
    lines_of("${found}" found)
    list(REMOVE_ITEM found "")
    list(SORT found)
    set(${out} "${found}" PARENT_SCOPE)
endfunction()

files_in("${lists_dir}" "*.txt" lists)
if(NOT lists)
    # Nothing to do is not a failure: a second uninstall, or one before any install, ends
    # well and says why it did nothing.
    if(IS_DIRECTORY "${lists_dir}")
        message(STATUS "Nothing to uninstall: what the installs from ${build_dir} wrote was uninstalled \
already.")
        return()
    endif()
    set(why "")
    files_in("${build_dir}" "install_manifest*.txt" cmake_manifests)
    if(cmake_manifests)
        # An install made before installs were listed here is known only from CMake's
        # manifests, which may as well list what CPack staged.
        set(why " CMake's install_manifest*.txt there are not read: packaging with CPack rewrites them \
with the package's own paths. To remove an install made before its files were listed, run that \
install again, then the uninstall.")
    endif()
    message(STATUS "Nothing to uninstall: no install from ${build_dir} is listed in ${lists_dir} \
(install first).${why}")
    return()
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

# real_place(PATH OUT): where PATH really is: its folder with every symbolic link followed,
# and its own name, so that a file that is itself a link is placed where the link is.
# RecordUserInstall.cmake records the same at install time.
function(real_place path out)
    get_filename_component(folder "${path}" DIRECTORY)
    get_filename_component(name "${path}" NAME)
    file(REAL_PATH "${folder}" real)
    cmake_path(APPEND real "${name}")
    set(${out} "${real}" PARENT_SCOPE)
endfunction()

# add_folders_of_ours(PREFIX FOLDER REAL_FOLDER): adds to `candidates` (list_safe) FOLDER
# and the folders above it while they bear our names, never the prefix or above, each
# only while it really is where the install made it: REAL_FOLDER, then its parents.
# Shared places such as ~/.vst3, ~/.lv2 or ~/.local/bin are never candidates.
function(add_folders_of_ours prefix folder real_folder)
    set(found "${candidates}")
    get_filename_component(name "${folder}" NAME)
    under("${prefix}" "${folder}" inside)
    while(inside AND name MATCHES "^(Vornelle Filters.*|vornelle-filters|Tormi Lab|Contents|Resources|x86_64-linux|aarch64-linux)$")
        if(IS_DIRECTORY "${folder}" AND NOT IS_SYMLINK "${folder}")
            file(REAL_PATH "${folder}" real_now)
            if(real_now STREQUAL real_folder)
                list_safe("${folder}" safe)
                list(APPEND found "${safe}")
            endif()
        endif()
        get_filename_component(folder "${folder}" DIRECTORY)
        get_filename_component(real_folder "${real_folder}" DIRECTORY)
        get_filename_component(name "${folder}" NAME)
        under("${prefix}" "${folder}" inside)
    endwhile()
    set(candidates "${found}" PARENT_SCOPE)
endfunction()

set(removed 0)
set(refused 0)
set(done_lists "")
set(candidates "")
set(walked "")   # the folders add_folders_of_ours has seen, each with its real one
foreach(safe_list_file IN LISTS lists)
    from_list_safe("${safe_list_file}" list_file)
    file(READ "${list_file}" text)
    lines_of("${text}" lines)
    list(POP_FRONT lines first)
    from_list_safe("${first}" first)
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
    list(LENGTH lines count)
    set(at 0)
    while(at LESS count)
        # A file's line, and the real=… line after it where the install found its real
        # place elsewhere (a symbolic link on the way); without one, it is the listed path.
        list(GET lines ${at} f)
        from_list_safe("${f}" f)
        math(EXPR at "${at} + 1")
        set(recorded_real "")
        if(at LESS count)
            list(GET lines ${at} next)
            from_list_safe("${next}" next)
            if(next MATCHES "^real=(/.*)$")
                set(recorded_real "${CMAKE_MATCH_1}")
                math(EXPR at "${at} + 1")
            endif()
        endif()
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
        if(recorded_real STREQUAL "")
            set(recorded_real "${f}")
        endif()
        get_filename_component(folder "${f}" DIRECTORY)
        if(IS_DIRECTORY "${folder}")
            real_place("${f}" real_now)
            if(NOT real_now STREQUAL recorded_real)
                message(NOTICE "Refused: ${f} now leads to ${real_now}, but its install put it at \
${recorded_real}, as ${list_file} records: a symbolic link on its way was made or changed since; \
it was left in place.")
                math(EXPR refused_here "${refused_here} + 1")
                continue()
            endif()
        endif()
        get_filename_component(real_folder "${recorded_real}" DIRECTORY)
        if(IS_SYMLINK "${f}" OR (EXISTS "${f}" AND NOT IS_DIRECTORY "${f}"))
            message(STATUS "Removing ${f}")
            file(REMOVE "${f}")
            math(EXPR removed "${removed} + 1")
        endif()
        # `%|` joins them: list_safe leaves no `%` but before the two digits of an escape.
        list_safe("${prefix}" safe_prefix)
        list_safe("${folder}" safe_folder)
        list_safe("${real_folder}" safe_real_folder)
        set(seen "${safe_prefix}%|${safe_folder}%|${safe_real_folder}")
        list(FIND walked "${seen}" seen_at)
        if(seen_at EQUAL -1)
            list(APPEND walked "${seen}")
            add_folders_of_ours("${prefix}" "${folder}" "${real_folder}")
        endif()
    endwhile()
    math(EXPR refused "${refused} + ${refused_here}")
    if(refused_here EQUAL 0)
        list(APPEND done_lists "${safe_list_file}")
    endif()
endforeach()

# Our own folders (bundles, the preset and vendor folders, share/vornelle-filters, the
# documentation) go when empty, deepest first; a folder where a user keeps files of their
# own stays.
list(REMOVE_DUPLICATES candidates)
list(SORT candidates ORDER DESCENDING)   # a child sorts after its parent: deepest first
foreach(safe_folder IN LISTS candidates)
    from_list_safe("${safe_folder}" folder)
    # rmdir removes a folder only when it is empty, and no symbolic link; a folder where a
    # user keeps files of their own is left, whatever characters its path holds.
    execute_process(COMMAND rmdir -- "${folder}" RESULT_VARIABLE rmdir_status OUTPUT_QUIET ERROR_QUIET)
    if(rmdir_status EQUAL 0)
        message(STATUS "Removing ${folder}")
    endif()
endforeach()

foreach(safe_list_file IN LISTS done_lists)
    from_list_safe("${safe_list_file}" list_file)
    file(REMOVE "${list_file}")
endforeach()
if(removed EQUAL 0 AND refused EQUAL 0)
    message(STATUS "Nothing to uninstall: the files that the installs from ${build_dir} listed are gone already.")
endif()
if(refused GREATER 0)
    message(FATAL_ERROR "Uninstall incomplete: ${refused} refusal(s) above; what they name was left in place, \
and the lists that name them were kept for another uninstall once that is sorted out.")
endif()
