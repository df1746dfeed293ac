# Installing Tessaline (make install, cmake --install) and its Debian package (make package,
# cpack). Included from the top-level CMakeLists.txt once the tessaline target exists.
#
# Layout under the prefix (/usr/local for make install, /usr in the package):
#   bin/tessaline                                    the program, its interface compiled in
#   share/applications/tessaline.desktop             the desktop's launcher entry
#   share/icons/hicolor/<size>/apps/tessaline.png    32x32, 128x128, 256x256, and
#   share/icons/hicolor/scalable/apps/tessaline.svg  the drawing itself
#   share/metainfo/com.tessaline.editor.metainfo.xml the software centre's description

set(TESSALINE_PACKAGE_MAINTAINER "The Tessaline developers <packages@tessaline.invalid>" CACHE STRING
    "Maintainer field of the Debian package")

# The program carries the interface Vite builds into ui/dist (make build); installed without it,
# it would serve nothing.
install(CODE "
  if(NOT EXISTS \"${TESSALINE_UI_DIST}/index.html\")
    message(FATAL_ERROR \"The interface is not built (${TESSALINE_UI_DIST}/index.html is missing): run make build first.\")
  endif()")
install(TARGETS tessaline RUNTIME DESTINATION bin)

install(FILES ${CMAKE_SOURCE_DIR}/packaging/tessaline.desktop DESTINATION share/applications)
foreach(icon "32x32.png:32x32" "128x128.png:128x128" "128x128@2x.png:256x256")
  string(REPLACE ":" ";" icon "${icon}")
  list(GET icon 0 file)
  list(GET icon 1 size)
  install(FILES ${CMAKE_SOURCE_DIR}/icons/${file} DESTINATION share/icons/hicolor/${size}/apps
          RENAME tessaline.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/icons/tessaline.svg DESTINATION share/icons/hicolor/scalable/apps)

configure_file(${CMAKE_SOURCE_DIR}/packaging/com.tessaline.editor.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/packaging/com.tessaline.editor.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/com.tessaline.editor.metainfo.xml DESTINATION share/metainfo)

# The Debian package: the same files under /usr. Its Depends come from dpkg-shlibdeps, which
# names the package of every shared library the program links.
find_program(DPKG dpkg)
if(DPKG)
  execute_process(COMMAND ${DPKG} --print-architecture OUTPUT_VARIABLE TESSALINE_DEB_ARCH
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME tessaline)
  set(CPACK_PACKAGE_VENDOR Tessaline)
  set(CPACK_PACKAGE_CONTACT "${TESSALINE_PACKAGE_MAINTAINER}")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop content editor for Astro sites")
  string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Tessaline opens an Astro site folder, lists its content collections and their\n"
    "Markdown and MDX entries, and edits each entry's frontmatter (as a form or as\n"
    "YAML) and body, saved automatically with a history of versions and a trash.\n"
    "It runs the site's preview with npm and publishes with git.")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_DEBIAN_PACKAGE_SECTION editors)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${TESSALINE_DEB_ARCH})
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # Publishing runs git, the preview runs npm, browser mode opens pages with xdg-open.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "git, nodejs, npm, xdg-utils")
  set(TESSALINE_DEB_FILE tessaline_${PROJECT_VERSION}_${TESSALINE_DEB_ARCH}.deb)
  set(CPACK_DEBIAN_FILE_NAME ${TESSALINE_DEB_FILE})
  set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
  include(CPack)
endif()
