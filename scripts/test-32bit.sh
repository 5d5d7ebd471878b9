#!/usr/bin/env bash
# The 32-bit Windows program (preset windows-i686) run for real, as every test run does, under
# Debian's 32-bit Wine, which runs under qemu's user-mode emulation of i386, since this machine
# runs no 32-bit code itself. It runs the unit tests, the Win32 driver tests and the program end
# to end on Xvfb (start, Space, the exact file, Alt+F4, exit code 0), and prints each part's
# result and time.
#
# Nothing is installed or registered on the machine. Debian's i386 packages of wine32 are fetched
# once through the project's private APT (scripts/private-apt.sh: its own architecture, sources,
# lists, cache and status file) into build-32bit/ and unpacked there with dpkg -x, and qemu's
# emulator is the one scripts/emulator.sh unpacks into build-qemu/ for every 32-bit run; a run
# after that fetches nothing. qemu is registered as the binfmt_misc handler of i386 programs only
# inside a user namespace of the run's own (scripts/in_user_namespace.py), where Wine's 32-bit
# loader and everything it starts run under it; the host's wineserver serves them, kept up for the
# whole run, and the prefix is made once per run. Run it as root (CI is), or it asks sudo.
set -euo pipefail
cd "$(dirname "$0")/.."
source=$PWD
cache=$source/build-32bit
root=$cache/root-i386
build=$source/build-windows-i686
wineserver=/usr/lib/wine/wineserver

if [ "$(id -u)" -ne 0 ]; then
  exec sudo bash "$0" "$@"
fi

source scripts/private-apt.sh

