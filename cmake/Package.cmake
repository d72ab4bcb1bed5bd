# `cpack -G DEB` (from the build folder) makes a Debian package that installs the VST3
# and LV2 bundles with their presets system-wide, the standalone app with its desktop
# entry, vornelle-host with the factory sound list it reads, the manual pages, and the
# copyright file and changelog.
set(CPACK_PACKAGE_NAME "vornelle-filters")
set(CPACK_PACKAGE_VENDOR "Tormi Lab")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "drive, resonant filters and stereo width audio effect")
# The extended description; CPack puts the summary above it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Vornelle Filters is a stereo audio effect: a drive stage with seven
saturation shapes feeds a resonant high-pass and a resonant low-pass filter,
a dry/wet mix and a stereo-width stage, while a slow triangle LFO sweeps the
filters, the drive or the width.
.
This package contains the effect as a VST3 plug-in and an LV2 plug-in for
digital audio workstations such as Ardour, ten factory sounds as VST3 and
LV2 presets, a standalone app that runs the effect on a sound card's input
(vornelle-filters), and vornelle-host, a command-line tool that renders
audio files through the plug-in and reports their loudness.")
set(CPACK_PACKAGE_CONTACT "Tormi Lab <vornelle@tormi-lab.org>")
# Binaries go into the package stripped; the debug information is left out of it.
set(CPACK_STRIP_FILES TRUE)
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_COMPONENTS_ALL vst3 lv2 standalone tools docs)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_DEBIAN_PACKAGE_SECTION "sound")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_GENERATOR "DEB")
include(CPack)
