#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) in build-fuzz/ and runs each for SECONDS
# (default 60), from a copy of its seeds, so the corpus in the tree stays as
# it is. A crash, a leak or a slow input stops the script with its input in
# build-fuzz/findings/. What a run adds to a target's copy is kept for the
# next run, unless TONARC_FUZZ_FRESH=1 starts from the seeds alone (as the
# smoke run of test.sh does). TONARC_FUZZ_TARGETS="a b" runs only those.
# fuzz/<target>.options, one line of libFuzzer flags, sets a target's own
# limits.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
build="$here/build-fuzz"

if ! command -v clang++ >/dev/null; then
  echo "fuzz.sh: clang++ is missing" >&2
  exit 2
fi
CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS=-O1 -DTONARC_FUZZ=ON -DTONARC_WERROR=ON >/dev/null

all=()
for src in "$here"/fuzz/*.cpp; do all+=("$(basename "$src" .cpp)"); done
read -r -a targets <<<"${TONARC_FUZZ_TARGETS:-${all[*]}}"
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

mkdir -p "$build/findings"
passed=0
for target in "${targets[@]}"; do
  work="$build/corpus/$target"
  if [ "${TONARC_FUZZ_FRESH:-0}" = 1 ]; then rm -rf "$work"; fi
  mkdir -p "$work"
  if [ -d "$here/fuzz/corpus/$target" ]; then cp -n "$here/fuzz/corpus/$target"/* "$work"/ 2>/dev/null || true; fi
  args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=16384
        -print_final_stats=1 -artifact_prefix="$build/findings/$target-")
  if [ -f "$here/fuzz/$target.dict" ]; then args+=(-dict="$here/fuzz/$target.dict"); fi
  # A target's own limits, after the defaults, which they override.
  if [ -f "$here/fuzz/$target.options" ]; then
    read -r -a own <"$here/fuzz/$target.options"
    args+=("${own[@]}")
  fi
  log="$build/findings/$target.log"
  if ! "$build/fuzz/$target" "${args[@]}" "$work" >"$log" 2>&1; then
    grep -E "ERROR|SUMMARY|Test unit written" "$log" >&2 || tail -20 "$log" >&2
    echo "fuzz.sh: $target found a fault; its input is in $build/findings/" >&2
    echo "fuzz.sh: $passed targets without a fault before $target"
    exit 1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  echo "fuzz $target: $runs runs, $rate per second, no fault"
  passed=$((passed + 1))
done
# Not in the "N passed, N failed" form: the test count is ctest's.
echo "fuzz.sh: all $passed targets ran without a fault"
