# SPDX-License-Identifier: MIT
# make package: a Debian package of what make install installs, with the
# README and the copyright file in its documentation folder, and a source
# tarball that builds and tests without a git checkout.
install(FILES README.md docs/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME tamsel)
set(CPACK_PACKAGE_VENDOR "the tamsel developers")
set(CPACK_PACKAGE_CONTACT "the tamsel developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert GIF images into grey-scale Encapsulated PostScript")
set(CPACK_PACKAGE_DESCRIPTION "tamsel converts GIF images of up to 256 colours into grey-scale EPS files:
an 8-bit PostScript image in hexadecimal and, by default, a 1-bit TIFF
preview behind a DOS EPS binary header.")
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME tamsel-${PROJECT_VERSION})
# What .gitignore leaves out, and git's own folder.
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/\\\\.git$" "/build/" "/build-[^/]*/" "/tmp/" "/examples/[^/]*\\\\.EPS$"
    "/node_modules/")
include(CPack)
