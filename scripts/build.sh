#!/usr/bin/env bash
# Configures and builds one flavour: "release" (default) in build/, "asan" in build-asan/.
set -euo pipefail
cd "$(dirname "$0")/.."

flavour=${1:-release}
case "$flavour" in
  release) dir=build; options=() ;;
  asan) dir=build-asan; options=(-DGRAYLEVEL_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DGRAYLEVEL_BENCH=OFF) ;;
  *) echo "usage: $0 [release|asan]" >&2; exit 2 ;;
esac

cmake -S . -B "$dir" -G Ninja "${options[@]}" >/dev/null
cmake --build "$dir" -j "$(nproc)"
