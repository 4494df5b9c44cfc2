#!/usr/bin/env bash
# scripts/fuzz.sh [MINUTES] [TARGET...]
# Builds the libFuzzer targets in fuzz/ with AddressSanitizer and UndefinedBehaviorSanitizer
# (clang, in build-fuzz/) and runs each (or the ones named) for MINUTES (default 10). Crashes and
# their inputs land in build-fuzz/findings/<target>/; each finding becomes a regression case in
# the normal tests.
set -euo pipefail
cd "$(dirname "$0")/.."
minutes=${1:-10}
if [ $# -gt 0 ]; then shift; fi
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
targets=(frame_fuzz phone_entry_fuzz upload_json_fuzz session_fuzz ini_fuzz config_lines_fuzz)
if [ $# -gt 0 ]; then targets=("$@"); fi
cmake --build build-fuzz --target "${targets[@]}"
export QT_QPA_PLATFORM=offscreen
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export ASAN_OPTIONS=detect_leaks=0
# Seeds first, then every target for MINUTES, as many at once as there are cores.
for t in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$t" "build-fuzz/findings/$t"
  [ -n "$(ls -A "build-fuzz/corpus/$t")" ] || CORVEX_FUZZ_SEEDS="build-fuzz/corpus/$t" "build-fuzz/bin/$t" >/dev/null 2>&1 || true
done
run() {
  "build-fuzz/bin/$1" "build-fuzz/corpus/$1" -max_total_time=$((minutes * 60)) -max_len=4096 -timeout=20 \
    -artifact_prefix="build-fuzz/findings/$1/" -print_final_stats=1 >"build-fuzz/$1.log" 2>&1 || true
}
jobs=${FUZZ_JOBS:-$(nproc)}
echo "running ${#targets[@]} targets for $minutes min each, $jobs at a time"
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run "$t" &
done
wait
# One line per target: executions, coverage and features at the end, findings.
printf '%-18s %12s %8s %8s %8s %s\n' target executions cov ft corpus findings
for t in "${targets[@]}"; do
  log=build-fuzz/$t.log
  execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | awk '{print $2}' || true)
  last=$(grep -E '^#[0-9]+' "$log" | tail -1 || true)
  cov=$(sed -n 's/.*cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.*ft: \([0-9]*\).*/\1/p' <<<"$last")
  corpus=$(ls "build-fuzz/corpus/$t" | wc -l)
  found=$(ls "build-fuzz/findings/$t" | wc -l)
  printf '%-18s %12s %8s %8s %8s %s\n' "$t" "${execs:-?}" "${cov:-?}" "${ft:-?}" "$corpus" "$found"
  grep -m1 -E 'ERROR|runtime error' "$log" || true
done
