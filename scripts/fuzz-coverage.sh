#!/usr/bin/env bash
# scripts/fuzz-coverage.sh [TARGET...]
# What the session targets' corpora reach in the source, function by function: builds the
# targets (default: the four that start in the middle of an operation) with clang's source
# coverage in build-fuzz-cov/, replays each corpus of build-fuzz/corpus/<target> (left by
# scripts/fuzz.sh) and prints, for every function of the feature the target is about, the code
# regions run and the branch edges taken (both outcomes of a condition). libFuzzer's own "cov"
# counts edges of the whole program, inlined library code and exception clean-ups included;
# this is the figure per feature.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${FUZZ_JOBS:-$(nproc)}
if ! command -v llvm-cov >/dev/null || ! command -v llvm-profdata >/dev/null || ! command -v clang++ >/dev/null; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends clang llvm libclang-rt-dev
fi

# The feature's source file of each target.
declare -A feature=(
  [session_events_fuzz]=src/events/EventLog.cpp
  [session_dump_fuzz]=src/configfile/SettingsDump.cpp
  [session_firmware_fuzz]=src/firmware/FirmwareUpdate.cpp
  [session_waiting_fuzz]=src/link/CommandChannel.cpp
)
targets=(session_events_fuzz session_dump_fuzz session_firmware_fuzz session_waiting_fuzz)
if [ $# -gt 0 ]; then targets=("$@"); fi

cov="-fprofile-instr-generate -fcoverage-mapping -fsanitize=fuzzer-no-link"
cmake -S . -B build-fuzz-cov -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="$cov" -DCMAKE_EXE_LINKER_FLAGS="-fprofile-instr-generate" \
  -DCORVEX_BUILD_FUZZ=ON -DCORVEX_BUILD_GUI=OFF -DCORVEX_BUILD_TESTS=OFF -DCORVEX_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz-cov -j "$jobs" --target "${targets[@]}"

export QT_QPA_PLATFORM=offscreen
for t in "${targets[@]}"; do
  corpus=build-fuzz/corpus/$t
  if [ ! -d "$corpus" ] || [ -z "$(ls -A "$corpus")" ]; then
    corpus=build-fuzz-cov/seeds/$t
    mkdir -p "$corpus"
    CORVEX_FUZZ_SEEDS="$corpus" "build-fuzz-cov/bin/$t" >/dev/null 2>&1 || true
  fi
  rm -rf "build-fuzz-cov/profiles/$t"
  mkdir -p "build-fuzz-cov/profiles/$t"
  LLVM_PROFILE_FILE="build-fuzz-cov/profiles/$t/%p.profraw" \
    "build-fuzz-cov/bin/$t" "$corpus" -runs=0 -max_len=4096 >"build-fuzz-cov/$t.replay.log" 2>&1 || true
  llvm-profdata merge -sparse "build-fuzz-cov/profiles/$t"/*.profraw -o "build-fuzz-cov/$t.profdata"
  llvm-cov export "build-fuzz-cov/bin/$t" -instr-profile="build-fuzz-cov/$t.profdata" >"build-fuzz-cov/$t.json"
  echo "== $t ($(ls "$corpus" | wc -l) inputs from $corpus)"
  scripts/coverage-report.py "build-fuzz-cov/$t.json" "${feature[$t]:-src/}"
done
