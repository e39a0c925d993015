# SPDX-License-Identifier: MIT
# What make install installs, and make package: a Debian package of it, a
# source tarball that builds and tests without a git checkout, and, in a
# build for Windows, a zip of tamsel.exe with its documents.

# Whoever publishes the package names themselves here; the default is a
# well-formed address on the reserved .invalid domain, which reaches nobody.
set(TAMSEL_MAINTAINER "tamsel developers <maintainer@tamsel.invalid>" CACHE STRING
  "The Maintainer of the Debian package, as NAME <ADDRESS>")
option(TAMSEL_DEB_BUILDFLAGS "Compile and link with the flags of Debian's dpkg-buildflags, hardening included (the package build)" OFF)

# Debian's flags as a Debian package build takes them, with every hardening
# feature on (bindnow too); the source folder maps to "." in the debug
# information, so the build is the same from any folder.
if(TAMSEL_DEB_BUILDFLAGS)
  find_program(TAMSEL_DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
        ${TAMSEL_DPKG_BUILDFLAGS} --get ${kind}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(deb_${kind} UNIX_COMMAND "${flags}")
  endforeach()
  foreach(target tamsel_gif tamsel_eps tamsel)
    target_compile_options(${target} PRIVATE ${deb_CPPFLAGS} ${deb_CXXFLAGS})
  endforeach()
  target_link_options(tamsel PRIVATE ${deb_LDFLAGS})
endif()

set(CPACK_PACKAGE_NAME tamsel)
set(CPACK_PACKAGE_VENDOR "the tamsel developers")
set(CPACK_PACKAGE_CONTACT "${TAMSEL_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert GIF images into grey-scale Encapsulated PostScript")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  # The zip: tamsel.exe, statically linked, beside the README, the licence
  # and the man page as plain text, in a folder tamsel-VERSION-win64.
  install(TARGETS tamsel RUNTIME DESTINATION .)
  install(FILES README.md LICENSE CHANGES.md DESTINATION .)
  # make package-check fails a zip without it.
  find_program(TAMSEL_GROFF groff)
  if(TAMSEL_GROFF)
    set(manual_text ${PROJECT_BINARY_DIR}/tamsel.txt)
    add_custom_command(OUTPUT ${manual_text}
      COMMAND ${TAMSEL_GROFF} -man -Tascii -P-c -P-b -P-u ${PROJECT_SOURCE_DIR}/docs/tamsel.1 > ${manual_text}
      DEPENDS ${PROJECT_SOURCE_DIR}/docs/tamsel.1
      COMMENT "Writing the man page as text")
    add_custom_target(tamsel_manual_text ALL DEPENDS ${manual_text})
    install(FILES ${manual_text} DESTINATION .)
  else()
    message(WARNING "No groff (package groff-base): the zip will lack the man page as text")
  endif()
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME tamsel-${PROJECT_VERSION}-win64)
  include(CPack)
  return()
endif()

include(GNUInstallDirs)
install(TARGETS tamsel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (the package's) also drops the compiler's notes, as
# Debian's dh_strip does.
install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/tamsel\" COMMAND_ERROR_IS_FATAL ANY)
endif()")

# Debian's policy wants the man page and the changelog compressed with
# gzip -9n (no name or time stamp, so the bytes depend on the text alone);
# the changelog of a native package is usr/share/doc/tamsel/changelog.gz in
# Debian's changelog format, made here from CHANGES.md.
find_program(TAMSEL_GZIP gzip REQUIRED)
set(manual_gz ${PROJECT_BINARY_DIR}/tamsel.1.gz)
set(changelog ${PROJECT_BINARY_DIR}/changelog)
set(changelog_gz ${PROJECT_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${manual_gz}
  COMMAND ${TAMSEL_GZIP} -9n < ${PROJECT_SOURCE_DIR}/docs/tamsel.1 > ${manual_gz}
  DEPENDS ${PROJECT_SOURCE_DIR}/docs/tamsel.1
  COMMENT "Compressing the man page")
# The trailer names the Maintainer, so a new one writes the changelog anew.
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/maintainer.txt CONTENT "${TAMSEL_MAINTAINER}\n")
add_custom_command(OUTPUT ${changelog}
  COMMAND ${CMAKE_COMMAND} -DCHANGES=${PROJECT_SOURCE_DIR}/CHANGES.md -DOUTPUT=${changelog}
    "-DMAINTAINER=${TAMSEL_MAINTAINER}" -P ${PROJECT_SOURCE_DIR}/cmake/debian_changelog.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/CHANGES.md ${PROJECT_SOURCE_DIR}/cmake/debian_changelog.cmake
    ${PROJECT_BINARY_DIR}/maintainer.txt
  COMMENT "Writing the Debian changelog from CHANGES.md"
  VERBATIM)
add_custom_command(OUTPUT ${changelog_gz}
  COMMAND ${TAMSEL_GZIP} -9n < ${changelog} > ${changelog_gz}
  DEPENDS ${changelog}
  COMMENT "Compressing the changelog")
add_custom_target(tamsel_package_docs ALL DEPENDS ${manual_gz} ${changelog_gz})
install(FILES ${manual_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md docs/copyright ${changelog_gz} DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_DESCRIPTION "tamsel converts GIF images of up to 256 colours into grey-scale
Encapsulated PostScript, ready to print or to place in LaTeX and
page-layout programs. Each file holds the picture as an 8-bit PostScript
image, in hexadecimal or, with the switch /C, LZW-compressed in ASCII85
text for PostScript Level 2 readers, and by default a 1-bit TIFF preview
behind a DOS EPS binary header, which the switch /P leaves out.
.
The same program also runs as a web page in the browser, built from the
source with make web; the page is not part of this package.")
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TAMSEL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# The source tarball. CPack matches these patterns against absolute paths,
# so each is anchored to the source folder: a checkout under /tmp/build/b/
# must not lose every file to them. They leave out what .gitignore does,
# and git's own files.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME tamsel-${PROJECT_VERSION})
# Each character that a regular expression reads as an operator gets a
# backslash, doubled, as CPack's configuration file is read once more.
string(REGEX REPLACE "([][+.*()^$?|\\\\{}])" "\\\\\\\\\\1" source_pattern "${PROJECT_SOURCE_DIR}")
set(CPACK_SOURCE_IGNORE_FILES
  "^${source_pattern}/\\\\.git(/|$)"
  "^${source_pattern}/(.*/)?build(-[^/]*)?/"
  "^${source_pattern}/tmp/"
  "^${source_pattern}/.*\\\\.EPS$"
  "^${source_pattern}/CMakeUserPresets\\\\.json$"
  "^${source_pattern}/(.*/)?node_modules/")
include(CPack)
