#!/usr/bin/env bash
# scripts/run.sh over a tree whose tonarc does not compile, after a first
# build made its build folder: it exits 1 with the compiler's error on
# stderr, not silently.
set -euo pipefail
source_dir="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/scripts"
cp "$source_dir/scripts/run.sh" "$source_dir/scripts/deps.sh" "$work/scripts/"
cat > "$work/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(broken CXX)
add_executable(tonarc main.cpp)
CMAKE
echo 'int main() { return 0; }' > "$work/main.cpp"
cmake -S "$work" -B "$work/build-release" -G Ninja >/dev/null
echo 'int main() { return undeclared_name_in_main; }' > "$work/main.cpp"
status=0
bash "$work/scripts/run.sh" --version >"$work/out" 2>"$work/err" || status=$?
if [ "$status" -ne 1 ]; then
  echo "run.sh exited $status, not 1"; cat "$work/err"; exit 1
fi
if ! grep -q "undeclared_name_in_main" "$work/err"; then
  echo "run.sh did not show the compiler's error:"; cat "$work/err"; exit 1
fi
echo ok
