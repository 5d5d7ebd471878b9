#!/usr/bin/env bash
# Installs the packages the project builds, runs and tests with, on Debian 12 ("bookworm") or
# Debian 13 ("trixie"). Safe to run again.
set -euo pipefail

# Where the two releases name a package differently: the sanitizer and fuzzer runtime goes with the
# release's clang (14 on Debian 12, 19 on Debian 13).
release=$(. /etc/os-release && echo "${ID:-}:${VERSION_ID:-}")
case "$release" in
  debian:12) clang_runtime=libclang-rt-14-dev ;;
  debian:13) clang_runtime=libclang-rt-19-dev ;;
  *)
    echo "scripts/setup.sh knows Debian 12 (bookworm) and Debian 13 (trixie); this machine is" \
      "\"$(. /etc/os-release && echo "${PRETTY_NAME:-unknown}")\"." >&2
    echo "Install the packages listed in scripts/setup.sh by their names on this system instead." >&2
    exit 2
    ;;
esac

packages=(
  build-essential cmake ninja-build pkg-config git
  googletest libgtest-dev libbenchmark-dev
  qt6-base-dev libgl-dev
  clang "$clang_runtime" clang-format
  xvfb xauth xdotool openbox x11-utils x11-apps imagemagick
  qt6-wayland weston
  hyperfine util-linux fonts-dejavu-core python3 zlib1g-dev
  at-spi2-core python3-pyatspi dbus-x11
  dpkg-dev debhelper fakeroot lintian desktop-file-utils appstream man-db
  # Reads the licence texts in LICENSE and debian/copyright as Debian's tools do.
  licensecheck
  g++-mingw-w64-x86-64 g++-mingw-w64-i686 wine64 python3-pefile msitools wixl
  # The 32-bit Linux build of the layer and its tests (qemu itself is unpacked privately by
  # scripts/emulator.sh, never installed).
  g++-multilib lib32z1-dev
  # Authenticode signing of the Windows program and packages, and the test's throw-away certificate.
  osslsigncode openssl
  # Wine's own fonts, as the usual installation of Wine brings them, and the faces the end-to-end
  # tests (on Linux and under Wine) put in place of the form's to prove its scaled layout.
  fonts-wine fonts-urw-base35
  # The catalogue generator software centres' data comes from (appstreamcli compose).
  appstream-compose
  # The Debian 13 root the test command also builds and tests in (scripts/debian13.sh).
  debootstrap
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
"${as_root[@]}" apt-get -o DPkg::Lock::Timeout=900 update -qq
# Through env: sudo starts apt-get with a clean environment, which would drop the setting.
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends \
  "${missing[@]}" >/dev/null
