# Desktop integration files and the Debian package. File names follow the bundle identifier, which
# is also the icon's theme name and the autostart entry's name.
set(PALLIMAR_DATA "${PROJECT_SOURCE_DIR}/data")
set(id "${PALLIMAR_BUNDLE_IDENTIFIER}")
configure_file("${PALLIMAR_DATA}/app.desktop.in" "${CMAKE_BINARY_DIR}/data/${id}.desktop" @ONLY)
configure_file("${PALLIMAR_DATA}/app.metainfo.xml.in" "${CMAKE_BINARY_DIR}/data/${id}.metainfo.xml" @ONLY)

install(FILES "${CMAKE_BINARY_DIR}/data/${id}.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${CMAKE_BINARY_DIR}/data/${id}.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
install(FILES "${PALLIMAR_DATA}/icons/app.svg" RENAME "${id}.svg"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
install(FILES "${PALLIMAR_DATA}/icons/tray-symbolic.svg" RENAME "${id}-symbolic.svg"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/symbolic/apps")
# The build tree gets the tray icon where an installed tree has it, for the program run from there.
configure_file("${PALLIMAR_DATA}/icons/tray-symbolic.svg"
               "${CMAKE_BINARY_DIR}/${CMAKE_INSTALL_DATADIR}/icons/hicolor/symbolic/apps/${id}-symbolic.svg" COPYONLY)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pallimar)
set(CPACK_PACKAGE_VENDOR "Pallimar")
set(CPACK_PACKAGE_CONTACT "Pallimar developers <pallimar@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Calendar wallpaper on every screen, kept up to date from the tray")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_STRIP_FILES ON)
# Linked libraries are found by dpkg-shlibdeps; libqt6gui6 among them carries Qt's X11 platform plugin.
# What the program only loads at run time is listed by hand: Qt's Wayland platform plugin, the SVG icon
# engine for the themed tray icon, the Secret Service client behind the keyring, and the wallpaper's font.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-wayland, libqt6svg6, libsecret-1-0, fonts-inter")
# swaybg draws the wallpaper on layer-shell compositors without a wallpaper of their own; the desktop's
# calendar service serves the desktop calendars, and the program runs without it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, swaybg, evolution-data-server")
include(CPack)