# wine32 of exactly the host's Wine version, whose wineserver speaks the same protocol, with every
# library it needs, unpacked into $root; with Wine's own fonts, as the host's Wine has them, and
# the X extensions' libraries that its X driver loads when there (the host's Wine has those too).
fetch_wine32() {
  local version apt=$cache/apt-i386 packages
  version=$(dpkg-query -W -f '${Version}' libwine)
  packages=("wine32=$version" "libwine=$version" fonts-wine libxcomposite1 libxcursor1 libxfixes3
    libxi6 libxinerama1 libxrandr2 libxrender1 libxxf86vm1)
  # What was unpacked, and how (a root unpacked before the merged-/usr links is unpacked again).
  local mark="${packages[*]} merged-usr"
  [ "$(cat "$root/.unpacked" 2>/dev/null)" != "$mark" ] || return 0
  private_apt "$apt" i386 "$(debian_source debian "$debian_codename")" \
    "$(debian_source debian "$debian_codename-updates")" \
    "$(debian_source debian-security "$debian_codename-security")"
  APT_CONFIG=$apt/apt.conf apt-get -q update
  rm -f "$apt"/cache/archives/*.deb
  APT_CONFIG=$apt/apt.conf apt-get -q -y install --download-only "${packages[@]}"
  rm -rf "$root"
  mkdir -p "$root"
  for package in "$apt"/cache/archives/*.deb; do
    dpkg -x "$package" "$root"
  done
  # Debian 13's packages put the loader and the libraries under /usr only, where a system's
  # merged /usr has /lib point: without those links qemu would take the machine's own
  # /lib/ld-linux.so.2 (the 32-bit multilib loader), which looks in /lib32 and finds none of
  # the root's libraries.
  local folder
  for folder in bin sbin lib; do
    [ -e "$root/$folder" ] || ln -s "usr/$folder" "$root/$folder"
  done
  # The loader finds the libraries through the root's own cache, as on an i386 system.
  ldconfig -r "$root"
  # What libwine's maintainer script does on an install: Wine's 32-bit zlib among its own DLLs,
  # marked as one of them, or its loader does not take it from there.
  local zlib=$root/usr/i686-w64-mingw32/lib/zlib1.dll
  {
    head -c 64 "$zlib"
    printf 'Wine builtin DLL'
    head -c 16 /dev/zero
    tail -c +97 "$zlib"
  } >"$root/usr/lib/i386-linux-gnu/wine/i386-windows/zlib1.dll"
  echo "$mark" >"$root/.unpacked"
  rm -f "$apt"/cache/archives/*.deb
}

results=()
failed=0
# Runs one part, keeping its result and time for the summary.
part() {
  local name=$1 started=$SECONDS status=0
  shift
  echo "== $name"
  "$@" || status=$?
  [ "$status" -eq 0 ] || failed=1
  results+=("$(printf '%-34s %-8s %5d s' "$name" \
    "$([ "$status" -eq 0 ] && echo passed || echo "FAILED($status)")" $((SECONDS - started)))")
}

summary() {
  echo "== 32-bit Windows program under Wine under qemu $("$qemu" --version | head -1)"
  printf '%s\n' "${results[@]}"
  return "$failed"
}

# --- Inside the run's own user namespace --------------------------------------------------------
if [ "${1:-}" = --in-namespace ]; then
  qemu=$2
  # binfmt_misc of this namespace alone: qemu runs every i386 program started here. Flag F opens
  # the emulator now, so that it runs in any mount namespace and whatever the program's root.
  mkdir -p "$cache/binfmt_misc"
  if ! mount -t binfmt_misc binfmt_misc "$cache/binfmt_misc"; then
    echo "this kernel gives a user namespace no binfmt_misc of its own (Linux 6.7 does)" >&2
    exit 1
  fi
  magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
  mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
  echo ":graylevel-i386:M::$magic:$mask:$qemu:F" >"$cache/binfmt_misc/register"
  # The emulated programs find their interpreter and libraries in the root first.
  export QEMU_LD_PREFIX=$root
  # Wine's 32-bit loader, made to keep to a 32-bit prefix: left to choose, it would make a 64-bit
  # one and hand it to the host's wine64, which the emulated programs see through the root.
  export GRAYLEVEL_WINE=$cache/wine32
  printf '#!/bin/sh\nWINEARCH=win32 exec %s "$@"\n' "$root/usr/lib/wine/wine" >"$GRAYLEVEL_WINE"
  chmod 755 "$GRAYLEVEL_WINE"

  # Wine runs as the unprivileged user, as scripts/wine.sh and the tests have it.
  work=$(mktemp -d /tmp/graylevel-32bit.XXXXXX)
  chmod 755 "$work"
  chown 65534:65534 "$work"
  export GRAYLEVEL_WINE_PREFIX=$work/prefix
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
  in_prefix=("${as_user[@]}" env HOME="$work" WINEPREFIX="$GRAYLEVEL_WINE_PREFIX" WINEARCH=win32
    WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=")
  end_wine() {
    "${in_prefix[@]}" "$wineserver" -k 2>/dev/null || true
    rm -rf "$work"
  }
  trap end_wine EXIT

  make_prefix() {
    "${as_user[@]}" mkdir "$GRAYLEVEL_WINE_PREFIX"
    # One server for the whole run, so that Wine's services start once; a new prefix is of the
    # server's WINEARCH.
    "${in_prefix[@]}" "$wineserver" -p
    "${in_prefix[@]}" "$GRAYLEVEL_WINE" wineboot --init
  }
  part "prefix (win32), services up" make_prefix
  part "unit tests" ctest --test-dir "$build" -L unit --output-on-failure --timeout 3000
  part "Win32 driver tests" ctest --test-dir "$build" -L gui --output-on-failure --timeout 3000
  part "end to end: Space, file, Alt+F4" python3 tests/windows/test_graylevel_wine.py \
    --fonts machine --main-path --helper "$build/graylevel_wine_helper.exe" "$build/graylevel.exe"
  summary
  exit
fi

# --- On the host ---------------------------------------------------------------------------------
started=$SECONDS
mkdir -p "$cache"
fetch_wine32
qemu=$(bash scripts/emulator.sh)
echo "fetched and unpacked (cached in build-32bit/ and build-qemu/): $((SECONDS - started)) s"
bash scripts/build.sh windows-i686
# Emulated Wine is heavy: the machine's other work goes first.
exec nice -n 10 python3 scripts/in_user_namespace.py bash "$0" --in-namespace "$qemu"
