#!/usr/bin/env bash
# Builds the Debian package from this work tree in a scratch folder, checks it with lintian,
# desktop-file-validate and appstreamcli, installs it, runs the installed program's end-to-end
# test and removes the package again.
#
#   scripts/package.sh [--keep-installed]      the .deb is left in build-deb/
#
# With "windows", it makes the Windows Installer packages instead, for 64 and 32 bits, checks
# that each holds its program, and installs, uses, upgrades and removes the 64-bit one under
# Wine (tests/windows/test_installer_wine.py):
#
#   scripts/package.sh windows                 the .msi files are left in build-msi/
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD

if [ "${1:-}" = windows ]; then
  bash scripts/setup.sh
  rm -rf build-msi && mkdir build-msi
  scratch=$(mktemp -d /tmp/graylevel-msi.XXXXXX)
  trap 'rm -rf "$scratch"' EXIT
  for build in "windows x64" "windows-i686 x86"; do
    read -r preset arch <<<"$build"
    echo "== package ($arch): build"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" --target graylevel_msi graylevel_msi_older \
      graylevel_wine_helper >/dev/null
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "build-$preset/CMakeCache.txt")
    msi="build-$preset/graylevel-$version-$arch.msi"
    cp "$msi" build-msi/
    # The package is for its own architecture and carries the program of this build.
    template=$(msiinfo suminfo "$msi" | sed -n 's/^Template: //p')
    expected_template=$([ "$arch" = x64 ] && echo "x64;1033" || echo "Intel;1033")
    [ "$template" = "$expected_template" ] ||
      { echo "$msi: platform $template, expected $expected_template" >&2; exit 1; }
    msiextract --directory "$scratch/$arch" "$msi" >/dev/null
    cmp "$(find "$scratch/$arch" -name graylevel.exe)" "build-$preset/graylevel.exe"
  done
  echo "== package (x64): install, use, upgrade, remove under Wine"
  python3 tests/windows/test_installer_wine.py "build-windows/graylevel-$version-x64.msi" \
    build-windows/graylevel-0.0.1-x64.msi build-windows/graylevel.exe
  exit 0
fi
keep_installed=false
[ "${1:-}" = --keep-installed ] && keep_installed=true

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
scratch=$(mktemp -d /tmp/graylevel-package.XXXXXX)
installed=false
cleanup() {
  if $installed && ! $keep_installed; then
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get remove -y -qq graylevel >/dev/null
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

bash scripts/setup.sh

# dpkg-buildpackage builds inside the source tree and writes beside it, so it gets a copy of the
# files git knows (uncommitted edits included, deleted ones left out), never the developer's
# build folders.
echo "== package: build"
mkdir "$scratch/graylevel"
git ls-files -z --cached --others --exclude-standard |
  tar --null --files-from=- --ignore-failed-read --create --file=- 2>/dev/null | tar --extract --file=- --directory="$scratch/graylevel"
(cd "$scratch/graylevel" &&
  DEB_BUILD_OPTIONS="parallel=$(nproc)" dpkg-buildpackage -us -uc -b >"$scratch/build.log" 2>&1) ||
  { tail -n 60 "$scratch/build.log"; exit 1; }
rm -rf build-deb && mkdir build-deb
cp "$scratch"/*.deb "$scratch"/*.changes "$scratch"/*.buildinfo build-deb/
deb=$(ls build-deb/graylevel_*.deb)

echo "== package: check"
lintian --fail-on error,warning --info build-deb/*.changes
dpkg-deb --extract "$deb" "$scratch/root"
desktop-file-validate "$scratch"/root/usr/share/applications/*.desktop
appstreamcli validate --no-net --pedantic "$scratch"/root/usr/share/metainfo/*.metainfo.xml

echo "== package: install and run"
installed=true
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq "$source_dir/$deb" >/dev/null
python3 tests/e2e/test_installed_package.py /usr/bin/graylevel
