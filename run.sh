#!/usr/bin/env bash
# Installs what is missing, builds, and starts the tool connected to a simulated unit:
# the window when there is a display (or QT_QPA_PLATFORM names a platform, e.g. offscreen),
# the command-line demo otherwise. Arguments go to the program started.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

window=no
if cmake --build build --target help | grep -q '^corvex-service-tool:'; then
  if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then window=yes; fi
fi

# Only what is started here; the tests and benchmarks are built by ./test.sh.
if [ "$window" = yes ]; then
  cmake --build build --target corvex-service-tool
  case "${QT_QPA_PLATFORM:-}" in
    offscreen|minimal)
      echo "QT_QPA_PLATFORM=$QT_QPA_PLATFORM: the window runs without being shown; Ctrl+C ends it" \
           "(--screenshot FILE saves a picture and exits)." ;;
  esac
  exec build/bin/corvex-service-tool --demo "$@"
fi

cmake --build build --target corvex-cli
echo "No display (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM are unset): running the command-line demo," \
     "corvex-cli --port demo --monitor identify. QT_QPA_PLATFORM=offscreen ./run.sh starts the window without a display."
exec build/bin/corvex-cli --port demo --monitor identify "$@"
