#!/usr/bin/env bash
# The Windows command line over a real serial port path: corvex-sim serves a unit on a Linux
# pseudo-terminal, the Wine prefix sees that pseudo-terminal as COM5 (dosdevices/com5 is a link
# to it), and corvex-cli.exe --port COM5 identifies the unit, saves its configuration and
# downloads its event log. The configuration file must be byte for byte the one the Linux
# corvex-cli saves from the same unit, and the workbook must read back as the Linux one does.
#
# Called by test-wine.sh; on its own it needs the Windows build (BUILD_DIR, default build-win),
# the dependency prefix (CORVEX_WIN_PREFIX) and the Linux build (LINUX_BUILD_DIR, default build)
# for corvex-sim and the Linux corvex-cli.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
cd "$root"
PREFIX="${CORVEX_WIN_PREFIX:-/opt/corvex-win64}"
BUILD_DIR="${BUILD_DIR:-build-win}"
LINUX_BUILD_DIR="${LINUX_BUILD_DIR:-build}"
# shellcheck source=scripts/windows/wine-env.sh
. "$here/wine-env.sh"

if [ ! -x "$LINUX_BUILD_DIR/bin/corvex-sim" ] || [ ! -x "$LINUX_BUILD_DIR/bin/corvex-cli" ]; then
  [ -e "$LINUX_BUILD_DIR/build.ninja" ] ||
    cmake -S . -B "$LINUX_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$LINUX_BUILD_DIR" --target corvex-sim corvex-cli >/dev/null
fi

work=$(mktemp -d)
com5="$WINEPREFIX/dosdevices/com5"
sim_pid=""
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  wine_let_go
  rm -rf "$work"
}
trap cleanup EXIT

passed=0 failed=0
check() {  # check NAME COMMAND...: one step, said as it ends
  local name="$1"; shift
  if "$@" >"$work/$name.out" 2>"$work/$name.err"; then
    passed=$((passed + 1)); echo "serial-e2e: ok    $name"
  else
    failed=$((failed + 1)); echo "serial-e2e: FAIL  $name"; sed 's/^/    /' "$work/$name.out" "$work/$name.err"
  fi
}

# The unit, with a serial number and an event log of its own; the link is made by corvex-sim.
mkdir -p "$WINEPREFIX/dosdevices"
rm -f "$com5"
"$LINUX_BUILD_DIR/bin/corvex-sim" --pty --link "$com5" --serial CVX0012345 --events 500 >"$work/sim.out" 2>&1 &
sim_pid=$!
for _ in $(seq 50); do [ -s "$work/sim.out" ] && break; sleep 0.1; done
pty=$(head -n1 "$work/sim.out")
[ -L "$com5" ] || { echo "serial-e2e: corvex-sim made no COM5 link: $(cat "$work/sim.out")"; exit 1; }

wine_keep_up
cli_exe="$BUILD_DIR/bin/corvex-cli.exe"
wine_cli() { wine "$cli_exe" --port COM5 "$@"; }
linux_cli() { "$LINUX_BUILD_DIR/bin/corvex-cli" --port "$pty" "$@"; }

identify_has_serial() { wine_cli identify --json | grep -q '"serial": *"CVX0012345"'; }
check identify identify_has_serial
check save-config-windows wine_cli save-config 'Z:'"${work//\//\\}"'\unit-windows.txt'
check save-config-linux linux_cli save-config "$work/unit-linux.txt"
check same-configuration-file cmp "$work/unit-windows.txt" "$work/unit-linux.txt"
check events-windows wine_cli events --out 'Z:'"${work//\//\\}"'\events-windows.xlsx'
check events-linux linux_cli events --out "$work/events-linux.xlsx"
same_workbook() {
  python3 tests/events/read_back.py "$work/events-windows.xlsx" >"$work/windows.json" &&
    python3 tests/events/read_back.py "$work/events-linux.xlsx" >"$work/linux.json" &&
    cmp "$work/windows.json" "$work/linux.json" && grep -q '"rows"' "$work/windows.json"
}
check same-workbook same_workbook

echo "serial-e2e: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
