#!/usr/bin/env bash
# Pictures of every page of the window (every section of the settings pages) in Bulgarian,
# English and Lithuanian at the default 800x700 and at a laptop's 1366x768, against the
# simulated unit, into docs/screenshots/ (PAGE[-SECTION]-LANG-SIZE.png). The monitor with the
# script page is pictured once per language.
#
#   scripts/window-screenshots.sh [BUILD_DIR]     (default: build)
#
# Needs the window built: cmake --build build --target corvex-service-tool
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
app=$build/bin/corvex-service-tool
out=$root/docs/screenshots
[[ -x $app ]] || { echo "window-screenshots: $app is not built" >&2; exit 2; }
mkdir -p "$out"
rm -f "$out"/*.png  # pictures of pages that are gone do not stay behind

export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
# A settings folder of its own: size, language and monitor state come from its QVTool.ini,
# and the technician's own settings are never touched.
config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
export XDG_CONFIG_HOME=$config
ini_dir=$config/Corvex/corvex-service-tool/QVTool_INI

shot() {  # file width height language monitor page [more options of the window]
  rm -rf "$ini_dir"
  mkdir -p "$ini_dir"
  printf '[QVServMainF]\nWidth=%s\nHeight=%s\n[LanguageCBox]\nItemIndex=%s\n[TransferViewVisibleCB]\nChecked=%s\n[MainP]\nWidth=%s\n' \
    "$2" "$3" "$4" "$5" "$2" >"$ini_dir/QVTool.ini"
  "$app" --demo --screenshot "$out/$1" --page "$6" "${@:7}"
}

langs=(bg en lt)
for size in 800x700 1366x768; do
  w=${size%x*} h=${size#*x}
  for i in 0 1 2; do
    for view in SetupTab/SetupGeneralSec SetupTab/SetupCallsSec SetupTab/SetupNetworkSec SetupTab/SetupVoiceSec \
                NumbersTab InTab/InputsSec InTab/OutputsSec InTab/DependencySec EventsTab FirmwareUpdaterTab; do
      shot "${view/\//-}-${langs[$i]}-$size.png" "$w" "$h" "$i" false "$view"
    done
  done
done
# The commissioning page with moving curves, two markers, a supply dip and the test call logged.
for i in 0 1 2; do
  shot "CommissioningTab-${langs[$i]}-800x700.png" 800 700 "$i" false CommissioningTab \
    --signal-wander --supply-dip 14:6 --call-after 8 \
    --click CurvesStartBtn@0.5 --click CurvesMarkBtn@6 --click CurvesMarkBtn@16 --wait 26
done
for i in 0 1 2; do
  shot "ScriptTabSheet-monitor-${langs[$i]}-1366x768.png" 1366 768 "$i" true ScriptTabSheet
done
# The README's picture: Device Setup in English at the default size.
cp "$out/SetupTab-SetupGeneralSec-en-800x700.png" "$root/docs/main-window.png"
echo "window-screenshots: $(ls "$out"/*.png | wc -l) pictures in $out"
