# Windows: both programs with the Qt and MinGW runtime beside them (Qt finds its plugins in
# platforms/, styles/ and imageformats/ next to the executable), packed as an NSIS installer that
# installs per machine under Program Files and as a portable .zip of the same files.
#   cpack -G NSIS   dist/corvex-service-tool-<version>-win64.exe
#   cpack -G ZIP    dist/corvex-service-tool-<version>-win64.zip
set(CORVEX_PACKAGING_DIR ${CMAKE_CURRENT_SOURCE_DIR}/packaging)

install(TARGETS corvex-cli RUNTIME DESTINATION .)
# The command line draws the service report with Qt's fonts: Gui and the Windows platform too.
set(corvex_qt_modules Core Gui SerialPort)
if(CORVEX_BUILD_GUI)
  install(TARGETS corvex-service-tool RUNTIME DESTINATION .)
  list(APPEND corvex_qt_modules Widgets)
endif()

foreach(module ${corvex_qt_modules})
  install(FILES $<TARGET_FILE:Qt6::${module}> DESTINATION .)
endforeach()

# The plugins a technician's window needs: the Windows platform (and offscreen, for pictures
# taken without a desktop), the native style, and the image formats of icons and pictures. The
# command line's report needs the Windows platform alone (it finds the system's fonts).
set(corvex_qt_plugins QWindowsIntegrationPlugin:platforms)
if(CORVEX_BUILD_GUI)
  list(APPEND corvex_qt_plugins QOffscreenIntegrationPlugin:platforms QWindowsVistaStylePlugin:styles
       QICOPlugin:imageformats QJpegPlugin:imageformats QGifPlugin:imageformats)
endif()
foreach(entry ${corvex_qt_plugins})
  string(REPLACE ":" ";" entry ${entry})
  list(GET entry 0 plugin)
  list(GET entry 1 folder)
  if(TARGET Qt6::${plugin})
    install(FILES $<TARGET_FILE:Qt6::${plugin}> DESTINATION ${folder})
  elseif(plugin STREQUAL "QWindowsIntegrationPlugin")
    message(FATAL_ERROR "Qt for Windows has no ${plugin}: the window could not start")
  endif()
endforeach()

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

# Qt's own texts (OK, Cancel, Yes, No) in the window's languages, in translations\ where the
# window looks for them. The .qm files do not depend on the platform: those of Debian's
# qt6-translations-l10n for the same Qt version serve. qt_bg.qm only names qtbase_bg and
# qtmultimedia_bg; Lithuanian has one catalogue, qt_lt.qm.
set(CORVEX_QT_TRANSLATIONS_DIR "" CACHE PATH "Folder of Qt's .qm translations for the Windows package")
foreach(qm qtbase_bg.qm qt_bg.qm qtmultimedia_bg.qm qt_lt.qm)
  set(qm_path "")
  foreach(dir ${CORVEX_QT_TRANSLATIONS_DIR} ${CORVEX_WIN_PREFIX}/translations /usr/share/qt6/translations)
    if(NOT qm_path AND EXISTS "${dir}/${qm}")
      set(qm_path "${dir}/${qm}")
    endif()
  endforeach()
  if(NOT qm_path)
    message(FATAL_ERROR "Qt's translation ${qm} not found (Debian: apt install qt6-translations-l10n, "
                        "or set CORVEX_QT_TRANSLATIONS_DIR)")
  endif()
  install(FILES ${qm_path} DESTINATION translations)
endforeach()

# The licence texts of the libraries shipped beside the programs, in licenses\. The DLLs are
# built from Debian 12's source packages (scripts/windows/build-deps.sh), so the copyright files
# of Debian's binary packages of the same sources state their terms.
set(CORVEX_QT_VERSION ${Qt6Core_VERSION})
configure_file(${CORVEX_PACKAGING_DIR}/windows/licenses-README.txt.in ${CMAKE_BINARY_DIR}/licenses-README.txt @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/licenses-README.txt DESTINATION licenses RENAME README.txt)
foreach(entry
    "/usr/share/common-licenses/LGPL-3:Qt/LGPL-3.0.txt:base-files"
    "/usr/share/common-licenses/GPL-3:Qt/GPL-3.0.txt:base-files"
    "/usr/share/doc/libqt6core6/copyright:Qt/copyright.txt:libqt6core6"
    "/usr/share/doc/libqt6serialport6/copyright:Qt/qtserialport-copyright.txt:libqt6serialport6"
    "/usr/share/doc/gcc-mingw-w64-base/copyright:MinGW/gcc-copyright.txt:gcc-mingw-w64-base"
    "/usr/share/doc/mingw-w64-common/copyright:MinGW/mingw-w64-copyright.txt:mingw-w64-common"
    "/usr/share/common-licenses/GPL-3:MinGW/GPL-3.0.txt:base-files"
    "/usr/share/doc/libhidapi-dev/copyright:hidapi/copyright.txt:libhidapi-dev"
    "/usr/share/doc/zlib1g/copyright:zlib/zlib-copyright.txt:zlib1g"
    "/usr/share/doc/libminizip-dev/copyright:zlib/minizip-copyright.txt:libminizip-dev"
    "/usr/share/doc/libxlsxwriter-dev/copyright:libxlsxwriter/copyright.txt:libxlsxwriter-dev")
  string(REPLACE ":" ";" entry "${entry}")
  list(GET entry 0 from)
  list(GET entry 1 to)
  list(GET entry 2 debian_package)
  if(NOT EXISTS "${from}")
    message(FATAL_ERROR "${from} not found: the Windows package needs it for licenses/${to} "
                        "(Debian: apt install ${debian_package})")
  endif()
  get_filename_component(to_dir ${to} DIRECTORY)
  get_filename_component(to_name ${to} NAME)
  install(FILES ${from} DESTINATION licenses/${to_dir} RENAME ${to_name})
endforeach()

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
