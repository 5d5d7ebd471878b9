#!/usr/bin/env bash
# Sets up the machine, then does what CI does, step by step. On Debian 12: builds and tests the CI
# flavour (g++ -O3) and the sanitizer build, runs the window-less tests as a 32-bit Linux program
# under qemu, checks that the tree builds warning-free with Debian's flags, runs the Windows
# build's unit and end-to-end tests under Wine, builds the 32-bit Windows program and its tests,
# checks its file and runs them under 32-bit Wine under qemu, installs, uses and removes the
# Windows Installer package under Wine, makes the Debian source package and builds it in a
# minimal Debian 12 root with its window-less tests, checks it and runs its autopkgtest in
# another such root (scripts/package-deb.sh), checks that the Windows programs and the package's
# come out the same from another folder, and fuzzes each reader briefly. Then the same checkout
# in a Debian 13 root (scripts/debian13.sh): set up there, the CI flavour with GCC 14 and every
# Linux test, the clang flavour with its clang, and the Windows program built above under its
# Wine, test by test beside the first Wine's results; and the Debian package built and tested in
# a minimal Debian 13 root as in the Debian 12 one.
#
#   bash scripts/test.sh           every step
#   bash scripts/test.sh STEP...   the named steps only (bash scripts/test.sh --list names them)
#
# On Debian 13 itself, the steps are those of the machine's own release: everything above but the
# nested root.
# The time of each step is printed at the end, also when one failed.
set -euo pipefail
cd "$(dirname "$0")/.."

release=$(. /etc/os-release && echo "${VERSION_ID:-}")

# Builds a flavour and runs all its tests.
build_and_test() {
  local flavour=$1
  bash scripts/build.sh "$flavour"
  ctest --test-dir "$(bash scripts/build.sh --folder "$flavour")" --output-on-failure -j 2 \
    --timeout 600
}

# The program as a Debian package build compiles it (dpkg-buildflags' hardening and optimisation
# flags, no build type of ours on top), but with warnings as errors, which a package build
# rightly does not make them. The tests are compiled by the other builds. CMake reads CXXFLAGS but not CPPFLAGS, so the
# preprocessor's flags (_FORTIFY_SOURCE) join the compiler's, as debhelper does.
build_hardened() {
  CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
    LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
    bash scripts/build.sh ci-hardened
}

# graylevel.exe, cross-built, used end to end under Wine. Each Wine's results are kept by its
# version, for the table that sets them side by side.
build_windows_and_test_under_wine() {
  bash scripts/build.sh windows
  test_windows_build_under_wine
}
test_windows_build_under_wine() {
  local wine version
  wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
  version=$("$wine" --version | sed 's/ .*//')
  ctest --test-dir build-windows --output-on-failure -j 2 --timeout 1800 \
    --output-junit "$PWD/build-windows/results-$version.xml"
}

# Each test of the Windows build, passed or failed (and in how long) under each Wine that ran it.
compare_wine_results() {
  /usr/bin/python3 - build-windows/results-wine-*.xml <<'PYTHON'
import sys
import xml.etree.ElementTree as tree
from pathlib import Path

results = {}
wines = []
def version(file):
    return [int(part) for part in Path(file).stem.split("-")[-1].split(".") if part.isdigit()]


for file in sorted(sys.argv[1:], key=version):
    wine = Path(file).stem.removeprefix("results-")
    wines.append(wine)
    for case in tree.parse(file).iter("testcase"):
        failed = case.get("status") not in ("run", None) or case.find("failure") is not None
        results.setdefault(case.get("name"), {})[wine] = (
            f"{'FAILED' if failed else 'passed'} {float(case.get('time', 0)):6.1f} s")
print("== the Windows build's tests under each Wine")
print(f"{'test':40}" + "".join(f"{wine:>20}" for wine in wines))
for name, by_wine in results.items():
    print(f"{name:40}" + "".join(f"{by_wine.get(wine, '-'):>20}" for wine in wines))
PYTHON
}

