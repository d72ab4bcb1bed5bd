# `cpack -G DEB` (from the build folder) makes a Debian package that installs the VST3
# and LV2 bundles with their presets system-wide, the standalone app with its desktop
# entry, vornelle-host with the factory sound list it reads, and the copyright file.
set(CPACK_PACKAGE_NAME "vornelle-filters")
set(CPACK_PACKAGE_VENDOR "Tormi Lab")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Drive, resonant filters and stereo width effect (VST3, LV2, standalone)")
set(CPACK_PACKAGE_CONTACT "Tormi Lab")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_COMPONENTS_ALL vst3 lv2 standalone tools docs)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_DEBIAN_PACKAGE_SECTION "sound")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_GENERATOR "DEB")
include(CPack)
