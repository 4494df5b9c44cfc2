#!/usr/bin/env bash
# Builds the Windows programs and their tests with MinGW-w64 (build-win/) and runs the tests
# under Wine: every test that needs no pseudo-terminal and no POSIX signal, then the serial
# port end to end (serial-e2e.sh: corvex-sim on pseudo-terminals that the Wine prefix sees as
# COM5 and COM6). Needs the dependency prefix of build-deps.sh.
#
#   CORVEX_WIN_PREFIX   the dependency prefix                  (default /opt/corvex-win64)
#   WINEPREFIX          the Wine prefix to run in              (default $CORVEX_WIN_PREFIX/wine)
#   BUILD_DIR           the Windows build tree                 (default build-win)
#   CTEST_ARGS          more arguments for ctest (e.g. "-R events")
#
#   scripts/windows/test-wine.sh            build, run the tests and the serial test
#   scripts/windows/test-wine.sh --build    build only
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
cd "$root"
PREFIX="${CORVEX_WIN_PREFIX:-/opt/corvex-win64}"
BUILD_DIR="${BUILD_DIR:-build-win}"
started=$(date +%s)

for piece in qtbase qtserialport xlsxwriter hidapi gtest; do
  if [ ! -e "$PREFIX/.stamps/$piece" ]; then
    echo "test-wine: $PREFIX has no $piece yet: run scripts/windows/build-deps.sh first" >&2
    exit 2
  fi
done

# --- The build --------------------------------------------------------------------------------
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
if [ ! -e "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/toolchain-mingw64.cmake" \
    -DCORVEX_WIN_PREFIX="$PREFIX" -DCMAKE_BUILD_TYPE=Release -DCORVEX_WERROR=ON -DCORVEX_BUILD_BENCH=OFF \
    "${launcher[@]}"
fi
cmake --build "$BUILD_DIR"
[ "${1:-}" = "--build" ] && exit 0

# --- Wine ----------------------------------------------------------------------------------
# shellcheck source=scripts/windows/wine-env.sh
. "$here/wine-env.sh"
wine_keep_up
trap wine_let_go EXIT

ctest_started=$(date +%s)
set +e
# shellcheck disable=SC2086
ctest --test-dir "$BUILD_DIR" -j "$(nproc)" --timeout 300 --output-on-failure ${CTEST_ARGS:-}
ctest_rc=$?
# Now and then (twice in some 2,300 runs of a test program here) a Windows test program under Wine
# ends with a failure code after its case has passed, at the process's exit. The cases that
# failed run once more, one at a time; each is named, and a case that fails again fails the run.
if [ $ctest_rc -ne 0 ]; then
  failed_once=$(sed 's/^[0-9]*://' "$BUILD_DIR/Testing/Temporary/LastTestsFailed.log" 2>/dev/null | tr '\n' ' ')
  echo "test-wine: failed once, run again: $failed_once"
  ctest --test-dir "$BUILD_DIR" --rerun-failed --timeout 300 --output-on-failure
  ctest_rc=$?
  [ $ctest_rc -eq 0 ] && echo "test-wine: passed when run again: $failed_once"
fi
set -e
ctest_seconds=$(( $(date +%s) - ctest_started ))

e2e_rc=0
if [ -z "${CTEST_ARGS:-}" ]; then
  "$here/serial-e2e.sh" || e2e_rc=$?
fi
echo "test-wine: ctest took ${ctest_seconds} s, everything $(( $(date +%s) - started )) s"
[ $ctest_rc -eq 0 ] && [ $e2e_rc -eq 0 ]
