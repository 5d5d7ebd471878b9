#!/usr/bin/env bash
# Configures and builds one flavour (release by default) through its preset in CMakePresets.json,
# which says what each builds (cmake --list-presets prints it), into build/ for release and
# build-FLAVOUR/ for every other. GRAYLEVEL_BUILD_SUFFIX, when set, is added to the folder's
# name: the Debian 13 root builds the same checkout into folders of its own (scripts/test.sh).
# "--folder FLAVOUR" prints the folder.
set -euo pipefail
cd "$(dirname "$0")/.."

print_folder=false
if [ "${1:-}" = --folder ]; then
  print_folder=true
  shift
fi
flavour=${1:-release}
case "$flavour" in
  release | asan | fuzz | ci | ci-clang | ci-hardened | windows | windows-i686 | linux-i386) ;;
  *) echo "usage: $0 [release|asan|fuzz|ci|ci-clang|ci-hardened|windows|windows-i686|linux-i386]" >&2
     cmake --list-presets >&2
     exit 2 ;;
esac

folder=build-$flavour
[ "$flavour" != release ] || folder=build
folder+=${GRAYLEVEL_BUILD_SUFFIX:-}
if $print_folder; then
  echo "$folder"
  exit 0
fi

# The 32-bit Linux build runs its tools and tests under an emulator, unpacked into the build tree.
[ "$flavour" != linux-i386 ] || bash scripts/emulator.sh >/dev/null
# A folder configured with another generator than its preset now names is configured afresh:
# CMake refuses to change a build folder's generator.
configure_errors=$(mktemp)
trap 'rm -f "$configure_errors"' EXIT
if ! cmake --preset "$flavour" -B "$folder" >/dev/null 2>"$configure_errors"; then
  if ! grep -q "Does not match the generator used previously" "$configure_errors"; then
    cat "$configure_errors" >&2
    exit 1
  fi
  rm -rf "$folder/CMakeCache.txt" "$folder/CMakeFiles"
  cmake --preset "$flavour" -B "$folder" >/dev/null
else
  cat "$configure_errors" >&2
fi
cmake --build "$folder" -j "$(nproc)"
