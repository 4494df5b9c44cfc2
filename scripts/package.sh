#!/usr/bin/env bash
# Builds the Debian package dist/corvex-service-tool_<version>_<arch>.deb from a clean build
# (build-package/) and checks it with lintian. With --reuse DIR it packages an existing build
# tree instead (what the package test does, so that it stays fast).
#   scripts/package.sh                 clean Release build, then the package
#   scripts/package.sh --reuse build   the package of ./build as it is
# Install it with: sudo apt install ./dist/corvex-service-tool_<version>_<arch>.deb
set -euo pipefail
cd "$(dirname "$0")/.."

# shellcheck source=scripts/package-args.sh
. scripts/package-args.sh

./scripts/install-deps.sh

if [ -z "$reuse" ]; then
  build="$PWD/build-package"
  rm -rf "$build"
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCORVEX_BUILD_TESTS=OFF -DCORVEX_BUILD_BENCH=OFF -DCORVEX_BUILD_FUZZ=OFF \
    ${CMAKE_CXX_COMPILER_LAUNCHER:+-DCMAKE_CXX_COMPILER_LAUNCHER=$CMAKE_CXX_COMPILER_LAUNCHER}
  cmake --build "$build" --target corvex-cli corvex-service-tool corvex_packaging_files
else
  build="$(cd "$reuse" && pwd)"
  cmake --build "$build" --target corvex-cli corvex-service-tool corvex_packaging_files
fi

mkdir -p "$out"
(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
rm -rf "$out/_CPack_Packages"
deb=$(ls -t "$out"/corvex-service-tool_*.deb | head -n 1)
echo "Built $deb"
if command -v lintian >/dev/null; then
  # Errors fail the build of the package; warnings are shown.
  lintian --fail-on error "$deb"
fi
