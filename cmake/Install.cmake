# Installs the VST3 bundle. Per user (~/.vst3) unless CMAKE_INSTALL_PREFIX is given
# explicitly, in which case it goes to <prefix>/lib/vst3 as Linux hosts expect.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
    set(VORNELLE_VST3_INSTALL_DIR "$ENV{HOME}/.vst3" CACHE PATH "Where the VST3 bundle is installed")
else()
    set(VORNELLE_VST3_INSTALL_DIR "${CMAKE_INSTALL_PREFIX}/lib/vst3" CACHE PATH "Where the VST3 bundle is installed")
endif()

get_target_property(_vornelle_vst3_dir VornelleFilters_VST3 LIBRARY_OUTPUT_DIRECTORY)
install(DIRECTORY "${_vornelle_vst3_dir}/Vornelle Filters.vst3"
        DESTINATION "${VORNELLE_VST3_INSTALL_DIR}"
        USE_SOURCE_PERMISSIONS
        COMPONENT vst3)
