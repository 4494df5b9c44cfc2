#!/usr/bin/env bash
# scripts/fuzz.sh [MINUTES] [TARGET...]
# Builds the libFuzzer targets in fuzz/ with AddressSanitizer (leak detection on) and
# UndefinedBehaviorSanitizer (float-cast-overflow included), with clang in build-fuzz/, and runs
# each (or the ones named) for MINUTES (default 10). FUZZ_JOBS=N (default: every core) is how
# many compilers and how many fuzzers run at once. Every target first replays its corpus alone
# and the coverage it reaches is printed, so a target that reaches nothing shows at once; the
# end prints executions and coverage at the start and the end. Crashes and their inputs land in
# build-fuzz/findings/<target>/; each finding becomes a regression case in the normal tests.
set -euo pipefail
cd "$(dirname "$0")/.."
minutes=${1:-10}
if [ $# -gt 0 ]; then shift; fi
jobs=${FUZZ_JOBS:-$(nproc)}
if ! command -v clang++ >/dev/null || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  # Only this script needs clang; the normal build stays with the default compiler.
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends clang libclang-rt-dev || \
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends clang
fi
sanitize="-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=undefined,float-cast-overflow -fno-omit-frame-pointer -fsanitize=fuzzer-no-link"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="$sanitize" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined,float-cast-overflow" \
  -DCORVEX_BUILD_FUZZ=ON -DCORVEX_BUILD_GUI=OFF -DCORVEX_BUILD_TESTS=OFF -DCORVEX_BUILD_BENCH=OFF >/dev/null

# One target a line: each new target adds its own line.
all_targets=(
  frame_fuzz
  phone_entry_fuzz
  upload_json_fuzz
  session_fuzz
  session_events_fuzz
  session_dump_fuzz
  session_firmware_fuzz
  session_waiting_fuzz
  usb_report_fuzz
  hid_descriptor_fuzz
  script_fuzz
  ini_fuzz
  cli_options_fuzz
  status_event_fuzz
  dat_fuzz
  config_lines_fuzz
)
targets=("${all_targets[@]}")
if [ $# -gt 0 ]; then targets=("$@"); fi
# The seed check runs as part of each target's build (fuzz/CMakeLists.txt).
cmake --build build-fuzz -j "$jobs" --target "${targets[@]}"

export QT_QPA_PLATFORM=offscreen
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# What Qt keeps for the life of the process is not a leak of ours.
export ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan-qt.supp:print_suppressions=0

# Seeds first; then every target's corpus replayed alone (-runs=0): the coverage at the start.
cov_of() { sed -n 's/.*cov: \([0-9]*\).*ft: \([0-9]*\).*/\1 \2/p' "$1" | tail -1; }
declare -A start
for t in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$t" "build-fuzz/findings/$t"
  [ -n "$(ls -A "build-fuzz/corpus/$t")" ] || CORVEX_FUZZ_SEEDS="build-fuzz/corpus/$t" "build-fuzz/bin/$t" >/dev/null 2>&1 || true
  "build-fuzz/bin/$t" "build-fuzz/corpus/$t" -runs=0 -max_len=4096 >"build-fuzz/$t.start.log" 2>&1 || true
  start[$t]=$(cov_of "build-fuzz/$t.start.log")
  read -r c f <<<"${start[$t]:-? ?}"
  printf 'start %-22s cov %6s  ft %6s  seeds %s\n' "$t" "$c" "$f" "$(ls "build-fuzz/corpus/$t" | wc -l)"
done

run() {
  "build-fuzz/bin/$1" "build-fuzz/corpus/$1" -max_total_time=$((minutes * 60)) -max_len=4096 -timeout=20 \
    -artifact_prefix="build-fuzz/findings/$1/" -print_final_stats=1 >"build-fuzz/$1.log" 2>&1 || true
}
echo "running ${#targets[@]} targets for $minutes min each, $jobs at a time"
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run "$t" &
done
wait

# One line per target: executions, coverage and features at the start and the end, findings.
printf '%-22s %12s %14s %14s %8s %s\n' target executions 'cov start/end' 'ft start/end' corpus findings
for t in "${targets[@]}"; do
  log=build-fuzz/$t.log
  execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | awk '{print $2}' || true)
  read -r c0 f0 <<<"${start[$t]:-? ?}"
  read -r c1 f1 <<<"$(cov_of "$log")"
  corpus=$(ls "build-fuzz/corpus/$t" | wc -l)
  found=$(ls "build-fuzz/findings/$t" | wc -l)
  printf '%-22s %12s %14s %14s %8s %s\n' "$t" "${execs:-?}" "${c0:-?}/${c1:-?}" "${f0:-?}/${f1:-?}" "$corpus" "$found"
  grep -m1 -E 'ERROR|runtime error' "$log" || true
done
