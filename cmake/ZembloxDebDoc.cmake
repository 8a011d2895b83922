# Run by CPack on the staging tree, before the Debian package is made.
set(doc "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_ZEMBLOX_DOCDIR}")
file(REMOVE "${doc}/LICENSE")
file(COPY_FILE "${CPACK_ZEMBLOX_DEB_DOC}/copyright" "${doc}/copyright")
execute_process(COMMAND gzip -9nc "${CPACK_ZEMBLOX_DEB_DOC}/changelog.Debian"
                OUTPUT_FILE "${doc}/changelog.Debian.gz" COMMAND_ERROR_IS_FATAL ANY)
