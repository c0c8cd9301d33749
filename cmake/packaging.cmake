# What is installed beside the door (its manual page, documents and
# examples) and the Debian package made of it all by `cpack -G DEB`.

# The version is set once, in project(); the change log's newest heading
# must name it, so a release never ships a change log of another version.
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md vorda_release REGEX "^## " LIMIT_COUNT 1)
if(NOT vorda_release MATCHES "^## ([^ ]+) \\(([0-9]+)-([0-9]+)-([0-9]+)\\)$")
  message(FATAL_ERROR "CHANGELOG.md: the newest heading is not '## VERSION (YYYY-MM-DD)': '${vorda_release}'")
endif()
set(vorda_release_version ${CMAKE_MATCH_1})
set(vorda_release_date ${CMAKE_MATCH_2}-${CMAKE_MATCH_3}-${CMAKE_MATCH_4})
if(NOT vorda_release_version STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "CHANGELOG.md's newest release is ${vorda_release_version}, "
                      "the project's version ${PROJECT_VERSION}: give the release its heading")
endif()

set(VORDA_MAINTAINER "VORDA maintainers <vorda@example.org>" CACHE STRING
    "The package's maintainer, as Name <address>")

# The manual page: help2man makes it from the door's own --help and
# --version, with the sections --help has no room for (files, messages, exit
# status, examples) from docs/vorda.h2m, so its options are always the
# door's.  help2man takes an option's description only two blanks after the
# option; the door's --help leaves one after the longest, so the text it is
# shown is widened there, and nothing else is changed.
find_program(VORDA_HELP2MAN help2man)
find_program(VORDA_GZIP gzip)
if(VORDA_HELP2MAN AND VORDA_GZIP)
  file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/help2man-door CONTENT
"#!/bin/sh
if [ \"$1\" = --help ]; then
  '$<TARGET_FILE:vorda>' --help | sed -E 's/^( +--[^ ]+) ([^ ])/\\1  \\2/'
else
  exec '$<TARGET_FILE:vorda>' \"$@\"
fi
" FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  add_custom_command(
    OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/vorda.1
    COMMAND ${VORDA_HELP2MAN} --no-info --no-discard-stderr
            --include ${PROJECT_SOURCE_DIR}/docs/vorda.h2m
            --name "the daily word-grid game, a door of a BBS" --section 1
            --source "VORDA ${PROJECT_VERSION}" --manual "User Commands"
            --output ${CMAKE_CURRENT_BINARY_DIR}/vorda.1 ${CMAKE_CURRENT_BINARY_DIR}/help2man-door
    DEPENDS vorda ${PROJECT_SOURCE_DIR}/docs/vorda.h2m ${CMAKE_CURRENT_BINARY_DIR}/help2man-door
    COMMENT "Making the manual page vorda.1 from the door's --help")
  add_custom_command(
    OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/vorda.1.gz
    COMMAND ${VORDA_GZIP} -9nc ${CMAKE_CURRENT_BINARY_DIR}/vorda.1 > ${CMAKE_CURRENT_BINARY_DIR}/vorda.1.gz
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/vorda.1)
  add_custom_target(manual_page ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/vorda.1.gz)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/vorda.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  set(VORDA_MANUAL_PAGE ${CMAKE_CURRENT_BINARY_DIR}/vorda.1)
elseif(VORDA_BUILD_TESTS)
  message(FATAL_ERROR "help2man is needed for the manual page and its test (scripts/install-deps installs it)")
else()
  message(STATUS "help2man or gzip not found: the manual page is not made (apt-get install help2man)")
endif()

# The documents and the examples.  The Debian package's copyright file is
# the program's licence and the word lists' licence together; its change log
# is a Debian change log of the release, naming CHANGELOG.md for the changes.
install(FILES README.md CHANGELOG.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples USE_SOURCE_PERMISSIONS)

file(READ ${PROJECT_SOURCE_DIR}/LICENSE vorda_licence)
file(READ ${PROJECT_SOURCE_DIR}/data/dict/SCOWL-COPYRIGHT vorda_dict_licence)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/copyright
"VORDA, a daily word-grid game for BBS software.

The program:

${vorda_licence}
The word lists (usr/share/vorda/dict):

${vorda_dict_licence}")

execute_process(COMMAND date -u -R -d "${vorda_release_date} 12:00:00"
                OUTPUT_VARIABLE vorda_release_rfc2822 OUTPUT_STRIP_TRAILING_WHITESPACE)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/changelog
"vorda (${PROJECT_VERSION}) unstable; urgency=medium

  * Release ${PROJECT_VERSION}: see CHANGELOG.md.gz beside this file.

 -- ${VORDA_MAINTAINER}  ${vorda_release_rfc2822}
")
if(VORDA_GZIP)
  add_custom_command(
    OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
    COMMAND ${VORDA_GZIP} -9nc ${CMAKE_CURRENT_BINARY_DIR}/changelog > ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog)
  add_custom_target(debian_changelog ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

# The libraries linked into the one static program are there on purpose (a
# start runs no dynamic loader): Debian's checker is told so.
install(FILES ${PROJECT_SOURCE_DIR}/cmake/lintian-overrides RENAME vorda
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides)

# The Debian package: `cpack -G DEB` in a build configured with
# -DCMAKE_INSTALL_PREFIX=/usr (scripts/build-package does it all).  The
# door is one static program, so it depends on no library; the terminal
# descriptions a sysop's console needs come with ncurses-base, which every
# Debian system has.
set(CPACK_PACKAGE_NAME vorda)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${VORDA_MAINTAINER}")
set(CPACK_PACKAGE_VENDOR "The VORDA authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "daily word-grid game, a door for BBS software")
set(CPACK_PACKAGE_DESCRIPTION "VORDA gives each caller of a bulletin-board system one turn a day: the
door deals 27 letters one at a time, the caller fills a 5 x 5 grid, and the
four- and five-letter words of its rows, columns and diagonals score. The
week's standings, a weekly champion and bulletins of the standings are kept
for the BBS.

The door reads the common drop files (DOOR32.SYS, DOOR.SYS, DORINFO*.DEF
and others) and runs on standard I/O, an inherited socket or a connection
back to the BBS, speaking telnet where needed.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# (Not the games section, whose programs Debian keeps in /usr/games: the door
# is a program the BBS starts, in /usr/bin.)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
include(CPack)

# The manual page against --help, and the package built, linted, unpacked
# and played.  (Not on a sanitized build, whose door is no static program
# and needs the sanitizers' libraries.)
if(VORDA_BUILD_TESTS)
  enable_testing()
  if(VORDA_MANUAL_PAGE)
    add_test(NAME package.manual_page
             COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/tests/package/test_manual_page.py
                     $<TARGET_FILE:vorda> ${VORDA_MANUAL_PAGE})
  endif()
  if(NOT VORDA_SANITIZE)
    add_test(NAME package.deb
             COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/tests/package/test_package.py
                     ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR})
  endif()
endif()
