# A Debian package of the installed game: cpack -G DEB in the build folder.
set(CPACK_PACKAGE_NAME zemblox)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Zemblox developers")
set(CPACK_PACKAGE_CONTACT "The Zemblox developers <zemblox@users.noreply.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "two-player arena bomb game for one keyboard")
set(CPACK_PACKAGE_DESCRIPTION
"Two people share one keyboard and steer their figures through an arena of
19 by 19 tiles. Bombs burst in a cross of flames, burn bricks open and uncover
bonuses. Catch the other player in a blast to win the round; the first to win
five rounds takes the match.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the shared libraries do not tell: Qt's platform plugins (X11 and Wayland), the fonts the
# game asks for, and Qt's translations for the standard buttons.
# SDL is opened at run time for the sound, so no linked library names it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-comic-neue, fonts-dejavu-core, libsdl2-2.0-0")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# Debian wants its copyright and changelog files in the package's documentation folder.
set(ZEMBLOX_DEB_DOC ${CMAKE_BINARY_DIR}/deb-doc)
file(MAKE_DIRECTORY ${ZEMBLOX_DEB_DOC})
file(READ ${PROJECT_SOURCE_DIR}/LICENSE ZEMBLOX_LICENSE_TEXT)
string(REGEX REPLACE "\n\n" "\n.\n" ZEMBLOX_LICENSE_DEB "${ZEMBLOX_LICENSE_TEXT}")
string(REGEX REPLACE "\n([^\n])" "\n \\1" ZEMBLOX_LICENSE_DEB "${ZEMBLOX_LICENSE_DEB}")
file(WRITE ${ZEMBLOX_DEB_DOC}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: zemblox

Files: *
Copyright: 2026 The Zemblox developers
License: Expat

License: Expat
 ${ZEMBLOX_LICENSE_DEB}")
file(WRITE ${ZEMBLOX_DEB_DOC}/changelog.Debian
"zemblox (${PROJECT_VERSION}-1) unstable; urgency=medium

  * Packaged as a desktop program: menu entry, icons, metainfo, man page.

 -- ${CPACK_PACKAGE_CONTACT}  Wed, 16 Dec 2026 00:00:00 +0000
")
# The package follows Debian's layout: the licence as copyright, a changelog, the game in
# /usr/games; the script makes these changes in the staging tree.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/ZembloxDebLayout.cmake)
set(CPACK_ZEMBLOX_DEB_DOC ${ZEMBLOX_DEB_DOC})
set(CPACK_ZEMBLOX_DOCDIR ${CMAKE_INSTALL_DOCDIR})
set(CPACK_ZEMBLOX_BINDIR ${CMAKE_INSTALL_BINDIR})
include(CPack)
