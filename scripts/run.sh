#!/usr/bin/env bash
# Builds tonarc and starts it in the current directory; arguments go to tonarc.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$here/scripts/deps.sh"
tonarc_need_packages "${TONARC_BUILD_PACKAGES[@]}" "${TONARC_RUNTIME_PACKAGES[@]}"
build="$here/build-release"
if [ ! -f "$build/build.ninja" ]; then
  # A first build takes a while: show its progress instead of sitting silent.
  echo "Building tonarc (first time) in $build ..." >&2
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTONARC_TESTS=OFF >&2
  cmake --build "$build" --target tonarc >&2
else
  cmake --build "$build" --target tonarc >/dev/null
fi
exec "$build/tonarc" "$@"
