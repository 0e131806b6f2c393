# What is installed and packaged: on Linux the program, its manual and the
# Debian documents (cpack -G DEB); on Windows the program, README.txt and
# LICENSE.txt in a zip (cpack -G ZIP). The version is the project's. Every
# time stamp comes from SOURCE_DATE_EPOCH, or the last commit's time when
# that is unset, so that a commit always builds the same bytes.

if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git log -1 --format=%ct WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE last_commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE no_commit)
  if(no_commit EQUAL 0 AND last_commit)
    set(ENV{SOURCE_DATE_EPOCH} ${last_commit})
  endif()
endif()
set(SCRIVLET_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
string(TIMESTAMP SCRIVLET_RELEASE_DAY "%Y-%m-%d" UTC)
string(TIMESTAMP SCRIVLET_RELEASE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)

set(CPACK_PACKAGE_NAME scrivlet)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "scrivlet developers <scrivlet@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn plain-text files into RTF documents")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
# cpack reads this when it runs, so that its archives take the same time.
configure_file(cmake/cpack_options.cmake.in ${PROJECT_BINARY_DIR}/cpack_options.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/cpack_options.cmake)

if(WIN32)
  install(TARGETS scrivlet scrivlet-drop scrivlet-drop-courier RUNTIME DESTINATION .)
  # Text files for Notepad: CR LF line ends.
  foreach(text packaging/README-windows.txt:README.txt LICENSE:LICENSE.txt)
    string(REPLACE ":" ";" pair ${text})
    list(GET pair 0 from)
    list(GET pair 1 to)
    add_custom_command(OUTPUT ${to}
      COMMAND ${CMAKE_COMMAND} -DFROM=${PROJECT_SOURCE_DIR}/${from} -DTO=${to} -P ${PROJECT_SOURCE_DIR}/cmake/crlf.cmake
      DEPENDS ${from} cmake/crlf.cmake VERBATIM)
    list(APPEND windows_texts ${PROJECT_BINARY_DIR}/${to})
  endforeach()
  add_custom_target(windows_texts ALL DEPENDS ${windows_texts})
  install(FILES ${windows_texts} DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME scrivlet-${PROJECT_VERSION}-win32)
else()
  include(GNUInstallDirs)
  install(TARGETS scrivlet RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The drop target, which reads letters as saved, as scrivlet-utf8, with a
  # desktop entry for a file manager's Open With, and its icon.
  install(TARGETS scrivlet-utf8 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES packaging/linux/scrivlet-utf8.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES packaging/linux/scrivlet-utf8.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps)
  # The manual pages and the changelog, compressed as Debian keeps them: no
  # name or time in the gzip header.
  configure_file(man/scrivlet.1.in ${PROJECT_BINARY_DIR}/scrivlet.1 @ONLY)
  configure_file(man/scrivlet-utf8.1.in ${PROJECT_BINARY_DIR}/scrivlet-utf8.1 @ONLY)
  configure_file(packaging/changelog.in ${PROJECT_BINARY_DIR}/changelog @ONLY)
  foreach(page scrivlet.1 scrivlet-utf8.1 changelog)
    add_custom_command(OUTPUT ${page}.gz
      COMMAND sh -c "gzip -9 -n -c ${page} > ${page}.gz"
      DEPENDS ${PROJECT_BINARY_DIR}/${page} VERBATIM)
  endforeach()
  add_custom_target(compressed_pages ALL DEPENDS scrivlet.1.gz scrivlet-utf8.1.gz changelog.gz)
  install(FILES ${PROJECT_BINARY_DIR}/scrivlet.1.gz ${PROJECT_BINARY_DIR}/scrivlet-utf8.1.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES packaging/copyright ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION text)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_PACKAGE_DESCRIPTION
    "scrivlet reads plain-text files, or its standard input, and writes one\\n"
    "RTF document for each: a fixed prologue (the Macintosh character set, one\\n"
    "font, 10 points), the text with tabs, line ends and form feeds as RTF\\n"
    "control words and every other byte outside printable ASCII escaped, then\\n"
    "a closing brace. It keeps the text conventions of its home platform:\\n"
    "CR LF line ends in and out, and Ctrl-Z ends an input.\\n"
    "scrivlet-utf8, which a file manager's Open With runs too, reads each\\n"
    "file as it was saved (UTF-8, UTF-16 or Windows-1252) and keeps every\\n"
    "character, one that the Macintosh set lacks as RTF's Unicode escape.")
  string(REPLACE "\\n;" "\n" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
endif()
include(CPack)
