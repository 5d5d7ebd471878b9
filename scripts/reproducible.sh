#!/usr/bin/env bash
# Builds the programs a second time from a copy of this work tree in another folder and checks
# that they come out byte for byte the same as the first builds: no time stamp, no build folder
# in them; the Windows programs' portable zips too. The first builds are the ones
# scripts/test.sh has made before (built here if
# missing): build-windows/ and build-windows-i686/ (graylevel.exe for 64 and 32 bits) and
# build-deb/ (the Debian package, scripts/package-deb.sh, whose source package is built again
# in the same minimal root, unpacked in another folder).
#
#   scripts/reproducible.sh [windows] [windows-i686] [deb]     all three without arguments
set -euo pipefail
cd "$(dirname "$0")/.."
checks=("$@")
[ ${#checks[@]} -gt 0 ] || checks=(windows windows-i686 deb)

scratch=$(mktemp -d /tmp/graylevel-reproducible.XXXXXX)
trap 'rm -rf "$scratch"' EXIT

# The second build's source: the files git knows (uncommitted edits included), in a folder whose
# name and depth differ from the first's.
copy="$scratch/another/place/graylevel"
mkdir -p "$copy"
git ls-files -z --cached --others --exclude-standard |
  tar --null --files-from=- --ignore-failed-read --create --file=- 2>/dev/null |
  tar --extract --file=- --directory="$copy"

differs=0
compare() {
  local what=$1 first=$2 second=$3
  if cmp --quiet "$first" "$second"; then
    echo "$what: the same $(stat -c %s "$first") bytes from both folders"
  else
    echo "$what: $first and $second differ ($(cmp "$first" "$second" | head -n 1))" >&2
    differs=1
  fi
}

for check in "${checks[@]}"; do
  case "$check" in
    windows | windows-i686)
      [ -f "build-$check/graylevel.exe" ] || bash scripts/build.sh "$check"
      # The portable zip of the program as built, not of a signed copy the packaging step left.
      cmake --preset "$check" -DGRAYLEVEL_MSI_PROGRAM= >/dev/null
      cmake --build --preset "$check" --target graylevel graylevel_zip >/dev/null
      (cd "$copy" && cmake --preset "$check" -DGRAYLEVEL_TESTS=OFF >/dev/null &&
        cmake --build --preset "$check" --target graylevel graylevel_zip -j "$(nproc)" >/dev/null)
      compare "graylevel.exe ($check)" "build-$check/graylevel.exe" "$copy/build-$check/graylevel.exe"
      zip=$(cd "build-$check" && ls graylevel-*.zip)
      compare "$zip (portable zip)" "build-$check/$zip" "$copy/build-$check/$zip"
      ;;
    deb)
      [ -n "$(ls build-deb/graylevel_*.dsc 2>/dev/null)" ] || bash scripts/package-deb.sh
      # The same source package built again in the same minimal root, unpacked in another
      # folder: the same compiler and libraries, so that only the place could differ.
      release=$(. /etc/os-release && echo "$VERSION_CODENAME")
      GRAYLEVEL_BUILD_FOLDER=/build/another/place/graylevel \
        bash scripts/clean-build.sh build "$release" build-deb/graylevel_*.dsc "$scratch/deb"
      dpkg-deb --extract build-deb/graylevel_*_*.deb "$scratch/first"
      dpkg-deb --extract "$scratch"/deb/graylevel_*_*.deb "$scratch/second"
      compare "/usr/bin/graylevel (Debian package)" "$scratch/first/usr/bin/graylevel" \
        "$scratch/second/usr/bin/graylevel"
      ;;
    *) echo "usage: $0 [windows] [windows-i686] [deb]" >&2; exit 2 ;;
  esac
done
exit "$differs"
