#!/usr/bin/env bash
# Installs the Windows installer silently in a Wine prefix of its own, runs the installed
# programs as a technician's PC does, with nothing of the test environment (no Qt variables, no
# font folder): corvex-cli --version, an identify and a service report of the in-memory demo
# unit (its PDF read back: fonts embedded, Cyrillic and Lithuanian text), the window's --help
# and --version, a picture of the window on the demo unit in Bulgarian; checks the files shipped
# (Qt's translations, the licence texts), the Start menu entry and the uninstaller, and
# uninstalls.
#   scripts/windows/test-installer.sh [INSTALLER.exe] [--screenshot FILE.png]
set -euo pipefail
cd "$(dirname "$0")/../.."
here="$PWD/scripts/windows"
# What a test run may have set must not reach the installed programs.
unset QT_QPA_PLATFORM QT_QPA_FONTDIR QT_PLUGIN_PATH WINEQT_QPA_PLATFORM WINEQT_QPA_FONTDIR WINEQT_PLUGIN_PATH WINEPATH
installer=""
picture=""
while [ $# -gt 0 ]; do
  case "$1" in
    --screenshot) picture="$(realpath -m "$2")"; shift 2 ;;
    *) installer="$1"; shift ;;
  esac
done
[ -n "$installer" ] || installer=$(ls -t dist/corvex-service-tool-*-win64.exe 2>/dev/null | head -n 1)
[ -f "$installer" ] || { echo "test-installer: no installer (scripts/windows/package.sh builds one)" >&2; exit 2; }

export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX; WINEPREFIX=$(mktemp -d /tmp/corvex-wine-install.XXXXXX)
cleanup() { wineserver -k >/dev/null 2>&1 || true; rm -rf "$WINEPREFIX" "${xvfb_dir:-}"; }
trap cleanup EXIT
fail() { echo "test-installer: FAILED: $*" >&2; exit 1; }
step() { echo "test-installer: $*"; }

wineboot --init >/dev/null 2>&1 || true
wineserver -w
dir="$WINEPREFIX/drive_c/Program Files/Corvex Service Tool"
win_dir='C:\Program Files\Corvex Service Tool'

step "installing $(basename "$installer") silently"
wine "$installer" /S >/dev/null 2>&1 || fail "the installer exited with $?"
wineserver -w
for f in corvex-cli.exe corvex-service-tool.exe Qt6Core.dll Qt6Widgets.dll Qt6SerialPort.dll \
         libstdc++-6.dll libwinpthread-1.dll platforms/qwindows.dll styles/qwindowsvistastyle.dll Uninstall.exe \
         translations/qtbase_bg.qm translations/qt_lt.qm licenses/README.txt licenses/Qt/LGPL-3.0.txt \
         licenses/Qt/GPL-3.0.txt licenses/Qt/copyright.txt licenses/MinGW/gcc-copyright.txt \
         licenses/hidapi/copyright.txt licenses/zlib/zlib-copyright.txt licenses/libxlsxwriter/copyright.txt; do
  [ -e "$dir/$f" ] || fail "$f is not installed"
done
step "installed with Qt's translations (bg, lt) and the licence texts of $(ls "$dir/licenses" | grep -vc README) libraries"
lnk=$(find "$WINEPREFIX/drive_c" -path '*Start Menu*' -name 'Corvex Service Tool.lnk' | head -n 1)
[ -n "$lnk" ] || fail "no Start menu entry"
step "installed under Program Files, Start menu entry: ${lnk#"$WINEPREFIX/drive_c/"}"

version=$(wine "$win_dir\\corvex-cli.exe" --version 2>/dev/null | tr -d '\r')
[[ "$version" == *"$(sed -n 's/^project(CorvexServiceTool VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"* ]] \
  || fail "corvex-cli --version said: $version"
step "corvex-cli --version: $version"

identify=$(wine "$win_dir\\corvex-cli.exe" --port demo identify --json 2>/dev/null | tr -d '\r')
python3 -c 'import json,sys; d=json.loads(sys.argv[1]); assert d, d' "$identify" 2>/dev/null \
  || fail "identify --json on the demo unit said: $identify"
step "corvex-cli --port demo identify --json: $identify"

# The service report as a technician makes it: the PDF must carry its fonts and its text.
wine "$win_dir\\corvex-cli.exe" --port demo report 'C:\visit.pdf' --language bg \
  --technician "Иван Петров" --notes "ąčęėįšųūž ĄČĘĖĮŠŲŪŽ" >"$WINEPREFIX/report.out" 2>&1 \
  || fail "corvex-cli report said: $(cat "$WINEPREFIX/report.out")"
"$here/check-report-pdf.sh" "$WINEPREFIX/drive_c/visit.pdf" "Иван Петров" "ąčęėįšųūž ĄČĘĖĮŠŲŪŽ" \
  || fail "the installed corvex-cli's report PDF has no readable text"
step "corvex-cli --port demo report: $(tr -d '\r' <"$WINEPREFIX/report.out" | tail -n 1)"

# The window is a windowed program: --help and --version are printed all the same.
help=$(wine "$win_dir\\corvex-service-tool.exe" --help 2>&1 | tr -d '\r')
[[ "$help" == *"Usage:"*"--demo"* ]] || fail "corvex-service-tool --help said: $help"
window_version=$(wine "$win_dir\\corvex-service-tool.exe" --version 2>&1 | tr -d '\r')
[[ "$window_version" == "corvex-service-tool "* ]] || fail "corvex-service-tool --version said: $window_version"
step "corvex-service-tool --version: $window_version; --help: $(wc -l <<<"$help") lines"

if [ -n "$picture" ]; then
  # The settings of the installed copy: Bulgarian, Device Setup. A copy keeps them beside itself
  # where it may write there (Wine lets every program write under Program Files), otherwise per
  # user under LOCALAPPDATA: both get the same file.
  local_app="$WINEPREFIX/drive_c/users/${USER:-$(id -un)}/AppData/Local"
  [ -d "$local_app" ] || fail "no LOCALAPPDATA in the Wine prefix ($local_app)"
  for ini in "$dir/QVTool_INI" "$local_app/Corvex/corvex-service-tool/QVTool_INI"; do
    mkdir -p "$ini"
    printf '[LanguageCBox]\nItemIndex=0\n' > "$ini/QVTool.ini"
  done
  xvfb_dir=$(mktemp -d)
  win_picture="Z:${picture//\//\\}"
  xvfb-run -a -s "-screen 0 1280x900x24" env WINEQT_QPA_PLATFORM=windows \
    wine "$win_dir\\corvex-service-tool.exe" --demo --screenshot "$win_picture" --page SetupTab >/dev/null 2>&1 \
    || fail "the installed window did not take its picture"
  [ -s "$picture" ] || fail "no picture at $picture"
  step "picture of the installed window: $picture"
fi

step "uninstalling"
wine "$win_dir\\Uninstall.exe" /S >/dev/null 2>&1 || fail "the uninstaller exited with $?"
wineserver -w
# The uninstaller runs a copy of itself from the temporary folder and returns at once.
for _ in $(seq 1 30); do [ -e "$dir/corvex-cli.exe" ] || break; sleep 1; done
[ ! -e "$dir/corvex-cli.exe" ] || fail "corvex-cli.exe is still there after the uninstaller"
[ -z "$(find "$WINEPREFIX/drive_c" -path '*Start Menu*' -name 'Corvex Service Tool.lnk')" ] || fail "the Start menu entry is still there"
step "uninstalled: the programs and the Start menu entry are gone"
echo "test-installer: passed"
