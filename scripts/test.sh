#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer, with
# warnings as errors, and runs every test; then a few seconds of every fuzz
# target.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$here/scripts/deps.sh"
tonarc_need_packages "${TONARC_BUILD_PACKAGES[@]}" "${TONARC_TEST_PACKAGES[@]}"
build="$here/build-test"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DTONARC_SANITIZE=ON -DTONARC_WERROR=ON -DTONARC_BENCH=ON
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"

# A few seconds of every fuzz target from its seeds, where clang is there.
if command -v clang++ >/dev/null; then
  TONARC_FUZZ_FRESH=1 bash "$here/scripts/fuzz.sh" 2
else
  echo "test.sh: clang++ is missing, so the fuzz targets were not run"
fi
