# Installs like a desktop program: the program and its tools in bin/, the desktop entry and the icon in
# share/, so that a desktop's menu lists Orlenta. `cpack -G DEB` packs the same tree.
include(GNUInstallDirs)

install(TARGETS orlenta orlenta-pattern orlenta-index orlenta-tilt RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/data/orlenta.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/orlenta.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME orlenta)
set(CPACK_PACKAGE_VENDOR "The Orlenta developers")
set(CPACK_PACKAGE_CONTACT "The Orlenta developers <orlenta@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Electron diffraction spot patterns of single crystals, drawn and read")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6widgets6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6svg6 (>= 6.4), qt6-qpa-plugins, qt6-image-formats-plugins, fonts-liberation")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
