# The Debian package (`cpack -G DEB` in a build folder): what `cmake --install` installs, under /usr, with
# the dependencies dpkg-shlibdeps reads from the libraries the program links.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillmate)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quillmate developers")
set(CPACK_PACKAGE_CONTACT "The Quillmate developers <quillmate@users.noreply.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Oracle database workbench")
set(CPACK_PACKAGE_DESCRIPTION
  "Quillmate is a native desktop workbench for Oracle databases: open connections, write SQL and PL/SQL in\n"
  "highlighted editor sheets, run statements and scripts, read and edit results in a grid and export them.\n"
  "It reaches Oracle through ODPI-C, which loads the Oracle Instant Client at run time.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's X11 and Wayland plugins, without which no window opens; libqt6gui6 only recommends them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# The fonts for Chinese and for the grid, Qt's own Chinese texts, and xdg-open for opening files.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, fonts-liberation2, xdg-utils, qt6-translations-l10n")
# The Oracle Instant Client needs libaio at run time.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libaio1")
include(CPack)
