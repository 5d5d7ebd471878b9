#!/usr/bin/env bash
# Builds the Debian package from this work tree in a scratch folder, checks it with lintian,
# desktop-file-validate and appstreamcli, installs it, runs the installed program's end-to-end
# test and removes the package again.
#
#   scripts/package.sh [--keep-installed]      the .deb is left in build-deb/
#
# With "windows", it makes the Windows Installer packages instead, for 64 and 32 bits, checks
# that each holds its program and keeps Windows Installer's rules for a per-user package
# (tests/packaging/test_msi_tables.py), and under Wine installs, uses, upgrades and removes the
# 64-bit one and replaces it with the 32-bit one (tests/packaging/test_installer_wine.py):
#
#   scripts/package.sh windows [--throw-away-certificate]    the .msi files are left in build-msi/
#
# Given a publisher's certificate, it signs both programs and both packages with Authenticode
# (osslsigncode), checks the signatures and that signing changed nothing else:
#   GRAYLEVEL_SIGNING_CERT and GRAYLEVEL_SIGNING_KEY   the certificate (with its chain) and key,
#                                                      PEM files
#   or GRAYLEVEL_SIGNING_PKCS12                        both in one PKCS#12 file, its password
#                                                      (if any) in GRAYLEVEL_SIGNING_PASSWORD_FILE
#   GRAYLEVEL_SIGNING_TIMESTAMP_URL (optional)         a time-stamping service, so that the
#                                                      signatures outlive the certificate
#   GRAYLEVEL_SIGNING_CA (optional)                    the CA file the signatures are verified
#                                                      against; the system's by default
# --throw-away-certificate makes a CA and a certificate of its own for this run (what the test
# command does), to prove the signing without a publisher's key.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD

# identity <build folder> <fact>: a fact of the program's identity (resources/Program.cmake).
identity() {
  /usr/bin/python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))[sys.argv[2]])' \
    "$1/program-identity.json" "$2"
}

# sign <in> <out>: Authenticode, SHA-256, with the publisher's certificate, naming the program
# and its home as the identity of build folder $build gives them.
sign() {
  local with=()
  if [ -n "${GRAYLEVEL_SIGNING_PKCS12:-}" ]; then
    with=(-pkcs12 "$GRAYLEVEL_SIGNING_PKCS12")
    [ -z "${GRAYLEVEL_SIGNING_PASSWORD_FILE:-}" ] ||
      with+=(-readpass "$GRAYLEVEL_SIGNING_PASSWORD_FILE")
  else
    with=(-certs "$GRAYLEVEL_SIGNING_CERT" -key "$GRAYLEVEL_SIGNING_KEY")
  fi
  [ -z "${GRAYLEVEL_SIGNING_TIMESTAMP_URL:-}" ] || with+=(-ts "$GRAYLEVEL_SIGNING_TIMESTAMP_URL")
  osslsigncode sign "${with[@]}" -h sha256 -n "$(identity "$build" name)" \
    -i "$(identity "$build" homepage_url)" -in "$1" -out "$2" >/dev/null
}

# check_signed <signed> <as built>: the signature verifies, and the rest is the file as built.
check_signed() {
  local against=()
  [ -z "${GRAYLEVEL_SIGNING_CA:-}" ] || against=(-CAfile "$GRAYLEVEL_SIGNING_CA")
  osslsigncode verify "${against[@]}" -in "$1" >"$scratch/verify.log" 2>&1 ||
    { cat "$scratch/verify.log" >&2; echo "$1: the signature does not verify" >&2; exit 1; }
  /usr/bin/python3 tests/packaging/signed_as_built.py "$1" "$2"
}

# A CA and a code-signing certificate it issued, made for this run only and gone with it.
make_throw_away_certificate() {
  local folder=$scratch/certificate
  mkdir "$folder"
  openssl req -x509 -newkey rsa:3072 -nodes -days 1 -subj "/CN=graylevel throw-away CA" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign" \
    -keyout "$folder/ca.key" -out "$folder/ca.pem" 2>/dev/null
  openssl req -newkey rsa:3072 -nodes -subj "/CN=graylevel throw-away publisher" \
    -keyout "$folder/signing.key" -out "$folder/signing.csr" 2>/dev/null
  printf '%s\n' "basicConstraints=CA:FALSE" "keyUsage=critical,digitalSignature" \
    "extendedKeyUsage=codeSigning" >"$folder/signing.ext"
  openssl x509 -req -days 1 -in "$folder/signing.csr" -CA "$folder/ca.pem" -CAkey "$folder/ca.key" \
    -CAcreateserial -extfile "$folder/signing.ext" -out "$folder/signing.pem" 2>/dev/null
  export GRAYLEVEL_SIGNING_CERT=$folder/signing.pem GRAYLEVEL_SIGNING_KEY=$folder/signing.key \
    GRAYLEVEL_SIGNING_CA=$folder/ca.pem
  unset GRAYLEVEL_SIGNING_PKCS12 GRAYLEVEL_SIGNING_TIMESTAMP_URL
}

