#!/usr/bin/env bash
# Sets up the machine, then does what CI does: builds and tests the CI flavour (g++ -O3) and the
# sanitizer build, runs the window-less tests as a 32-bit Linux program under qemu, checks that
# the tree also builds warning-free with clang++ and with Debian's flags, runs the Windows
# build's unit and end-to-end tests under Wine, builds the 32-bit Windows
# program and its tests, checks its file and runs them under 32-bit Wine under qemu, installs, uses and removes the Windows Installer
# package under Wine, builds, checks, installs and runs the Debian package, checks that the
# Windows programs and the package's come out the same from another folder, and fuzzes each
# reader briefly.
# Each step is one line in the list at the end; the time of each is printed when all are done.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

# Builds a flavour and runs all its tests.
build_and_test() {
  local flavour=$1 dir=$2
  bash scripts/build.sh "$flavour"
  ctest --test-dir "$dir" --output-on-failure -j 2 --timeout 600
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

# graylevel.exe, cross-built, used end to end under Wine.
build_windows_and_test_under_wine() {
  bash scripts/build.sh windows
  ctest --test-dir build-windows --output-on-failure --timeout 1800
}

# The 32-bit program and its tests: its file is checked, then they run under 32-bit Wine under
# qemu's user-mode emulation (this machine's kernel runs no 32-bit code), set up privately by
# scripts/test-32bit.sh.
build_windows_i686_check_its_file_and_run_it() {
  bash scripts/build.sh windows-i686
  ctest --test-dir build-windows-i686 --output-on-failure -L pe-file
  bash scripts/test-32bit.sh
}

timings=()
step() {
  local name=$1 started=$SECONDS
  shift
  echo "== $name"
  "$@"
  timings+=("$(printf '%-28s %4d s' "$name" $((SECONDS - started)))")
}

step "ci (g++ -O3): build, test" build_and_test ci build-ci
step "clang++: build" bash scripts/build.sh ci-clang
step "Debian flags: build" build_hardened
step "asan: build, test" build_and_test asan build-asan
step "linux-i386: unit tests, qemu" build_and_test linux-i386 build-linux-i386
step "windows: build, Wine tests" build_windows_and_test_under_wine
step "windows-i686: file, Wine32/qemu" build_windows_i686_check_its_file_and_run_it
step "windows installer: Wine" bash scripts/package.sh windows --throw-away-certificate
step "Debian package: build, run" bash scripts/package.sh
step "reproducible: exe, deb" bash scripts/reproducible.sh
step "fuzz: build, smoke" bash scripts/fuzz.sh smoke

echo "== times"
printf '%s\n' "${timings[@]}"
