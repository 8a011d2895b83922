# Run by CPack on the staging tree, before the Debian package is made.
set(usr "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/${CPACK_PACKAGING_INSTALL_PREFIX}")
set(doc "${usr}/${CPACK_ZEMBLOX_DOCDIR}")
# Debian keeps the licence as copyright, with a changelog of the package beside it.
file(REMOVE "${doc}/LICENSE")
file(COPY_FILE "${CPACK_ZEMBLOX_DEB_DOC}/copyright" "${doc}/copyright")
execute_process(COMMAND gzip -9nc "${CPACK_ZEMBLOX_DEB_DOC}/changelog.Debian"
                OUTPUT_FILE "${doc}/changelog.Debian.gz" COMMAND_ERROR_IS_FATAL ANY)
# Debian's games live in /usr/games, which is on every user's PATH there.
file(MAKE_DIRECTORY "${usr}/games")
file(RENAME "${usr}/${CPACK_ZEMBLOX_BINDIR}/zemblox" "${usr}/games/zemblox")
file(REMOVE_RECURSE "${usr}/${CPACK_ZEMBLOX_BINDIR}")  # held only the game
