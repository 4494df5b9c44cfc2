#!/usr/bin/env bash
# Builds everything the Windows programs need, cross-compiled with MinGW-w64 into one prefix:
# zlib + minizip, hidapi (its Windows backend), libxlsxwriter, GoogleTest, Qt qtbase and
# qtserialport. Sources come from Debian's source packages, fetched with a private apt state
# (the machine's own apt configuration is left as it is). Each piece is built once: a stamp in
# the prefix records it, so running this again is a no-op.
#
#   CORVEX_WIN_PREFIX   where the libraries go            (default /opt/corvex-win64)
#   CORVEX_WIN_WORK     sources and build trees, kept     (default /var/cache/corvex-win-build)
#   QTSERIALPORT_TARBALL  qtserialport source tarball to use when apt-get source has none
#                       (default: the copy in ../shared/third-party/ beside the checkout)
#
# Only the steps named on the command line run when some are given (packages sources zlib hidapi
# xlsxwriter gtest benchmark qtbase qtserialport wineprefix).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
PREFIX="${CORVEX_WIN_PREFIX:-/opt/corvex-win64}"
WORK="${CORVEX_WIN_WORK:-/var/cache/corvex-win-build}"
TOOLCHAIN="$here/toolchain-mingw64.cmake"
JOBS="${JOBS:-$(nproc)}"
QTSERIALPORT_TARBALL="${QTSERIALPORT_TARBALL:-$root/../shared/third-party/qtserialport-everywhere-src-6.4.2.tar.xz}"
QTSERIALPORT_SHA256=""
STAMPS="$PREFIX/.stamps"
mkdir -p "$PREFIX" "$WORK" "$STAMPS"
started=$(date +%s)

