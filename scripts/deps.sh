#!/usr/bin/env bash
# Installs, with apt-get, the Debian packages that building and testing need
# and that are missing. Sourced by the run and test scripts.
set -euo pipefail

tonarc_need_packages() {
  local missing=()
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then return 0; fi
  echo "Installing: ${missing[*]}" >&2
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
  "${sudo[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q "${missing[@]}"
}

TONARC_BUILD_PACKAGES=(g++ cmake ninja-build pkgconf libncurses-dev libgtest-dev libsndfile1-dev libsoxr-dev libcli11-dev nlohmann-json3-dev)
# Loaded only when a sound plays or a picture is drawn; tonarc runs without them.
TONARC_RUNTIME_PACKAGES=(libasound2 libcairo2)
# The tests play through ALSA's own plugins and read pictures back with cairo.
TONARC_TEST_PACKAGES=(tmux libbenchmark-dev clang libclang-rt-dev libasound2-dev libcairo2-dev
                      libfluidsynth-dev)
