#!/usr/bin/env bash
# Sets up the machine, then builds and runs every test in the normal and the sanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

for flavour in release asan; do
  bash scripts/build.sh "$flavour"
  dir=build; [ "$flavour" = asan ] && dir=build-asan
  echo "== tests: $flavour"
  ctest --test-dir "$dir" --output-on-failure -j 2 --timeout 600
done

echo "== fuzz smoke"
bash scripts/fuzz.sh smoke
