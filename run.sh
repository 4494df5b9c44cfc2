#!/usr/bin/env bash
# Installs what is missing, builds, and starts the tool connected to a simulated unit.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Only what is started here; the tests and benchmarks are built by ./test.sh.
targets=corvex-cli
if cmake --build build --target help | grep -q '^corvex-service-tool:'; then targets="corvex-service-tool corvex-cli"; fi
cmake --build build --target $targets
if [ -x build/bin/corvex-service-tool ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/bin/corvex-service-tool --demo "$@"
fi
[ -x build/bin/corvex-service-tool ] && echo "No display: running the command-line demo instead."
exec build/bin/corvex-cli --port demo --monitor identify "$@"
