#!/usr/bin/env bash
# The Windows command line over a real serial port path: corvex-sim serves a unit on a Linux
# pseudo-terminal, the Wine prefix sees that pseudo-terminal as COM5 (dosdevices/com5 is a link
# to it), and corvex-cli.exe --port COM5 identifies the unit, saves its configuration and
# downloads its event log. The configuration file must be byte for byte the one the Linux
# corvex-cli saves from the same unit, and the workbook must read back as the Linux one does.
# Then as on a technician's PC, without the test fonts and Qt platform of the other tests:
# `ports` names COM5 as it is typed, the console's code page is back after the program, the
# service report's PDF has embedded fonts and its Cyrillic and Lithuanian text, and a second
# unit on COM6 joins runs over both ports (identify and save-config, MANY_RUNS times each,
# default 50), every one of which must end within a minute.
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
com6="$WINEPREFIX/dosdevices/com6"
sim_pid=""
sim6_pid=""
cleanup() {
  for pid in $sim_pid $sim6_pid; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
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

# --- As on a technician's PC: nothing of the test environment but the DLLs' and plugins' place --
bare_cli() { env -u WINEQT_QPA_PLATFORM -u WINEQT_QPA_FONTDIR wine "$cli_exe" "$@"; }
winwork='Z:'"${work//\//\\}"

# Registered as Windows registers a serial port, so that `ports` and 'COM*' list them.
rm -f "$com6"
"$LINUX_BUILD_DIR/bin/corvex-sim" --pty --link "$com6" --serial CVX0012346 --numbers 500 >"$work/sim6.out" 2>&1 &
sim6_pid=$!
for _ in $(seq 50); do [ -L "$com6" ] && break; sleep 0.1; done
for n in 5 6; do
  wine reg add 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' /v "CorvexTest$n" /t REG_SZ /d "COM$n" /f >/dev/null 2>&1 || true
done
ports_names_com5() {
  bare_cli ports | tr -d '\r' >"$work/ports.txt"
  grep -q '^COM5\b' "$work/ports.txt" && ! grep -qF '\\.\' "$work/ports.txt"
}
check ports-name-com5 ports_names_com5

# The console's code page as it was before the program (which writes UTF-8 while it runs). Wine
# gives a program a console only on a terminal (on a pipe "chcp" says code page 0), so the
# commands run on one of script's; a code page set there stays for the programs after it.
code_page_back() {
  local said
  said=$(script -qec "wine cmd /c 'chcp 437 >nul & $(winpath "$root/$cli_exe") --version >nul & chcp'" /dev/null 2>&1 |
    tr -d '\r' | grep -o 'Active code page: [0-9]*')
  echo "$said"
  [[ "$said" == *437* ]]
}
check console-code-page-back code_page_back

report_has_text() {
  bare_cli --port COM5 report "$winwork\\visit.pdf" --language bg --technician "Иван Петров" \
    --notes "ąčęėįšųūž ĄČĘĖĮŠŲŪŽ" &&
    "$here/check-report-pdf.sh" "$work/visit.pdf" "Иван Петров" "ąčęėįšųūž ĄČĘĖĮŠŲŪŽ" CVX0012345
}
check report-fonts-and-text report_has_text

# Runs over two COM ports end: MANY_RUNS of identify and of save-config, each within a minute.
many_runs_end() {
  local runs="${MANY_RUNS:-50}" ended=0 i
  for i in $(seq "$runs"); do
    timeout 60 env -u WINEQT_QPA_PLATFORM -u WINEQT_QPA_FONTDIR wine "$cli_exe" --port COM5,COM6 identify \
      >"$work/many.out" 2>&1 && grep -q '2 units: 2 done' "$work/many.out" \
      || { echo "identify, run $i of $runs (exit $?; $ended runs ended before):"; cat "$work/many.out"; return 1; }
    ended=$((ended + 1))
    timeout 60 env -u WINEQT_QPA_PLATFORM -u WINEQT_QPA_FONTDIR wine "$cli_exe" --port COM5,COM6 save-config \
      "$winwork\\unit-{n}.txt" >"$work/many.out" 2>&1 && grep -q '2 units: 2 done' "$work/many.out" \
      || { echo "save-config, run $i of $runs (exit $?; $ended runs ended before):"; cat "$work/many.out"; return 1; }
    ended=$((ended + 1))
  done
  echo "$ended of $((2 * runs)) runs over COM5,COM6 ended"
  # The same unit's settings as the one-port save: but for the minute in its first line and the
  # message identifiers (a request asked again over the line takes the next one).
  settings_of() { tail -n +2 "$1" | sed -E 's/^([$][$][0-9]+),[0-9]+/\1/'; }
  cmp <(settings_of "$work/unit-1.txt") <(settings_of "$work/unit-windows.txt")
}
started_many=$(date +%s)
check many-units-end many_runs_end
echo "serial-e2e: many units: $(tail -n 1 "$work/many-units-end.out" 2>/dev/null) in $(( $(date +%s) - started_many )) s"

echo "serial-e2e: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
