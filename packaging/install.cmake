# Installation into a prefix (default /usr/local) and the Debian package made by CPack:
# the program, its import helper, the menu entry and the icon in the hicolor theme.
include(GNUInstallDirs)

set(KELUMBAR_ICON_SIZES 16 32 48 64 128 256)
set(KELUMBAR_LOGO ${CMAKE_CURRENT_LIST_DIR}/../data/logo.svg)
set(KELUMBAR_ICON_DIR ${CMAKE_BINARY_DIR}/icons)

# The PNG icons are drawn from the SVG logo at build time, by the tool that draws the
# logo the program shows.

set(_icon_files)
foreach(size IN LISTS KELUMBAR_ICON_SIZES)
    list(APPEND _icon_files ${KELUMBAR_ICON_DIR}/kelumbar-${size}.png)
endforeach()
add_custom_command(OUTPUT ${_icon_files}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KELUMBAR_ICON_DIR}
    COMMAND kelumbar_logo_pixels ${KELUMBAR_LOGO} --png ${KELUMBAR_ICON_DIR} ${KELUMBAR_ICON_SIZES}
    DEPENDS kelumbar_logo_pixels ${KELUMBAR_LOGO}
    COMMENT "Drawing the PNG icons from data/logo.svg"
    VERBATIM)
add_custom_target(kelumbar_icons ALL DEPENDS ${_icon_files})

include(${CMAKE_CURRENT_LIST_DIR}/screenshots.cmake)

install(TARGETS kelumbar RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The program looks for its import helper beside itself.
if(TARGET kelumbar-import)
    install(TARGETS kelumbar-import RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES ${CMAKE_CURRENT_LIST_DIR}/kelumbar.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${KELUMBAR_LOGO} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
    RENAME kelumbar.svg)
foreach(size IN LISTS KELUMBAR_ICON_SIZES)
    install(FILES ${KELUMBAR_ICON_DIR}/kelumbar-${size}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME kelumbar.png)
endforeach()

# The Debian package: installs into /usr; its dependencies are the libraries the binaries
# link (found by dpkg-shlibdeps) and the plugins, fonts and tools Qt loads at run time.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelumbar)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Majlis Daerah Tembulor")
set(CPACK_PACKAGE_CONTACT "Majlis Daerah Tembulor <kelumbar@mdtembulor.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Akaun bil air gerai majlis daerah")
set(CPACK_PACKAGE_DESCRIPTION
    "Kelumbar menyimpan akaun bil air gerai majlis daerah: bacaan meter, caj, tunggakan, bayaran,\nbil pada borang bercetak dan laporan ringkasan mengikut gerai.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# (libmdb3 of the import helper comes from dpkg-shlibdeps.)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS hicolor-icon-theme)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS cups)
include(CPack)
