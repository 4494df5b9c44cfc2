#!/usr/bin/env bash
# Installs what is missing, builds, runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
# Window tests run without a display; test discovery at build time starts them too.
export QT_QPA_PLATFORM=offscreen
# --sanitize: the whole suite built with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-sanitize/ (any report fails the test that caused it).
build=build
flags=()
if [ "${1:-}" = "--sanitize" ]; then
  build=build-sanitize
  flags=(-DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
         -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" -DCORVEX_BUILD_BENCH=OFF)
  export ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${flags[@]}" >/dev/null
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j2 --timeout 300
