# What `cmake --install` puts where (GNU layout) and the Debian package CPack builds from it.
# The manual's own rule is in docs/manual.

# Installing (and so packaging) builds nothing by itself: the tests and benchmarks are not
# installed, and building them for a package would take long. Build Corvane, Corvane_Config
# and the manual first (scripts/deb-test.sh does).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
install(TARGETS Corvane Corvane_Config RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS corvane_window LIBRARY DESTINATION ${CORVANE_WINDOW_INSTALL_DIR})
# The system service, installed disabled (packaging/debian/postinst makes its user).
install(FILES ${CMAKE_SOURCE_DIR}/packaging/systemd/corvane.service DESTINATION lib/systemd/system)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/corvane.desktop ${CMAKE_SOURCE_DIR}/packaging/corvane-config.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/corvane.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# A Prometheus scrape example and alert rules for the metrics of the web remote.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/prometheus/prometheus.yml
              ${CMAKE_SOURCE_DIR}/packaging/prometheus/corvane-alerts.yml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/corvane/prometheus)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvane)
set(CPACK_PACKAGE_VENDOR "Corvane")
set(CPACK_PACKAGE_CONTACT "Corvane maintainers <corvane@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Monitor and control networked two-channel power amplifiers")
set(CPACK_PACKAGE_DESCRIPTION "Corvane finds, monitors and controls a fleet of networked power \
amplifiers over UDP; Corvane_Config assigns their IP addresses.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
# The Qt libraries the programs link, found by dpkg-shlibdeps; the window system plugins
# (X11, Wayland) are a package of their own.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# adduser makes the service's system user.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, adduser")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/packaging/debian/postinst
    ${CMAKE_SOURCE_DIR}/packaging/debian/prerm ${CMAKE_SOURCE_DIR}/packaging/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