if [ "${1:-}" = windows ]; then
  bash scripts/setup.sh
  rm -rf build-msi && mkdir build-msi
  scratch=$(mktemp -d /tmp/graylevel-msi.XXXXXX)
  trap 'rm -rf "$scratch"' EXIT
  [ "${2:-}" != --throw-away-certificate ] || make_throw_away_certificate
  signing=false
  [ -z "${GRAYLEVEL_SIGNING_PKCS12:-}${GRAYLEVEL_SIGNING_CERT:-}" ] || signing=true
  for build in "windows x64" "windows-i686 x86"; do
    read -r preset arch <<<"$build"
    echo "== package ($arch): build$($signing && echo ", sign")"
    # The package holds the signed program when there is one, this build's otherwise.
    build=build-$preset
    program=$source_dir/$build/graylevel.exe
    cmake --preset "$preset" -DGRAYLEVEL_MSI_PROGRAM= >/dev/null
    if $signing; then
      cmake --build --preset "$preset" --target graylevel >/dev/null
      mkdir "build-msi/$arch"
      sign "$program" "build-msi/$arch/graylevel.exe"
      check_signed "build-msi/$arch/graylevel.exe" "$program"
      program=$source_dir/build-msi/$arch/graylevel.exe
      cmake --preset "$preset" -DGRAYLEVEL_MSI_PROGRAM="$program" >/dev/null
    fi
    cmake --build --preset "$preset" --target graylevel_msi graylevel_msi_older \
      graylevel_wine_helper >/dev/null
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "build-$preset/CMakeCache.txt")
    msi="build-$preset/graylevel-$version-$arch.msi"
    # The package is for its own architecture and carries the program of this build.
    template=$(msiinfo suminfo "$msi" | sed -n 's/^Template: //p')
    expected_template=$([ "$arch" = x64 ] && echo "x64;1033" || echo "Intel;1033")
    [ "$template" = "$expected_template" ] ||
      { echo "$msi: platform $template, expected $expected_template" >&2; exit 1; }
    # msiextract writes the package's icon into the folder it runs in.
    (cd "$scratch" && msiextract --directory "$arch" "$source_dir/$msi" >/dev/null)
    cmp "$(find "$scratch/$arch" -name graylevel.exe)" "$program"
    echo "== package ($arch): Windows Installer's rules, the program's identity"
    (cd tests/packaging && /usr/bin/python3 test_msi_tables.py "$source_dir/$msi" \
      "$source_dir/build-$preset/program-identity.json" 2>"$scratch/tables.log") ||
      { cat "$scratch/tables.log" >&2; exit 1; }
    if $signing; then
      sign "$msi" "build-msi/$(basename "$msi")"
      check_signed "build-msi/$(basename "$msi")" "$msi"
    else
      cp "$msi" build-msi/
    fi
  done
  # The packages as they are published, signed or not, the program as this build made it.
  echo "== package (x64, x86): install, use, upgrade, replace, remove under Wine"
  python3 tests/packaging/test_installer_wine.py "build-msi/graylevel-$version-x64.msi" \
    build-windows/graylevel-0.0.1-x64.msi "$(find "$scratch/x64" -name graylevel.exe)" \
    "build-msi/graylevel-$version-x86.msi" "$(find "$scratch/x86" -name graylevel.exe)"
  exit 0
fi
keep_installed=false
[ "${1:-}" = --keep-installed ] && keep_installed=true

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
scratch=$(mktemp -d /tmp/graylevel-package.XXXXXX)
installed=false
cleanup() {
  if $installed && ! $keep_installed; then
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get remove -y -qq graylevel >/dev/null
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
rm -rf build-deb && mkdir build-deb
cp "$scratch"/*.deb "$scratch"/*.changes "$scratch"/*.buildinfo build-deb/
deb=$(ls build-deb/graylevel_*.deb)

echo "== package: check"
lintian --fail-on error,warning --info build-deb/*.changes
dpkg-deb --extract "$deb" "$scratch/root"
desktop-file-validate "$scratch"/root/usr/share/applications/*.desktop
appstreamcli validate --no-net --pedantic "$scratch"/root/usr/share/metainfo/*.metainfo.xml
python3 tests/packaging/test_appstream_compose.py --tree "$scratch/root"

echo "== package: install and run"
installed=true
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq "$source_dir/$deb" >/dev/null
python3 tests/packaging/test_installed_package.py /usr/bin/graylevel
