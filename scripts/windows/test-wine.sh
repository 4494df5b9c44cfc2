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
# Every Wine program of the run starts with the memory layout fixed (see "Where Wine's programs are
# laid out" below): the script runs itself again once under setarch -R, which its children inherit.
if [ -z "${CORVEX_FIXED_LAYOUT:-}" ]; then
  CORVEX_FIXED_LAYOUT=1 exec setarch "$(uname -m)" -R "$here/$(basename "$0")" "$@"
fi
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

# --- Where Wine's programs are laid out -------------------------------------------------------
# Debian's Wine has no preloader, so the Linux loader places its own memory before Wine reserves
# the addresses a Windows program needs. With address randomisation, the loader's heap starts
# anywhere in the gigabyte above it, and now and then it lies on the page of Windows' shared user
# data (0x7ffe0000): the program then ends with code 1 before its first line ("failed to map the
# shared user data"). The whole run has the layout fixed (setarch -R at the top), the heap right
# after the loader.
# Checked: the loader's heap of a test program under the fixed layout starts right after the
# loader (at 0x7d00xxxx; randomised, that happens about once in a thousand starts).
heap_probe="$(cd "$BUILD_DIR" && pwd)/heap-probe.so"
printf '%s\n' '#include <stdio.h>' '#include <string.h>' '#include <unistd.h>' \
  '__attribute__((constructor)) static void probe(void) { char exe[256] = ""; readlink("/proc/self/exe", exe, sizeof exe - 1);' \
  '  if (strstr(exe, "wine64")) fprintf(stderr, "heap-start %p\n", sbrk(0)); }' |
  cc -shared -fPIC -x c -o "$heap_probe" -
check_rc=0
heap_start=$(LD_PRELOAD="$heap_probe" wine "$BUILD_DIR/bin/core_tests.exe" --gtest_filter='Frame.*' 2>&1 >/dev/null |
  sed -n 's/^heap-start //p' | head -n 1) || true
case "$heap_start" in
  0x7d0*) echo "test-wine: the loader's heap starts at $heap_start, right after the loader" ;;
  *) echo "test-wine: the loader's heap starts at '${heap_start}', not right after the loader at 0x7d00xxxx" >&2; check_rc=1 ;;
esac

# --- How a test program ends ------------------------------------------------------------------
# The Wine server ends a program with SIGKILL when its Linux side is still there half a second
# after its last Windows thread has gone; a test program that ended through the exit handlers
# and the runtime's unloading was so ended now and then after its case had passed ("Subprocess
# killed"). Exit handlers a second slower (a library preloaded for this check) make that certain;
# a test program ends at once with its result, so a passed case still ends with 0 and a failed
# one with 1.
slow_exit="$(cd "$BUILD_DIR" && pwd)/slow-exit.so"
printf '#include <unistd.h>\n__attribute__((destructor)) static void slow(void) { usleep(1000000); }\n' |
  cc -shared -fPIC -x c -o "$slow_exit" -
end_check() {  # end_check EXPECTED_CODE ARGS...
  local want=$1 rc=0
  shift
  LD_PRELOAD="$slow_exit" wine "$BUILD_DIR/bin/core_tests.exe" "$@" >/dev/null 2>&1 || rc=$?
  if [ "$rc" -ne "$want" ]; then
    echo "test-wine: core_tests.exe $* ended with $rc with slow exit handlers, not $want" >&2
    return 1
  fi
}
end_check 0 --gtest_filter='Frame.*' || check_rc=1
end_check 1 --gtest_also_run_disabled_tests --gtest_filter=ProgramEnd.DISABLED_AFailedCaseEndsTheProgramWithAFailureCode || check_rc=1
[ $check_rc -eq 0 ] && echo "test-wine: a test program ends with its result, also with slow exit handlers"

# --- A window test's output ends with it ---------------------------------------------------------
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
set +e
# shellcheck disable=SC2086
ctest --test-dir "$BUILD_DIR" -j "$(nproc)" --timeout 300 --output-on-failure ${CTEST_ARGS:-}
ctest_rc=$?
if [ $ctest_rc -ne 0 ]; then
  said=$(wine_server_said | tail -n 20)
  [ -n "$said" ] && printf 'test-wine: the Wine server said (%s):\n%s\n' "$wine_server_log" "$said"
fi
set -e
ctest_seconds=$(( $(date +%s) - ctest_started ))

e2e_rc=0
if [ -z "${CTEST_ARGS:-}" ]; then
  "$here/serial-e2e.sh" || e2e_rc=$?
fi
echo "test-wine: ctest took ${ctest_seconds} s, everything $(( $(date +%s) - started )) s"
[ $check_rc -eq 0 ] && [ $ctest_rc -eq 0 ] && [ $e2e_rc -eq 0 ]
