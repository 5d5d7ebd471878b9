#!/usr/bin/env bash
# qemu's user-mode emulator of i386, for everything the project runs as 32-bit code, since these
# machines run none themselves: the 32-bit Linux build's tools and tests (preset linux-i386) and
# the 32-bit Wine of scripts/test-32bit.sh. Prints the emulator's path, build-qemu/qemu-i386.
#
# It is qemu 10, under which the 32-bit Wine runs: bookworm-backports' on Debian 12, the release's
# own on Debian 13, whose qemu-user package holds static emulators. The package is fetched through
# the project's private APT (scripts/private-apt.sh) and only its qemu-i386 is taken out of it.
# Nothing is installed and nothing is registered with the system (no binfmt handler), so a
# developer's programs do not notice it. Safe to run again: an unpacked emulator is kept.
set -euo pipefail
cd "$(dirname "$0")/.."

folder=$PWD/build-qemu
emulator=$folder/qemu-i386
if [ ! -x "$emulator" ]; then
  source scripts/private-apt.sh
  case $debian_codename in
    bookworm)
      sources=("$(debian_source debian bookworm)" "$(debian_source debian bookworm-backports)")
      package=qemu-user/bookworm-backports
      ;;
    *)
      sources=("$(debian_source debian "$debian_codename")")
      package=qemu-user
      ;;
  esac
  mkdir -p "$folder"
  private_apt "$folder/apt" amd64 "${sources[@]}"
  # APT's progress goes to the error stream: the output is the emulator's path alone.
  APT_CONFIG=$folder/apt/apt.conf apt-get -q update >&2
  download=$(mktemp -d "$folder/download.XXXXXX")
  (cd "$download" && APT_CONFIG=$folder/apt/apt.conf apt-get -q download "$package") >&2
  # Of every emulator in the package, the one for i386; put in place whole, so that a build
  # started meanwhile never runs half a file.
  dpkg-deb --fsys-tarfile "$download"/*.deb | tar -x -C "$download" ./usr/bin/qemu-i386
  mv "$download/usr/bin/qemu-i386" "$emulator"
  rm -rf "$download"
fi
echo "$emulator"
