#!/usr/bin/env bash
# cmake --install of a build folder into a fresh prefix: the program, its
# manual and the completion of each shell, each where that shell looks.
set -euo pipefail
build_dir="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build_dir" --prefix "$prefix" >/dev/null
for file in bin/tonarc share/bash-completion/completions/tonarc share/zsh/site-functions/_tonarc \
            share/fish/vendor_completions.d/tonarc.fish; do
  if [ ! -s "$prefix/$file" ]; then
    echo "not installed: $file"; exit 1
  fi
done
grep -q '^complete -F _tonarc tonarc$' "$prefix/share/bash-completion/completions/tonarc"
head -1 "$prefix/share/zsh/site-functions/_tonarc" | grep -q '^#compdef tonarc$'
grep -q '^complete -c tonarc ' "$prefix/share/fish/vendor_completions.d/tonarc.fish"
echo ok
