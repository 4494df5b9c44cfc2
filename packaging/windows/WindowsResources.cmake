# The Windows resources of a program: its version resource (which the window's caption reads),
# the icon Explorer and the taskbar show, and the manifest (UTF-8 code page, per-monitor DPI
# awareness, the common controls of Windows 10).
include_guard(GLOBAL)
enable_language(RC)

function(corvex_windows_resources target description file_name)
  set(CORVEX_RC_NAME ${target})
  set(CORVEX_RC_DESCRIPTION ${description})
  set(CORVEX_RC_FILE ${file_name})
  set(CORVEX_RC_ICON ${PROJECT_SOURCE_DIR}/packaging/icons/corvex-service-tool.ico)
  set(CORVEX_RC_TWEAK ${PROJECT_VERSION_TWEAK})
  if(NOT CORVEX_RC_TWEAK)
    set(CORVEX_RC_TWEAK 0)
  endif()
  set(CORVEX_RC_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/corvex.manifest.in ${CORVEX_RC_MANIFEST} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/corvex.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}.rc PROPERTIES
    OBJECT_DEPENDS "${CORVEX_RC_MANIFEST};${CORVEX_RC_ICON}")
endfunction()
