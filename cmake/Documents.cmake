# The documents that install beside the programs: the manual pages of vornelle-host and
# vornelle-filters, and the release notes as Debian's changelog. Both are compressed as
# Debian keeps them (gzip -9n: the best compression, no file name or time inside).
set(_vornelle_documents "${CMAKE_BINARY_DIR}/documents")
set(_vornelle_compressed "")
foreach(page vornelle-host vornelle-filters)
    configure_file("${CMAKE_CURRENT_LIST_DIR}/../packaging/linux/man/${page}.1.in" "${_vornelle_documents}/${page}.1" @ONLY)
    list(APPEND _vornelle_compressed "${_vornelle_documents}/${page}.1.gz")
    add_custom_command(OUTPUT "${_vornelle_documents}/${page}.1.gz"
        COMMAND sh -c "gzip -9nc '${page}.1' > '${page}.1.gz'"
        DEPENDS "${_vornelle_documents}/${page}.1"
        WORKING_DIRECTORY "${_vornelle_documents}"
        VERBATIM)
endforeach()
list(APPEND _vornelle_compressed "${_vornelle_documents}/changelog.gz")
add_custom_command(OUTPUT "${_vornelle_documents}/changelog.gz"
    COMMAND sh -c "gzip -9nc '${CMAKE_SOURCE_DIR}/CHANGELOG' > changelog.gz"
    DEPENDS "${CMAKE_SOURCE_DIR}/CHANGELOG"
    WORKING_DIRECTORY "${_vornelle_documents}"
    VERBATIM)
add_custom_target(VornelleFilters_Documents ALL DEPENDS ${_vornelle_compressed})
set(VORNELLE_MAN_PAGES_DIR "${_vornelle_documents}" CACHE INTERNAL "The manual pages as written, before compression")

install(FILES "${_vornelle_documents}/vornelle-host.1.gz" DESTINATION "\${VORNELLE_MAN_DEST}" COMPONENT tools)
install(FILES "${_vornelle_documents}/vornelle-filters.1.gz" DESTINATION "\${VORNELLE_MAN_DEST}" COMPONENT standalone)
install(FILES "${_vornelle_documents}/changelog.gz" DESTINATION "\${VORNELLE_DOC_DEST}" COMPONENT docs)
