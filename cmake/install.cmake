# What `cmake --install` puts in place, and the Debian package CPack builds
# from it (scripts/package.sh).
include(GNUInstallDirs)

set(VELUNKA_APP_ID io.github.velunka.velunka)
set(VELUNKA_RELEASE_DATE 2026-12-13)
set(VELUNKA_RELEASE_DATE_RFC2822 "Sun, 13 Dec 2026 00:00:00 +0000")
set(VELUNKA_MAINTAINER "Velunka developers <velunka@example.org>" CACHE STRING "The package's maintainer")

set(velunka_dist ${PROJECT_SOURCE_DIR}/dist)
set(velunka_gen ${PROJECT_BINARY_DIR}/dist)
configure_file(${velunka_dist}/velunka.metainfo.xml.in ${velunka_gen}/${VELUNKA_APP_ID}.metainfo.xml @ONLY)
configure_file(${velunka_dist}/velunka.1.in ${velunka_gen}/man/velunka.1 @ONLY)
configure_file(${velunka_dist}/velunka.ja.1.in ${velunka_gen}/man/ja/velunka.1 @ONLY)
configure_file(${velunka_dist}/changelog.in ${velunka_gen}/changelog @ONLY)

# Manual pages and the changelog go compressed, without a time stamp.
set(velunka_gzipped)
foreach(file man/velunka.1 man/ja/velunka.1 changelog)
  add_custom_command(OUTPUT ${velunka_gen}/${file}.gz
    COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" gzip ${velunka_gen}/${file} ${velunka_gen}/${file}.gz
    DEPENDS ${velunka_gen}/${file}
    VERBATIM)
  list(APPEND velunka_gzipped ${velunka_gen}/${file}.gz)
endforeach()

# The usage guide that the desktop entry's action opens: the README's
# sections on using the window and the command line, as one HTML page.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(velunka_guide_script ${PROJECT_SOURCE_DIR}/scripts/readme_guide.py)
add_custom_command(OUTPUT ${velunka_gen}/guide.html
  COMMAND Python3::Interpreter ${velunka_guide_script} ${PROJECT_SOURCE_DIR}/README.md ${velunka_gen}/guide.html
          使い方 コマンドライン
  DEPENDS ${velunka_guide_script} ${PROJECT_SOURCE_DIR}/README.md
  VERBATIM)
add_custom_target(velunka_dist ALL DEPENDS ${velunka_gzipped} ${velunka_gen}/guide.html)

install(TARGETS velunka RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS velunka_window LIBRARY DESTINATION ${VELUNKA_MODULE_DIR})
# The desktop entry names the guide by its path, known only when installing:
# the package's prefix (CPack) is not the build's.
install(CODE "
  file(READ [[${velunka_dist}/velunka.desktop]] entry)
  string(REPLACE /usr/share/velunka/guide.html
         \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/velunka/guide.html\" entry \"\${entry}\")
  file(WRITE [[${velunka_gen}/installed/velunka.desktop]] \"\${entry}\")")
install(FILES ${velunka_gen}/installed/velunka.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${velunka_dist}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${velunka_gen}/${VELUNKA_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${velunka_gen}/man/velunka.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${velunka_gen}/man/ja/velunka.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/ja/man1)
install(FILES ${velunka_sample_files} ${PROJECT_SOURCE_DIR}/data/sample/persons.tsv
        DESTINATION ${CMAKE_INSTALL_DATADIR}/velunka/sample)
# Beside the sample rather than under doc/, which minimal systems leave out.
install(FILES ${velunka_gen}/guide.html DESTINATION ${CMAKE_INSTALL_DATADIR}/velunka)
# The pictures the guide shows, where its links lead.
install(FILES docs/card-map.png docs/page-screenshot.png DESTINATION ${CMAKE_INSTALL_DATADIR}/velunka/docs)
install(FILES ${velunka_dist}/copyright ${velunka_gen}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/velunka)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velunka)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "card file of historical persons of ancient China")
set(CPACK_PACKAGE_DESCRIPTION
    "Velunka keeps one card for each historical person of ancient China: name and\n"
    "reading, courtesy name, years of birth and death, origin, relations, masters\n"
    "served, offices held, posthumous title, notes and works. Persons are listed by\n"
    "the kana row of their reading and searched by eight criteria. The data stays\n"
    "in plain Shift-JIS row files, and a command moves it in and out as a UTF-8\n"
    "table. The program is for Japanese-speaking users.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VELUNKA_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Not found by shlibdeps: the fonts the window asks for, and Qt's Japanese texts.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-mincho, fonts-ipafont-gothic, qt6-translations-l10n")
# The desktop entry's guide opens in the browser through xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
include(CPack)
