#!/usr/bin/env bash
# The packages of the program:
#
#   scripts/package.sh [--keep-installed]
#       the Debian package (scripts/package-deb.sh)
#   scripts/package.sh windows [--throw-away-certificate]
#       the Windows Installer packages and portable zips, signed (scripts/package-windows.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = windows ]; then
  shift
  exec bash scripts/package-windows.sh "$@"
fi
exec bash scripts/package-deb.sh "$@"
