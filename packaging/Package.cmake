# The Debian package (cpack -G DEB), its documentation files, and an uninstall target.

set(maintainer "The Quorvals developers <quorvals@users.noreply.invalid>")

# Debian wants the changelog compressed at maximum, without a timestamp.
find_program(GZIP gzip REQUIRED)
set(changelog ${PROJECT_BINARY_DIR}/packaging/changelog.Debian.gz)
add_custom_command(OUTPUT ${changelog}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
    COMMAND ${GZIP} -9 -n -c ${CMAKE_CURRENT_LIST_DIR}/changelog > ${changelog}
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS ${changelog})
# Debian's documentation folder is named after the package, in lower case, whatever DOCDIR says.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${changelog}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quorvals)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME quorvals)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvals)
set(CPACK_PACKAGE_VENDOR "The Quorvals developers")
set(CPACK_PACKAGE_CONTACT "${maintainer}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "quiz for learning pictures and their names")
set(CPACK_PACKAGE_DESCRIPTION "\
Quorvals shows one picture at a time and asks for its name: type it, or
pick it from four choices after a wrong answer. A picture named right
three times leaves play and comes back now and then for review.
.
A deck of Chinese characters comes with it, and any folder of bitmap
pictures named like 12.water.bmp is a deck of its own.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${maintainer}")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Beside what the binaries link: the fonts the pictures and the window draw with (libwmf's are the
# URW fonts: without any it cannot draw a Windows metafile). Recommended: Qt's Wayland platform and
# GTK theme (the windows native on Wayland, and in a GTK desktop's theme and file dialog), and
# what only parts of quorvals-deck load at run time (Qt's SVG image plugin for SVG pictures, the
# Unihan database for Chinese decks, KANJIDIC2 for Japanese ones, and a font that draws Japanese
# as Japanese: Noto Sans CJK JP). README.md's paragraph on the package names the same.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "fonts-wqy-zenhei | fonts-noto-cjk, fonts-dejavu-core, fonts-urw-base35")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "qt6-wayland, qt6-gtk-platformtheme, libqt6svg6, unicode-data, kanjidic-xml, fonts-noto-cjk")
# Every install rule, named by its (default) component: so packed, the staging installation keeps
# its list of files to itself (install_manifest_Unspecified.txt), and install_manifest.txt stays
# the list of what cmake --install put in place, which the uninstall target removes.
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};Unspecified;/")
# cpack packs what is built: cmake --build build first. Without this, it would first build the
# tests and the benchmark too, which the package never holds.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
include(CPack)

configure_file(${CMAKE_CURRENT_LIST_DIR}/Uninstall.cmake.in ${PROJECT_BINARY_DIR}/Uninstall.cmake @ONLY)
add_custom_target(uninstall COMMAND ${CMAKE_COMMAND} -P ${PROJECT_BINARY_DIR}/Uninstall.cmake
                  COMMENT "Removing what cmake --install put in place")
