#!/usr/bin/env bash
# Builds the Debian package from this work tree in a scratch folder, checks it with lintian,
# desktop-file-validate and appstreamcli, installs it, runs the installed program's end-to-end
# test and removes the package again.
#
#   scripts/package-deb.sh [--keep-installed]      the .deb is left in build-deb/
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD

keep_installed=false
[ "${1:-}" = --keep-installed ] && keep_installed=true

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
scratch=$(mktemp -d /tmp/graylevel-package.XXXXXX)
installed=false
cleanup() {
  if $installed && ! $keep_installed; then
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq graylevel >/dev/null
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
# The Debian 13 root keeps its package apart from the host's (GRAYLEVEL_BUILD_SUFFIX, as
# scripts/build.sh).
packages=build-deb${GRAYLEVEL_BUILD_SUFFIX:-}
rm -rf "$packages" && mkdir "$packages"
cp "$scratch"/*.deb "$scratch"/*.changes "$scratch"/*.buildinfo "$packages/"
deb=$(ls "$packages"/graylevel_*.deb)

echo "== package: check"
lintian --fail-on error,warning --info "$packages"/*.changes
dpkg-deb --extract "$deb" "$scratch/root"
desktop-file-validate "$scratch"/root/usr/share/applications/*.desktop
appstreamcli validate --no-net --pedantic "$scratch"/root/usr/share/metainfo/*.metainfo.xml
python3 tests/packaging/test_appstream_compose.py --tree "$scratch/root"

echo "== package: install and run"
installed=true
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$source_dir/$deb" >/dev/null
python3 tests/packaging/test_installed_package.py /usr/bin/graylevel
