#!/usr/bin/env bash
# Runs a Windows program under Wine in a fresh prefix of its own, which goes away afterwards.
# The exit code is the program's. Usage: scripts/wine.sh program.exe [arguments...]
#
# Run as root, the program runs as an unprivileged user (uid and gid 65534): Wine maps a file's
# read-only attribute onto its Unix mode, which root would ignore.
set -euo pipefail

wine=$(command -v wine64 || true)
[ -n "$wine" ] || wine=/usr/lib/wine/wine64
wineserver=$(command -v wineserver || true)
[ -n "$wineserver" ] || wineserver=/usr/lib/wine/wineserver

prefix=$(mktemp -d "${TMPDIR:-/tmp}/graylevel-wine.XXXXXX")
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  chmod 755 "$prefix"
  chown 65534:65534 "$prefix"
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
fi
cleanup() {
  "${as_user[@]}" env WINEPREFIX="$prefix" "$wineserver" -k 2>/dev/null || true
  rm -rf "$prefix"
}
trap cleanup EXIT

# Without Mono and Gecko, the first start does not stop to offer to install them.
status=0
"${as_user[@]}" env HOME="$prefix" WINEPREFIX="$prefix" WINEDEBUG=-all \
  WINEDLLOVERRIDES="mscoree=;mshtml=" "$wine" "$@" || status=$?
exit "$status"
