#!/usr/bin/env bash
# The Debian package as Debian builds it: the source package made from this work tree with
# dpkg-source, built from it alone in a minimal root of the release holding build-essential and
# the declared Build-Depends (scripts/clean-build.sh), its window-less tests run by the build;
# checked with lintian (pedantic tags included), desktop-file-validate and appstreamcli; then
# its autopkgtest (debian/tests) run against the built package in another minimal root.
#
#   scripts/package-deb.sh [--release RELEASE] [--keep-installed]
#
# RELEASE is bookworm or trixie, the machine's own by default. The source package and the built
# package are left in build-deb/ (build-deb-RELEASE/ for another release than the machine's).
# --keep-installed installs the package on this machine afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD

release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
packages=build-deb
keep_installed=false
while [ $# -gt 0 ]; do
  case "$1" in
    --release)
      [ "$2" = "$release" ] || packages=build-deb-$2
      release=$2
      shift 2
      ;;
    --keep-installed) keep_installed=true; shift ;;
    *) echo "usage: $0 [--release bookworm|trixie] [--keep-installed]" >&2; exit 2 ;;
  esac
done

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
scratch=$(mktemp -d /tmp/graylevel-package.XXXXXX)
trap 'rm -rf "$scratch"' EXIT

bash scripts/setup.sh
# The minimal root is made (or checked and kept) while the source package is made.
root_log=$scratch/root.log
bash scripts/clean-build.sh make "$release" >"$root_log" 2>&1 &
root_maker=$!

echo "== package: source"
# The upstream tarball is the files git knows (uncommitted edits included, deleted ones left out),
# without debian/; the same tree gives the same bytes (names sorted, one owner and date).
version=$(dpkg-parsechangelog -S Version)
upstream_version=${version%-*}
tree=$scratch/graylevel-$upstream_version
mkdir "$tree"
git ls-files -z --cached --others --exclude-standard |
  tar --null --files-from=- --ignore-failed-read --create --file=- 2>/dev/null |
  tar --extract --file=- --directory="$tree"
date=$(dpkg-parsechangelog -S Timestamp)
(cd "$scratch" && tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$date" \
  --exclude="graylevel-$upstream_version/debian" --create "graylevel-$upstream_version" |
  xz -6 >"graylevel_$upstream_version.orig.tar.xz")
(cd "$scratch" && dpkg-source --build "graylevel-$upstream_version" >/dev/null)
rm -rf "$packages" && mkdir "$packages"
cp "$scratch"/graylevel_*.orig.tar.xz "$scratch"/graylevel_*.debian.tar.xz "$scratch"/graylevel_*.dsc \
  "$packages/"
dsc=$(ls "$packages"/graylevel_*.dsc)

echo "== package: build from the source package in a minimal Debian $release root"
wait "$root_maker" || { cat "$root_log" >&2; exit 1; }
bash scripts/clean-build.sh build "$release" "$dsc" "$packages"
deb=$(echo "$packages"/graylevel_*_*.deb)
grep -E "^[0-9]+% tests passed" "$packages/build.log"

echo "== package: check"
# The build's .changes with the source package beside it: lintian checks both.
lintian --pedantic --fail-on error,warning,info,pedantic --info "$dsc" "$packages"/*.changes
dpkg-deb --extract "$deb" "$scratch/root"
desktop-file-validate "$scratch"/root/usr/share/applications/*.desktop
appstreamcli validate --no-net --pedantic "$scratch"/root/usr/share/metainfo/*.metainfo.xml
python3 tests/packaging/test_appstream_compose.py --tree "$scratch/root"

echo "== package: autopkgtest in a minimal Debian $release root"
bash scripts/clean-build.sh autopkgtest "$release" "$dsc" "$deb"

if $keep_installed; then
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$source_dir/$deb" \
    >/dev/null
fi
