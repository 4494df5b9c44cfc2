# Windows: both programs with the Qt and MinGW runtime beside them (Qt finds its plugins in
# platforms/, styles/ and imageformats/ next to the executable), packed as an NSIS installer that
# installs per machine under Program Files and as a portable .zip of the same files.
#   cpack -G NSIS   dist/corvex-service-tool-<version>-win64.exe
#   cpack -G ZIP    dist/corvex-service-tool-<version>-win64.zip
set(CORVEX_PACKAGING_DIR ${CMAKE_CURRENT_SOURCE_DIR}/packaging)

install(TARGETS corvex-cli RUNTIME DESTINATION .)
set(corvex_qt_modules Core SerialPort)
if(CORVEX_BUILD_GUI)
  install(TARGETS corvex-service-tool RUNTIME DESTINATION .)
  list(APPEND corvex_qt_modules Gui Widgets)
endif()

foreach(module ${corvex_qt_modules})
  install(FILES $<TARGET_FILE:Qt6::${module}> DESTINATION .)
endforeach()

# The plugins a technician's window needs: the Windows platform (and offscreen, for pictures
# taken without a desktop), the native style, and the image formats of icons and pictures.
if(CORVEX_BUILD_GUI)
  foreach(entry QWindowsIntegrationPlugin:platforms QOffscreenIntegrationPlugin:platforms
                QWindowsVistaStylePlugin:styles QICOPlugin:imageformats QJpegPlugin:imageformats
                QGifPlugin:imageformats)
    string(REPLACE ":" ";" entry ${entry})
    list(GET entry 0 plugin)
    list(GET entry 1 folder)
    if(TARGET Qt6::${plugin})
      install(FILES $<TARGET_FILE:Qt6::${plugin}> DESTINATION ${folder})
    elseif(plugin STREQUAL "QWindowsIntegrationPlugin")
      message(FATAL_ERROR "Qt for Windows has no ${plugin}: the window could not start")
    endif()
  endforeach()
endif()

# MinGW's C++ runtime, which Qt and the programs link to.
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE dll_path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${dll_path}" OR NOT EXISTS "${dll_path}")
    find_file(dll_path_${dll} ${dll} PATHS /usr/x86_64-w64-mingw32/lib /usr/lib/gcc/x86_64-w64-mingw32/12-posix
              NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)
    set(dll_path ${dll_path_${dll}})
  endif()
  if(NOT EXISTS "${dll_path}")
    message(FATAL_ERROR "MinGW runtime ${dll} not found")
  endif()
  install(FILES ${dll_path} DESTINATION .)
endforeach()

install(FILES ${CORVEX_PACKAGING_DIR}/debian/copyright DESTINATION . RENAME copyright.txt)

set(CPACK_GENERATOR NSIS ZIP)
set(CPACK_PACKAGE_NAME corvex-service-tool)
set(CPACK_PACKAGE_VENDOR Corvex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Configure and service Corvex GSM alarm units")
set(CPACK_PACKAGE_FILE_NAME corvex-service-tool-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Corvex Service Tool")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "Corvex Service Tool")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/dist)
set(CPACK_STRIP_FILES ON)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)   # the .zip unpacks into one folder
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_PACKAGE_NAME "Corvex Service Tool")
set(CPACK_NSIS_DISPLAY_NAME "Corvex Service Tool")
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
if(CORVEX_BUILD_GUI)
  set(CPACK_PACKAGE_EXECUTABLES corvex-service-tool "Corvex Service Tool")
  set(CPACK_NSIS_INSTALLED_ICON_NAME corvex-service-tool.exe)
endif()
set(CPACK_NSIS_MUI_ICON ${CORVEX_PACKAGING_DIR}/icons/corvex-service-tool.ico)
set(CPACK_NSIS_MUI_UNIICON ${CORVEX_PACKAGING_DIR}/icons/corvex-service-tool.ico)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_MODIFY_PATH OFF)
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
set(CPACK_NSIS_IGNORE_LICENSE_PAGE ON)
set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
# A 64-bit installer for 64-bit programs (makensis makes 32-bit ones unless told).
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_CONTACT "service-tool@corvex.example")
include(CPack)