# The 32-bit program and its tests: its file is checked, then they run under 32-bit Wine under
# qemu's user-mode emulation (this machine's kernel runs no 32-bit code), set up privately by
# scripts/test-32bit.sh.
build_windows_i686_check_its_file_and_run_it() {
  bash scripts/build.sh windows-i686
  ctest --test-dir build-windows-i686 --output-on-failure -L pe-file
  bash scripts/test-32bit.sh
}

# The Debian 13 root is made (or checked and kept) and set up in the background once the machine
# is set up, since that waits mostly on the network and the disk while the first steps keep the
# processors busy.
root_log=$(mktemp /tmp/graylevel-debian13.XXXXXX)
root_maker=""
start_making_the_root() {
  [ -z "$root_maker" ] || return 0
  { bash scripts/debian13.sh make && in_debian13 bash scripts/setup.sh; } >"$root_log" 2>&1 &
  root_maker=$!
}
wait_for_the_root() {
  start_making_the_root
  local status=0
  wait "$root_maker" || status=$?
  cat "$root_log"
  rm -f "$root_log"
  return "$status"
}

# Runs a command in the Debian 13 root against this checkout, its builds in folders of their own
# (build-ci-debian13/, ...), never the host's.
in_debian13() {
  bash scripts/debian13.sh run "$PWD" -- env GRAYLEVEL_BUILD_SUFFIX=-debian13 "$@"
}
debian13_setup() {
  wait_for_the_root
}

# The Windows program the host built, its Wine tests run again under the root's Wine: the
# driver's, unit and form tests, end to end in both font setups and the accessibility runs. Those
# read the program through UI Automation too, with a probe that only the root's mingw-w64 can
# build (the host's headers do not declare UI Automation's client): it alone is built there.
debian13_windows_under_wine() {
  local status=0 probe_folder
  probe_folder=$(GRAYLEVEL_BUILD_SUFFIX=-debian13 bash scripts/build.sh --folder windows)
  in_debian13 sh -c "cmake --preset windows -B $probe_folder >/dev/null &&
    cmake --build $probe_folder -j 2 --target uia_probe" || status=$?
  [ "$status" -ne 0 ] ||
    in_debian13 env GRAYLEVEL_UIA_PROBE="$PWD/$probe_folder/uia_probe.exe" \
      bash scripts/test.sh windows-tests || status=$?
  compare_wine_results
  return "$status"
}

# The Debian package from its source package, built and tested in a minimal Debian 13 root as
# on Debian 12 (scripts/package-deb.sh), and checked with Debian 13's lintian too.
debian13_package() {
  bash scripts/package-deb.sh --release trixie
  in_debian13 lintian --pedantic --fail-on error,warning,info,pedantic --info \
    build-deb-trixie/graylevel_*.dsc build-deb-trixie/graylevel_*.changes
}

# The Windows Installer packages scripts/package.sh made and signed on the host, installed, used,
# upgraded, replaced and removed under the root's Wine.
debian13_installer_under_wine() {
  local version older
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-windows/CMakeCache.txt)
  older=$(sed -n 's/^GRAYLEVEL_OLDER_MSI:INTERNAL=//p' build-windows/CMakeCache.txt)
  in_debian13 python3 tests/packaging/test_installer_wine.py "build-msi/graylevel-$version-x64.msi" \
    "build-windows/$older" build-msi/x64/graylevel.exe \
    "build-msi/graylevel-$version-x86.msi" build-msi/x86/graylevel.exe
}

