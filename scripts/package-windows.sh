#!/usr/bin/env bash
# Makes the Windows Installer packages, for 64 and 32 bits, checks that each holds its program and
# keeps Windows Installer's rules for a per-user package (tests/packaging/test_msi_tables.py), and
# under Wine installs, uses, upgrades and removes the 64-bit one and replaces it with the 32-bit
# one (tests/packaging/test_installer_wine.py):
#
#   scripts/package-windows.sh [--throw-away-certificate]    the .msi files are left in build-msi/
#
# Beside each package it leaves the portable zip of the same program
# (graylevel-<version>-<arch>.zip: the program, its licence, the photograph's notice, a
# read-me), and runs the 64-bit one under Wine from its unpacked folder.
#
# Given a publisher's certificate, it signs both programs and both packages with Authenticode
# (osslsigncode), checks the signatures and that signing changed nothing else:
#   GRAYLEVEL_SIGNING_CERT and GRAYLEVEL_SIGNING_KEY   the certificate (with its chain) and key,
#                                                      PEM files
#   or GRAYLEVEL_SIGNING_PKCS12                        both in one PKCS#12 file, its password
#                                                      (if any) in GRAYLEVEL_SIGNING_PASSWORD_FILE
#   GRAYLEVEL_SIGNING_TIMESTAMP_URL                    an RFC 3161 time-stamping service, so that
#                                                      the signatures outlive the certificate;
#                                                      each timestamp is then verified too
#   GRAYLEVEL_SIGNING_CA (optional)                    the CA file the signatures are verified
#                                                      against; the system's by default
#   GRAYLEVEL_SIGNING_TSA_CA (optional)                the same for the timestamps
# A build configured with -DGRAYLEVEL_RELEASE=ON is refused unless every file it publishes is
# signed and timestamped.
# --throw-away-certificate makes a CA, a certificate and a time-stamping authority on the
# loopback of its own for this run (what the test command does), to prove the signing and its
# timestamps without a publisher's key.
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

# check_signed <signed> <as built>: the signature verifies, and so does its timestamp when there
# is a time-stamping service; the rest is the file as built.
check_signed() {
  local timestamped=()
  [ -z "${GRAYLEVEL_SIGNING_TIMESTAMP_URL:-}" ] || timestamped=(--timestamped)
  check_signatures "${timestamped[@]}" "$1"
  /usr/bin/python3 tests/packaging/signed_as_built.py "$1" "$2"
}

# check_signatures [--timestamped] <file>...: each signed, and timestamped if asked, against the
# CA files given.
check_signatures() {
  local against=()
  [ -z "${GRAYLEVEL_SIGNING_CA:-}" ] || against+=(--ca "$GRAYLEVEL_SIGNING_CA")
  [ -z "${GRAYLEVEL_SIGNING_TSA_CA:-}" ] || against+=(--tsa-ca "$GRAYLEVEL_SIGNING_TSA_CA")
  /usr/bin/python3 packaging/windows/published_signature.py "${against[@]}" "$@"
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
    GRAYLEVEL_SIGNING_CA=$folder/ca.pem GRAYLEVEL_SIGNING_TSA_CA=$folder/ca.pem
  unset GRAYLEVEL_SIGNING_PKCS12
  # Its time-stamping authority, on the loopback, issued by the same CA.
  /usr/bin/python3 tests/packaging/throw_away_timestamp_authority.py "$folder/timestamps" \
    "$folder/ca.pem" "$folder/ca.key" >"$folder/timestamps.url" 2>"$folder/timestamps.log" &
  timestamp_authority=$!
  local waited=0
  until [ -s "$folder/timestamps.url" ]; do
    kill -0 "$timestamp_authority" 2>/dev/null && [ $waited -lt 600 ] ||
      { cat "$folder/timestamps.log" >&2
        echo "the time-stamping authority did not start within 60 s" >&2
        exit 1; }
    sleep 0.1
    waited=$((waited + 1))
  done
  export GRAYLEVEL_SIGNING_TIMESTAMP_URL=$(cat "$folder/timestamps.url")
}

