#!/usr/bin/env bash
# Makes qemu's user-mode emulator of i386 available to the project without installing it: Debian's
# qemu-user-static package is downloaded and unpacked into build-qemu/, and nothing is registered
# with the system (no binfmt handler), so a developer's programs do not notice it. The 32-bit
# Linux build (preset linux-i386) runs its test programs through it. Prints the emulator's path.
# Safe to run again: an unpacked emulator is kept.
set -euo pipefail
cd "$(dirname "$0")/.."

folder=$PWD/build-qemu
emulator=$folder/root/usr/bin/qemu-i386-static
if [ ! -x "$emulator" ]; then
  rm -rf "$folder"
  mkdir -p "$folder/download"
  # apt-get download writes to the current folder; as root it hands the file to the _apt user,
  # which must be able to write there.
  chmod 777 "$folder/download"
  # Package lists older than the archive name a version it no longer holds: refreshed, once.
  if ! (cd "$folder/download" && apt-get download -qq qemu-user-static); then
    as_root=()
    [ "$(id -u)" -eq 0 ] || as_root=(sudo)
    "${as_root[@]}" apt-get -o DPkg::Lock::Timeout=900 update -qq
    (cd "$folder/download" && apt-get download -qq qemu-user-static)
  fi
  dpkg -x "$folder"/download/qemu-user-static_*.deb "$folder/root.partial"
  mv "$folder/root.partial" "$folder/root"
  rm -rf "$folder/download"
fi
echo "$emulator"
