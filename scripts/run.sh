#!/usr/bin/env bash
# Builds tonarc and starts it in the current directory; arguments go to tonarc.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$here/scripts/deps.sh"
tonarc_need_packages "${TONARC_BUILD_PACKAGES[@]}"
cmake -S "$here" -B "$here/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$here/build-release" --target tonarc >/dev/null
exec "$here/build-release/tonarc" "$@"