bash scripts/setup.sh
rm -rf build-msi && mkdir build-msi
scratch=$(mktemp -d /tmp/graylevel-msi.XXXXXX)
timestamp_authority=
trap '[ -z "$timestamp_authority" ] || kill "$timestamp_authority" 2>/dev/null; rm -rf "$scratch"' EXIT
[ "${1:-}" != --throw-away-certificate ] || make_throw_away_certificate
signing=false release=false
[ -z "${GRAYLEVEL_SIGNING_PKCS12:-}${GRAYLEVEL_SIGNING_CERT:-}" ] || signing=true
for build in "windows x64" "windows-i686 x86"; do
  read -r preset arch <<<"$build"
  echo "== package ($arch): build$($signing && echo ", sign")"
  # The package holds the signed program when there is one, this build's otherwise.
  build=build-$preset
  program=$source_dir/$build/graylevel.exe
  cmake --preset "$preset" -DGRAYLEVEL_MSI_PROGRAM= >/dev/null
  # A release is signed and timestamped: a signature without a timestamp stops counting when the
  # certificate expires.
  if [ "$(sed -n 's/^GRAYLEVEL_RELEASE:BOOL=//p' "$build/CMakeCache.txt")" = ON ]; then
    release=true
    $signing && [ -n "${GRAYLEVEL_SIGNING_TIMESTAMP_URL:-}" ] ||
      { echo "$build is a release (GRAYLEVEL_RELEASE=ON): give the publisher's certificate" \
          "and GRAYLEVEL_SIGNING_TIMESTAMP_URL, it is not published unsigned or untimestamped" >&2
        exit 1; }
  fi
  if $signing; then
    cmake --build --preset "$preset" --target graylevel >/dev/null
    mkdir "build-msi/$arch"
    sign "$program" "build-msi/$arch/graylevel.exe"
    check_signed "build-msi/$arch/graylevel.exe" "$program"
    program=$source_dir/build-msi/$arch/graylevel.exe
    cmake --preset "$preset" -DGRAYLEVEL_MSI_PROGRAM="$program" >/dev/null
  fi
  cmake --build --preset "$preset" --target graylevel_msi graylevel_msi_older graylevel_zip \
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
  # The portable zip holds the same program as the package.
  cp "build-$preset/graylevel-$version-$arch.zip" build-msi/
done
published=(build-msi/*/graylevel.exe build-msi/*.msi)
if $release; then
  check_signatures --timestamped "${published[@]}" ||
    { rm -rf build-msi
      echo "release refused: every file published is signed and timestamped" >&2
      exit 1; }
fi
if [ "${1:-}" = --throw-away-certificate ]; then
  echo "== package (x64, x86): signatures and their timestamps"
  /usr/bin/python3 tests/packaging/test_published_signature.py build-windows/graylevel.exe \
    "${published[@]}" 2>"$scratch/signatures.log" ||
    { cat "$scratch/signatures.log" >&2; exit 1; }
fi
# The packages as they are published, signed or not, the program as this build made it.
echo "== package (x64, x86): install, use, upgrade, replace, remove under Wine"
older=$(sed -n 's/^GRAYLEVEL_OLDER_MSI:INTERNAL=//p' build-windows/CMakeCache.txt)
python3 tests/packaging/test_installer_wine.py "build-msi/graylevel-$version-x64.msi" \
  "build-windows/$older" "$(find "$scratch/x64" -name graylevel.exe)" \
  "build-msi/graylevel-$version-x86.msi" "$(find "$scratch/x86" -name graylevel.exe)"
echo "== package (x64): the portable zip, unpacked and run under Wine"
python3 tests/packaging/test_portable_zip_wine.py "build-msi/graylevel-$version-x64.zip" \
  "$(find "$scratch/x64" -name graylevel.exe)" build-windows/graylevel_wine_helper.exe
