# What `cmake --install` puts in place and what the Debian package holds (scripts/package.sh).
# Every destination is relative, so `--prefix /usr` gives the package's layout and another
# prefix keeps everything, the udev rule too, under that prefix.
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/windows/Install.cmake)
  return()
endif()
include(GNUInstallDirs)

set(CORVEX_PACKAGING_DIR ${CMAKE_CURRENT_SOURCE_DIR}/packaging)
set(CORVEX_APP_ID com.corvex.ServiceTool)

install(TARGETS corvex-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(CORVEX_BUILD_GUI)
  install(TARGETS corvex-service-tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${CORVEX_PACKAGING_DIR}/${CORVEX_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${CORVEX_PACKAGING_DIR}/${CORVEX_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${CORVEX_PACKAGING_DIR}/icons/corvex-service-tool.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  foreach(size 16 24 32 48 64 128 256)
    install(FILES ${CORVEX_PACKAGING_DIR}/icons/corvex-service-tool-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME corvex-service-tool.png)
  endforeach()
endif()

# The udev rule that lets the user at the seat open a USB unit. udev reads /usr/lib/udev/rules.d
# (prefix /usr); a path given here replaces the one under the prefix.
set(CORVEX_UDEV_RULES_DIR "" CACHE PATH "Where the udev rule goes (empty: lib/udev/rules.d under the prefix)")
# Build trees configured before kept the prefix of their first configuration here, which
# --prefix at install time could not change.
if(CORVEX_UDEV_RULES_DIR STREQUAL "${CMAKE_INSTALL_PREFIX}/lib/udev/rules.d")
  set(CORVEX_UDEV_RULES_DIR "" CACHE PATH "Where the udev rule goes (empty: lib/udev/rules.d under the prefix)" FORCE)
endif()
if(CORVEX_UDEV_RULES_DIR)
  install(FILES ${CORVEX_PACKAGING_DIR}/70-corvex.rules DESTINATION ${CORVEX_UDEV_RULES_DIR})
else()
  install(FILES ${CORVEX_PACKAGING_DIR}/70-corvex.rules DESTINATION lib/udev/rules.d)
endif()

install(FILES ${CORVEX_PACKAGING_DIR}/bash-completion/corvex-cli DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# Man pages and the changelog compressed as Debian wants them (gzip -n: the same bytes on
# every build).
find_program(GZIP_PROGRAM gzip REQUIRED)
set(corvex_compressed)
set(man_pages corvex-cli.1)
if(CORVEX_BUILD_GUI)
  list(APPEND man_pages corvex-service-tool.1)
endif()
foreach(page ${man_pages})
  add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
    COMMAND ${GZIP_PROGRAM} -9n -c ${CORVEX_PACKAGING_DIR}/man/${page} > ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.gz
    DEPENDS ${CORVEX_PACKAGING_DIR}/man/${page} VERBATIM)
  list(APPEND corvex_compressed ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.gz)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/doc
  COMMAND ${GZIP_PROGRAM} -9n -c ${CORVEX_PACKAGING_DIR}/debian/changelog > ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.gz
  DEPENDS ${CORVEX_PACKAGING_DIR}/debian/changelog VERBATIM)
list(APPEND corvex_compressed ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.gz)
add_custom_target(corvex_packaging_files ALL DEPENDS ${corvex_compressed})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.gz ${CORVEX_PACKAGING_DIR}/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/corvex-service-tool)

# The Debian package: `cpack -G DEB` in the build folder, or scripts/package.sh from a clean build.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvex-service-tool)
set(CPACK_PACKAGE_VENDOR Corvex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configure and service Corvex GSM alarm units")
set(CPACK_PACKAGE_DESCRIPTION
    "Corvex Service Tool lets a field technician configure and service
Corvex GSM alarm units over USB or a serial port: settings, phone table,
configuration files, event log, live status, clock, voice message and
firmware. corvex-cli offers the same operations from a terminal, for
scripts and bulk provisioning.")
set(CPACK_PACKAGE_CONTACT "Corvex Service Tool developers <service-tool@corvex.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/dist)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(CORVEX_BUILD_GUI)
  # Qt's own buttons (OK, Cancel, Yes, No) in Bulgarian and Lithuanian; shlibdeps adds the libraries.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n")
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CORVEX_PACKAGING_DIR}/debian/postinst ${CORVEX_PACKAGING_DIR}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
include(CPack)
