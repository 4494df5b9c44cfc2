#!/usr/bin/env bash
# Builds the libFuzzer targets in fuzz/ with AddressSanitizer and UndefinedBehaviorSanitizer
# (clang, in build-fuzz/) and runs each for MINUTES (default 10). Crashes and their inputs land
# in build-fuzz/findings/<target>/; each finding becomes a regression case in the normal tests.
set -euo pipefail
cd "$(dirname "$0")/.."
minutes=${1:-10}
if ! command -v clang++ >/dev/null || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  # Only this script needs clang; the normal build stays with the default compiler.
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends clang libclang-rt-dev || \
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends clang
fi
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -fsanitize=fuzzer-no-link"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="$sanitize" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCORVEX_BUILD_FUZZ=ON -DCORVEX_BUILD_GUI=OFF -DCORVEX_BUILD_TESTS=OFF -DCORVEX_BUILD_BENCH=OFF >/dev/null
targets=(frame_fuzz phone_entry_fuzz upload_json_fuzz session_fuzz)
cmake --build build-fuzz --target "${targets[@]}"
export QT_QPA_PLATFORM=offscreen
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export ASAN_OPTIONS=detect_leaks=0
for t in "${targets[@]}"; do
  corpus=build-fuzz/corpus/$t findings=build-fuzz/findings/$t
  mkdir -p "$corpus" "$findings"
  [ -n "$(ls -A "$corpus")" ] || CORVEX_FUZZ_SEEDS="$corpus" "build-fuzz/bin/$t" >/dev/null 2>&1 || true
  echo "== $t: $minutes min"
  "build-fuzz/bin/$t" "$corpus" -max_total_time=$((minutes * 60)) -max_len=4096 -timeout=20 \
    -artifact_prefix="$findings/" -print_final_stats=1 2>&1 | tee "build-fuzz/$t.log" | \
    grep -E "^#[0-9]+.*(DONE|pulse)|stat::number_of_executed_units|cov:|ERROR|SUMMARY" | tail -4 || true
done
