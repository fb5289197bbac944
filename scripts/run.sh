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
  # Quiet when the build is up to date or succeeds; a failing build shows
  # the compiler's errors.
  if ! log="$(cmake --build "$build" --target tonarc 2>&1)"; then
    printf '%s\n' "$log" >&2
    echo "tonarc: the build failed (above)" >&2
    exit 1
  fi
fi
exec "$build/tonarc" "$@"
