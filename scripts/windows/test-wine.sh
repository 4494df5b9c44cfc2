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

# --- A window test's output ends with it ---------------------------------------------------------
check_rc=0
# With the desktop's process gone while the Wine server stays (a run right after another one), the
# first window test would start it with the test's standard error, and its output would never end.
# wine_desktop_up starts it writing nowhere; here it is ended first, as after an earlier run.
wine taskkill /f /im explorer.exe </dev/null >/dev/null 2>&1 || true
sleep 1.5
wine_desktop_up
if timeout 120 sh -c "wine '$BUILD_DIR/bin/gui_tests.exe' --gtest_filter='TransferView.LongLinesDoNotScrollTheViewSideways' 2>&1 | cat >/dev/null"; then
  echo "test-wine: a window test's output ends with it"
else
  echo "test-wine: a window test's output did not end within 120 s: the desktop's process holds it" >&2
  check_rc=1
fi

ctest_started=$(date +%s)
server_log_lines=0; [ -e "$wine_server_log" ] && server_log_lines=$(wc -l <"$wine_server_log")
set +e
# shellcheck disable=SC2086
ctest --test-dir "$BUILD_DIR" -j "$(nproc)" --timeout 300 --output-on-failure ${CTEST_ARGS:-}
ctest_rc=$?
# Now and then a Windows test program under Wine fails without its case having failed: after its
# case has passed, at the process's exit, or at once with no output at all. The cases that failed
# run once more, one at a time; each is named, and a case that fails again fails the run.
if [ $ctest_rc -ne 0 ]; then
  said=$(wine_server_said "$((server_log_lines + 1))" | tail -n 20)
  [ -n "$said" ] && printf 'test-wine: the Wine server said (%s):\n%s\n' "$wine_server_log" "$said"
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
[ $check_rc -eq 0 ] && [ $ctest_rc -eq 0 ] && [ $e2e_rc -eq 0 ]
