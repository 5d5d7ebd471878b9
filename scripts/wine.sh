#!/usr/bin/env bash
# Runs a Windows program under Wine in a fresh prefix of its own, which goes away afterwards.
# The exit code is the program's. Usage: scripts/wine.sh program.exe [arguments...]
#
# GRAYLEVEL_WINE names another Wine loader to run it with (scripts/test-32bit.sh: the 32-bit
# one), GRAYLEVEL_WINE_PREFIX a prefix made already, which is kept, with its server, for the next
# program.
#
# Run as root, the program runs as an unprivileged user (uid and gid 65534): Wine maps a file's
# read-only attribute onto its Unix mode, which root would ignore.
set -euo pipefail

wine=${GRAYLEVEL_WINE:-$(command -v wine64 || true)}
[ -n "$wine" ] || wine=/usr/lib/wine/wine64
wineserver=$(command -v wineserver || true)
[ -n "$wineserver" ] || wineserver=/usr/lib/wine/wineserver

as_user=()
if [ "$(id -u)" -eq 0 ]; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
fi
prefix=${GRAYLEVEL_WINE_PREFIX:-}
if [ -z "$prefix" ]; then
  prefix=$(mktemp -d "${TMPDIR:-/tmp}/graylevel-wine.XXXXXX")
  if [ "$(id -u)" -eq 0 ]; then
    chmod 755 "$prefix"
    chown 65534:65534 "$prefix"
  fi
  cleanup() {
    "${as_user[@]}" env WINEPREFIX="$prefix" "$wineserver" -k 2>/dev/null || true
    rm -rf "$prefix"
  }
  trap cleanup EXIT
fi

# Without Mono and Gecko, the first start does not stop to offer to install them.
status=0
"${as_user[@]}" env HOME="$prefix" WINEPREFIX="$prefix" WINEDEBUG=-all \
  WINEDLLOVERRIDES="mscoree=;mshtml=" "$wine" "$@" || status=$?
exit "$status"