log() { printf '[windows deps %s] %s\n' "$(date +%H:%M:%S)" "$*"; }
done_already() { [ -e "$STAMPS/$1" ]; }
mark_done() { touch "$STAMPS/$1"; }
want() { [ ${#steps[@]} -eq 0 ] || [[ " ${steps[*]} " == *" $1 "* ]]; }
steps=("$@")

# --- Debian packages: the cross compiler, Wine, NSIS, Qt's host tools, the source tools, and what
# the package takes from the host (Qt's translations, the libraries' copyright files) and its
# test reads the report with (pdffonts, pdftotext) -----------------------------------------------
packages() {
  local pkgs=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
              mingw-w64-tools wine wine64 nsis cmake ninja-build pkg-config dpkg-dev xz-utils
              qt6-base-dev qt6-base-dev-tools googletest zip unzip fonts-wine fonts-dejavu-core
              qt6-translations-l10n poppler-utils libqt6serialport6 libhidapi-dev libminizip-dev
              libxlsxwriter-dev)
  local missing=()
  for p in "${pkgs[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  log "installing ${missing[*]}"
  local SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# --- Sources, through a private apt state holding deb-src entries of the machine's own mirrors ---
APTDIR="$WORK/apt"
apt_private() {  # apt_private apt-get|apt-cache ARGS...
  local tool="$1"; shift
  "$tool" -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$APTDIR/sources.list.d" \
          -o Dir::State::Lists="$APTDIR/lists" -o Dir::Cache="$APTDIR/cache" \
          -o APT::Sandbox::User=root -o Debug::NoLocking=1 "$@"
}
apt_sources_ready=no
prepare_apt() {
  [ "$apt_sources_ready" = yes ] && return 0
  mkdir -p "$APTDIR/sources.list.d" "$APTDIR/lists/partial" "$APTDIR/cache/archives/partial"
  rm -f "$APTDIR/sources.list.d/"*
  local n=0 f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] || continue
    grep -q 'debian' "$f" || continue
    sed -e 's/^Types:.*/Types: deb-src/' "$f" > "$APTDIR/sources.list.d/src-$n.sources"; n=$((n+1))
  done
  if [ -e /etc/apt/sources.list ]; then
    grep -E '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' > "$APTDIR/sources.list.d/src.list" || true
  fi
  # The lists are fetched once; a version that has left the mirror since makes fetch try again.
  if [ "${1:-}" = refresh ] || [ -z "$(find "$APTDIR/lists" -maxdepth 1 -name '*Sources*' -print -quit)" ]; then
    apt_private apt-get update -qq
  fi
  apt_sources_ready=yes
}
# fetch NAME: unpacks Debian's source package NAME under $WORK/src and prints its folder.
fetch() {
  local name="$1" dir
  mkdir -p "$WORK/src"
  dir=$(find "$WORK/src" -maxdepth 1 -mindepth 1 -type d -name "$name-*" | head -n1)
  if [ -z "$dir" ]; then
    prepare_apt >&2
    # The newest version first; a mirror that lacks it (security updates often have only the
    # binaries) falls back to the next one it lists.
    local v ok=no
    for v in $(apt_private apt-cache showsrc "$name" 2>/dev/null | sed -n 's/^Version: //p' | sort -rV | uniq); do
      if (cd "$WORK/src" && apt_private apt-get source -qq "$name=$v" >/dev/null 2>&1); then ok=yes; break; fi
      echo "no source of $name $v on the mirror, trying an older one" >&2
    done
    if [ "$ok" = no ] && [ "${2:-}" != again ]; then
      apt_sources_ready=no; prepare_apt refresh >&2; fetch "$name" again; return
    fi
    [ "$ok" = yes ] || return 1
    dir=$(find "$WORK/src" -maxdepth 1 -mindepth 1 -type d -name "$name-*" | head -n1)
  fi
  echo "$dir"
}

cmake_cross_configure() {  # cmake_cross_configure SRC BUILD [cmake options...]
  local src="$1" bld="$2"; shift 2
  cmake -S "$src" -B "$bld" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCORVEX_WIN_PREFIX="$PREFIX" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" "$@" >/dev/null
}
cmake_cross() {  # cmake_cross SRC BUILD [cmake options...]: configure, build, install into $PREFIX
  local bld="$2"
  cmake_cross_configure "$@"
  cmake --build "$bld" -j "$JOBS"
  cmake --install "$bld" >/dev/null
}

# --- zlib and minizip, static ---------------------------------------------------------------
zlib() {
  done_already zlib && return 0
  local src; src=$(fetch zlib)
  log "zlib + minizip from $(basename "$src")"
  local bld="$WORK/build/zlib"; rm -rf "$bld"; mkdir -p "$bld"
  local CC=x86_64-w64-mingw32-gcc-posix AR=x86_64-w64-mingw32-ar
  ( cd "$bld"
    for c in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate \
             inftrees trees uncompr zutil; do
      $CC -O2 -c "$src/$c.c" -o "$c.o"
    done
    $AR rcs libz.a ./*.o
    mkdir -p mz
    for c in ioapi unzip zip mztools iowin32; do
      $CC -O2 -I"$src" -c "$src/contrib/minizip/$c.c" -o "mz/$c.o"
    done
    $AR rcs libminizip.a mz/*.o )
  mkdir -p "$PREFIX/lib/pkgconfig" "$PREFIX/include/minizip"
  cp "$bld/libz.a" "$bld/libminizip.a" "$PREFIX/lib/"
  cp "$src/zlib.h" "$src/zconf.h" "$PREFIX/include/"
  cp "$src"/contrib/minizip/{ioapi,unzip,zip,mztools,iowin32,crypt}.h "$PREFIX/include/minizip/"
  local ver; ver=$(sed -n 's/^#define ZLIB_VERSION "\(.*\)"/\1/p' "$src/zlib.h")
  cat > "$PREFIX/lib/pkgconfig/zlib.pc" <<PC
prefix=$PREFIX
libdir=\${prefix}/lib
includedir=\${prefix}/include
Name: zlib
Description: zlib compression library
Version: $ver
Libs: -L\${libdir} -lz
Cflags: -I\${includedir}
PC
  cat > "$PREFIX/lib/pkgconfig/minizip.pc" <<PC
prefix=$PREFIX
libdir=\${prefix}/lib
includedir=\${prefix}/include
Name: minizip
Description: zip and unzip on top of zlib
Version: $ver
Requires: zlib
Libs: -L\${libdir} -lminizip
Cflags: -I\${includedir}/minizip -I\${includedir}
PC
  mark_done zlib
}

# --- hidapi, its Windows backend, static ---------------------------------------------------------
hidapi() {
  done_already hidapi && return 0
  local src; src=$(fetch hidapi)
  log "hidapi from $(basename "$src")"
  cmake_cross "$src" "$WORK/build/hidapi" -DBUILD_SHARED_LIBS=OFF -DHIDAPI_WITH_TESTS=OFF \
              -DHIDAPI_BUILD_HIDTEST=OFF
  mark_done hidapi
}

# --- libxlsxwriter, with the minizip above, static -----------------------------------------------
xlsxwriter() {
  done_already xlsxwriter && return 0
  local src; src=$(fetch libxlsxwriter)
  log "libxlsxwriter from $(basename "$src")"
  cmake_cross "$src" "$WORK/build/xlsxwriter" -DBUILD_SHARED_LIBS=OFF -DUSE_SYSTEM_MINIZIP=ON \
              -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF -DZLIB_ROOT="$PREFIX" \
              -DZLIB_LIBRARY="$PREFIX/lib/libz.a" -DZLIB_INCLUDE_DIR="$PREFIX/include" \
              -DMINIZIP_LIBRARIES="$PREFIX/lib/libminizip.a" -DMINIZIP_INCLUDE_DIRS="$PREFIX/include/minizip"
  if [ ! -e "$PREFIX/lib/pkgconfig/xlsxwriter.pc" ]; then
    local ver; ver=$(sed -n 's/^#define LXW_VERSION "\(.*\)"/\1/p' "$src/include/xlsxwriter.h")
    cat > "$PREFIX/lib/pkgconfig/xlsxwriter.pc" <<PC
prefix=$PREFIX
libdir=\${prefix}/lib
includedir=\${prefix}/include
Name: libxlsxwriter
Description: writes Excel XLSX files
Version: $ver
Requires.private: minizip zlib
Libs: -L\${libdir} -lxlsxwriter
Libs.private: -lminizip -lz
Cflags: -I\${includedir}
PC
  fi
  mark_done xlsxwriter
}

# --- GoogleTest, from Debian's googletest package (its source is in /usr/src) -------------------
gtest() {
  done_already gtest && return 0
  log "GoogleTest from /usr/src/googletest"
  cmake_cross /usr/src/googletest "$WORK/build/googletest" -DBUILD_SHARED_LIBS=OFF -Dgtest_disable_pthreads=OFF
  mark_done gtest
}

# --- Google Benchmark, for the benchmarks run under Wine ----------------------------------------
benchmark() {
  done_already benchmark && return 0
  local src; src=$(fetch benchmark)
  log "Google Benchmark from $(basename "$src")"
  # Debian's source takes its version from the command line instead of git.
  local ver; ver=$(basename "$src"); ver=${ver#benchmark-}
  cmake_cross "$src" "$WORK/build/benchmark" -DGIT_VERSION="$ver" -DBUILD_SHARED_LIBS=OFF -DBENCHMARK_ENABLE_TESTING=OFF \
              -DBENCHMARK_ENABLE_GTEST_TESTS=OFF -DBENCHMARK_ENABLE_WERROR=OFF -DBENCHMARK_ENABLE_LTO=OFF
  mark_done benchmark
}

# --- Qt qtbase: Core, Gui, Widgets, Test and the Windows platform plugins -------------------------
qtbase() {
  done_already qtbase && return 0
  local src; src=$(fetch qt6-base)
  log "qtbase from $(basename "$src") (the long one: about an hour on two cores)"
  local bld="$WORK/build/qtbase"
  cmake_cross_configure "$src" "$bld" \
      -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
      -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
      -DBUILD_SHARED_LIBS=ON -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF \
      -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_dynamicgl=OFF -DFEATURE_tabletevent=OFF \
      -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF \
      -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF \
      -DFEATURE_system_jpeg=OFF -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF \
      -DFEATURE_sql_sqlite=OFF -DFEATURE_vulkan=OFF -DFEATURE_accessibility=ON
  # The Windows platform plugin first: what it needs is most of the work, and a fault shows early.
  cmake --build "$bld" -j "$JOBS" --target QWindowsIntegrationPlugin
  cmake --build "$bld" -j "$JOBS"
  cmake --install "$bld" >/dev/null
  mark_done qtbase
}

# --- Qt qtserialport ----------------------------------------------------------------------------
qtserialport() {
  done_already qtserialport && return 0
  local src
  if ! src=$(fetch qt6-serialport 2>/dev/null) || [ -z "$src" ]; then
    [ -f "$QTSERIALPORT_TARBALL" ] || { echo "no qtserialport source: set QTSERIALPORT_TARBALL" >&2; return 1; }
    local sums; sums="$(dirname "$QTSERIALPORT_TARBALL")/SHA256SUMS"
    if [ -f "$sums" ]; then
      (cd "$(dirname "$QTSERIALPORT_TARBALL")" && grep " $(basename "$QTSERIALPORT_TARBALL")\$" SHA256SUMS | sha256sum -c --quiet -) \
        || { echo "qtserialport tarball does not match its SHA-256" >&2; return 1; }
    fi
    mkdir -p "$WORK/src"
    src="$WORK/src/$(basename "$QTSERIALPORT_TARBALL" .tar.xz)"
    [ -d "$src" ] || tar -C "$WORK/src" -xf "$QTSERIALPORT_TARBALL"
  fi
  log "qtserialport from $(basename "$src")"
  local bld="$WORK/build/qtserialport"
  "$PREFIX/bin/qt-cmake" -S "$src" -B "$bld" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$bld" -j "$JOBS"
  cmake --install "$bld" >/dev/null
  mark_done qtserialport
}

# --- A Wine prefix of the project's own, made once ------------------------------------------------
wineprefix() {
  done_already wineprefix && return 0
  log "Wine prefix $PREFIX/wine"
  WINEPREFIX="$PREFIX/wine" WINEDEBUG=-all wineboot --init >/dev/null 2>&1 || true
  WINEPREFIX="$PREFIX/wine" wineserver -w || true
  mark_done wineprefix
}

want packages && packages
want zlib && zlib
want hidapi && hidapi
want xlsxwriter && xlsxwriter
want gtest && gtest
want benchmark && benchmark
want qtbase && qtbase
want qtserialport && qtserialport
want wineprefix && wineprefix
log "ready in $PREFIX ($(( ($(date +%s) - started) / 60 )) min this run)"