# name, what it does (for the table of times), the command.
steps=(
  "setup|set up this machine|bash scripts/setup.sh"
  "ci|ci (g++ -O3): build, test|build_and_test ci"
  "hardened|Debian flags: build|build_hardened"
  "asan|asan: build, test|build_and_test asan"
  "i386|linux-i386: unit tests, qemu|build_and_test linux-i386"
  "windows|windows: build, Wine tests|build_windows_and_test_under_wine"
  "windows-i686|windows-i686: file, Wine32/qemu|build_windows_i686_check_its_file_and_run_it"
  "installer|windows installer: Wine|bash scripts/package.sh windows --throw-away-certificate"
  "deb|Debian package: clean build, autopkgtest|bash scripts/package.sh"
  "reproducible|reproducible: exe, deb|bash scripts/reproducible.sh"
  "fuzz|fuzz: build, smoke|bash scripts/fuzz.sh smoke"
)
case "$release" in
  12)
    # One clang build is enough, and Debian 13's clang is the newer, stricter one: it builds there.
    steps+=(
      "debian13-setup|Debian 13: root, set up (rest)|debian13_setup"
      "debian13-ci|Debian 13: ci (g++ 14): build, test|in_debian13 bash scripts/test.sh ci"
      "debian13-clang|Debian 13: clang++ 19: build|in_debian13 bash scripts/test.sh clang"
      "debian13-deb|Debian 13: package: clean build, autopkgtest|debian13_package"
      "debian13-windows|Debian 13: Wine 10 tests|debian13_windows_under_wine"
      "debian13-installer|Debian 13: installer: Wine 10|debian13_installer_under_wine"
    )
    ;;
  *) steps+=("clang|clang++: build|bash scripts/build.sh ci-clang") ;;
esac

if [ "${1:-}" = --list ]; then
  for entry in "${steps[@]}"; do
    IFS='|' read -r name what _ <<<"$entry"
    printf '%-20s %s\n' "$name" "$what"
  done
  [ "$release" != 12 ] || printf '%-20s %s\n' clang "clang++: build (run by debian13-clang)"
  exit 0
fi

# The steps asked for, by name (all by default). "clang" is also known on Debian 12, where the
# Debian 13 root asks for it.
chosen=()
if [ $# -eq 0 ]; then
  chosen=("${steps[@]}")
else
  for name in "$@"; do
    found=""
    for entry in "${steps[@]}" "clang|clang++: build|bash scripts/build.sh ci-clang" \
      "windows-tests|windows: Wine tests of the build made|test_windows_build_under_wine"; do
      [ "${entry%%|*}" != "$name" ] || { found=$entry; break; }
    done
    [ -n "$found" ] || { echo "test.sh: no step \"$name\" (bash scripts/test.sh --list)" >&2; exit 2; }
    chosen+=("$found")
  done
fi

timings=()
print_times() {
  [ ${#timings[@]} -gt 0 ] || return 0
  echo "== times"
  printf '%s\n' "${timings[@]}"
}
trap print_times EXIT

# The machine is set up first, whichever steps were asked for: making the root needs its
# debootstrap. The root then starts in the background when any Debian 13 step will run.
# The minimal roots the Debian package is built in are made (or checked) in the background too;
# the package steps wait for them.
start_the_root_when_needed() {
  for entry in "${chosen[@]}"; do
    case "${entry%%|*}" in debian13-*) start_making_the_root ;; esac
    case "${entry%%|*}" in
      deb) start_making_a_clean_root "$(. /etc/os-release && echo "$VERSION_CODENAME")" ;;
      debian13-deb) start_making_a_clean_root trixie ;;
    esac
  done
}
start_making_a_clean_root() {
  bash scripts/clean-build.sh make "$1" >/dev/null 2>&1 &
}
if [ "${chosen[0]%%|*}" != setup ]; then
  bash scripts/setup.sh
  start_the_root_when_needed
fi

for entry in "${chosen[@]}"; do
  IFS='|' read -r name what command <<<"$entry"
  echo "== $what"
  started=$SECONDS
  status=0
  $command || status=$?
  timings+=("$(printf '%-38s %4d s%s' "$what" $((SECONDS - started)) \
    "$([ $status -eq 0 ] || echo "  FAILED ($status)")")")
  [ $status -eq 0 ] || exit "$status"
  [ "$name" != setup ] || start_the_root_when_needed
done
