#!/usr/bin/env bash
# Configures and builds one flavour through its preset in CMakePresets.json:
#   release (default)  build/        the program, tests and benchmarks
#   asan               build-asan/   the sanitizer build
#   fuzz               build-fuzz/   the libFuzzer targets (scripts/fuzz.sh runs them)
#   ci                 build-ci/     g++ at -O3, as CI tests it
#   ci-clang, ci-hardened            CI's build-only checks (clang++; Debian's flags, exported first)
set -euo pipefail
cd "$(dirname "$0")/.."

flavour=${1:-release}
case "$flavour" in
  release | asan | fuzz | ci | ci-clang | ci-hardened) ;;
  *) echo "usage: $0 [release|asan|fuzz|ci|ci-clang|ci-hardened]" >&2; exit 2 ;;
esac

cmake --preset "$flavour" >/dev/null
cmake --build --preset "$flavour" -j "$(nproc)"
