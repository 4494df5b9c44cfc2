# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 GCC (posix thread model, so that
# std::thread and std::mutex are there).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CORVEX_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER   ${CORVEX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CORVEX_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER  ${CORVEX_MINGW_TRIPLE}-windres)
set(CMAKE_AR           /usr/bin/${CORVEX_MINGW_TRIPLE}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB       /usr/bin/${CORVEX_MINGW_TRIPLE}-ranlib CACHE FILEPATH "")

# The dependency prefix (scripts/windows/build-deps.sh) comes first, then the compiler's own root.
if(NOT CORVEX_WIN_PREFIX AND DEFINED ENV{CORVEX_WIN_PREFIX})
  set(CORVEX_WIN_PREFIX $ENV{CORVEX_WIN_PREFIX})
endif()
if(NOT CORVEX_WIN_PREFIX)
  set(CORVEX_WIN_PREFIX /opt/corvex-win64)
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CORVEX_WIN_PREFIX)
set(CMAKE_FIND_ROOT_PATH ${CORVEX_WIN_PREFIX} /usr/${CORVEX_MINGW_TRIPLE})
set(CMAKE_PREFIX_PATH ${CORVEX_WIN_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config looks only in the prefix, never at the build machine's own .pc files.
set(ENV{PKG_CONFIG_LIBDIR} "${CORVEX_WIN_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Qt built for Windows uses the build machine's own Qt 6 tools (moc, rcc, uic) of the same version.
set(QT_HOST_PATH /usr CACHE PATH "")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "")

# Tests and programs run through Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
