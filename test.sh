#!/usr/bin/env bash
# Installs what is missing, builds, runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
# Window tests run without a display; test discovery at build time starts them too.
export QT_QPA_PLATFORM=offscreen
# --sanitize: the whole suite built with AddressSanitizer (leak detection on) and
# UndefinedBehaviorSanitizer, float-cast-overflow included (GCC leaves it out of "undefined"), in
# build-sanitize/ (any report fails the test that caused it). What Qt itself keeps until the
# process ends is listed in scripts/lsan-qt.supp. The normal build treats a warning in our own
# code as an error (CORVEX_WERROR).
build=build
flags=(-DCORVEX_WERROR=ON)
if [ "${1:-}" = "--sanitize" ]; then
  build=build-sanitize
  sanitize="-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=undefined,float-cast-overflow"
  flags=(-DCMAKE_CXX_FLAGS="$sanitize -fno-omit-frame-pointer"
         -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined,float-cast-overflow" -DCORVEX_BUILD_BENCH=OFF)
  export ASAN_OPTIONS=detect_leaks=1
  export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan-qt.supp:print_suppressions=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${flags[@]}" >/dev/null
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j2 --timeout 300
