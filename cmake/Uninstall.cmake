# Removes every file that the installs from this build folder wrote, then the folders
# of ours they leave empty. `cmake --install` lists its files in install_manifest.txt,
# an install of one component (`--component vst3`, as the demo does) in
# install_manifest_vst3.txt; all of them are read, then deleted with what they list.
# Usage: cmake -P Uninstall.cmake <build folder>
set(build_dir "${CMAKE_ARGV3}")
file(GLOB manifests "${build_dir}/install_manifest.txt" "${build_dir}/install_manifest_*.txt")
if(NOT manifests)
    message(FATAL_ERROR "Nothing to uninstall: no install_manifest*.txt in ${build_dir} (install first).")
endif()

set(files "")
foreach(manifest IN LISTS manifests)
    file(STRINGS "${manifest}" listed)
    list(APPEND files ${listed})
endforeach()
list(REMOVE_DUPLICATES files)

set(folders "")
foreach(f IN LISTS files)
    if(EXISTS "${f}" OR IS_SYMLINK "${f}")
        message(STATUS "Removing ${f}")
        file(REMOVE "${f}")
    endif()
    get_filename_component(folder "${f}" DIRECTORY)
    list(APPEND folders "${folder}")
endforeach()

# Our own folders (bundles, the preset and vendor folders, share/vornelle-filters, the
# documentation) go when empty, deepest first. Shared places such as ~/.vst3, ~/.lv2 or
# ~/.local/bin stay, and so does a folder where a user keeps files of their own.
set(candidates "")
foreach(folder IN LISTS folders)
    get_filename_component(name "${folder}" NAME)
    while(name MATCHES "^(Vornelle Filters.*|vornelle-filters|Tormi Lab|Contents|Resources|x86_64-linux|aarch64-linux)$")
        list(APPEND candidates "${folder}")
        get_filename_component(folder "${folder}" DIRECTORY)
        get_filename_component(name "${folder}" NAME)
    endwhile()
endforeach()
list(REMOVE_DUPLICATES candidates)
list(SORT candidates ORDER DESCENDING)   # a child sorts after its parent: deepest first
foreach(folder IN LISTS candidates)
    file(GLOB left LIST_DIRECTORIES true "${folder}/*" "${folder}/.*")
    if(IS_DIRECTORY "${folder}" AND NOT left)
        file(REMOVE_RECURSE "${folder}")   # known to be empty
    endif()
endforeach()
file(REMOVE ${manifests})
