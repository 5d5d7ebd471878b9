#!/usr/bin/env bash
# Making and checking the Debian roots that scripts/debian13.sh and scripts/clean-build.sh keep
# outside any checkout. Sourced by them, as root; the caller defines fail.

root_complete_marker=.graylevel-root-complete

# Whole: finished (the marker is the last thing written), of the release VERSION, and its package
# database consistent by its own dpkg.
debian_root_is_whole() {
  local root=$1 version=$2 audit
  [ -f "$root/$root_complete_marker" ] &&
    grep -qx "VERSION_ID=\"$version\"" "$root/etc/os-release" 2>/dev/null &&
    audit=$(chroot "$root" /usr/bin/dpkg --audit 2>&1) && [ -z "$audit" ]
}

# Makes ROOT anew with debootstrap's VARIANT of RELEASE, from the mirror the machine's own apt
# uses. FINISH, when not empty, is the caller's function run on the unfinished root (its folder
# as argument) before the root is marked whole.
make_debian_root() {
  local variant=$1 release=$2 root=$3 finish=${4:-}
  command -v debootstrap >/dev/null || fail "debootstrap is missing (scripts/setup.sh installs it)"
  local mirror security partial=$root.partial
  read -r mirror security <<<"$(bash "$(dirname "${BASH_SOURCE[0]}")/apt-mirrors.sh")"
  echo "$(basename "$0"): making a $variant $release root in $root (from $mirror)"
  rm -rf --one-file-system "$root" "$partial"
  mkdir -p "$(dirname "$root")"
  debootstrap --variant="$variant" "$release" "$partial" "$mirror" >"$partial.log" 2>&1 || {
    tail -n 20 "$partial.log" >&2
    fail "debootstrap failed (its log: $partial.log)"
  }
  {
    echo "deb $mirror $release main"
    echo "deb $mirror $release-updates main"
    [ "$security" = - ] || echo "deb $security $release-security main"
  } >"$partial/etc/apt/sources.list"
  # A damaged root is made again, so dpkg need not wait for the disk after each file.
  echo force-unsafe-io >"$partial/etc/dpkg/dpkg.cfg.d/unsafe-io"
  # Package installations in the root never start services.
  printf '#!/bin/sh\nexit 101\n' >"$partial/usr/sbin/policy-rc.d"
  chmod 755 "$partial/usr/sbin/policy-rc.d"
  [ -z "$finish" ] || "$finish" "$partial"
  rm -f "$partial/etc/resolv.conf"
  touch "$partial/etc/resolv.conf"
  mv "$partial" "$root"
  rm -f "$partial.log"
  date -u +%FT%TZ >"$root/$root_complete_marker"
}
