#!/usr/bin/env bash
# Builds the Windows installer dist/corvex-service-tool-<version>-win64.exe (NSIS) and the
# portable dist/corvex-service-tool-<version>-win64.zip, cross-compiled with MinGW-w64 against the
# dependency prefix of scripts/windows/build-deps.sh.
#   scripts/windows/package.sh                 a Release build of the programs in build-win-package/
#   scripts/windows/package.sh --reuse DIR     the programs of an existing Windows build tree
set -euo pipefail
cd "$(dirname "$0")/../.."
PREFIX="${CORVEX_WIN_PREFIX:-/opt/corvex-win64}"
# shellcheck source=scripts/package-args.sh
. scripts/package-args.sh
[ -e "$PREFIX/.stamps/qtserialport" ] || { echo "package.sh: no Windows dependencies in $PREFIX (run scripts/windows/build-deps.sh)" >&2; exit 2; }

if [ -z "$reuse" ]; then
  build="$PWD/build-win-package"
  cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/scripts/windows/toolchain-mingw64.cmake" \
    -DCORVEX_WIN_PREFIX="$PREFIX" -DCMAKE_BUILD_TYPE=Release \
    -DCORVEX_BUILD_TESTS=OFF -DCORVEX_BUILD_BENCH=OFF -DCORVEX_BUILD_FUZZ=OFF \
    ${CMAKE_CXX_COMPILER_LAUNCHER:+-DCMAKE_CXX_COMPILER_LAUNCHER=$CMAKE_CXX_COMPILER_LAUNCHER} >/dev/null
else
  build="$(cd "$reuse" && pwd)"
fi
cmake --build "$build" --target corvex-cli corvex-service-tool

mkdir -p "$out"
(cd "$build" && cpack -G "NSIS;ZIP" -B "$out" >/dev/null)
rm -rf "$out/_CPack_Packages"
ls -t "$out"/corvex-service-tool-*-win64.exe "$out"/corvex-service-tool-*-win64.zip | head -n 2 | sed 's/^/Built /'
