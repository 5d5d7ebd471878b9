#!/usr/bin/env bash
# The Debian package built as Debian's build daemons build it: from the source package alone, in
# a minimal root of the release that holds build-essential and nothing else, into which apt
# installs the package's declared Build-Depends; then its autopkgtest run against the built
# package in another such root.
#
#   bash scripts/clean-build.sh make RELEASE               makes the root, or checks and keeps it
#   bash scripts/clean-build.sh build RELEASE DSC OUTPUT   builds the source package DSC into the
#                                                          folder OUTPUT (its log: OUTPUT/build.log)
#   bash scripts/clean-build.sh autopkgtest RELEASE DSC DEB...
#                                                          runs DSC's debian/tests against DEB...
#
# RELEASE is bookworm or trixie. Each root (/var/lib/graylevel/build-RELEASE, or under
# GRAYLEVEL_CLEAN_ROOTS) is debootstrap's buildd variant, kept outside any checkout and reused
# while it is whole, as scripts/debian13.sh keeps its root: a marker is written as the last act of
# a successful build of it, and its own dpkg must find nothing amiss. The packages come from the
# mirror the machine's own apt uses. A build or a test never changes the root: it runs on an
# overlay of it that goes with its mount namespace, so that every build starts from the same
# minimal root. The build runs as an unprivileged user of the root, with no network once its
# Build-Depends are in. Needs root rights: asks sudo for them when not run as root.
set -euo pipefail

if [ "$(id -u)" -ne 0 ]; then
  exec sudo --preserve-env=GRAYLEVEL_CLEAN_ROOTS,GRAYLEVEL_BUILD_FOLDER bash "$0" "$@"
fi

roots=${GRAYLEVEL_CLEAN_ROOTS:-/var/lib/graylevel}
scripts=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=scripts/debian-root.sh
source "$scripts/debian-root.sh"

fail() {
  echo "clean-build.sh: $*" >&2
  exit 2
}

release=${2:-}
case "$release" in
  bookworm) version=12 ;;
  trixie) version=13 ;;
  *) fail "usage: $0 make|build|autopkgtest RELEASE ... (RELEASE: bookworm or trixie)" ;;
esac
root=$roots/build-$release

healthy() {
  debian_root_is_whole "$root" "$version"
}

# What a build daemon's root holds besides the buildd variant.
like_a_build_daemon() {
  # Only what a package declares comes in: no recommended packages, as on the build daemons.
  printf 'APT::Install-Recommends "false";\n' >"$1/etc/apt/apt.conf.d/90no-recommends"
  chroot "$1" useradd --create-home --uid 2000 builder
}

make_root() {
  if healthy; then
    return 0
  fi
  # The buildd variant: the essential packages and build-essential, as a build daemon's root.
  make_debian_root buildd "$release" "$root" like_a_build_daemon
  healthy || fail "the new root in $root does not run its own programs"
}

# Runs the shell script $1 inside an overlay of the root, with the folders after it bound at
# /work/1, /work/2, ... (in that order); the overlay is gone when it ends.
in_overlay() {
  local script=$1
  shift
  healthy || fail "no whole $release build root in $root: make it with: bash $0 make $release"
  local scratch
  scratch=$(mktemp -d /var/tmp/graylevel-clean-build.XXXXXX)
  # shellcheck disable=SC2064 # the folder is known now
  trap "rm -rf --one-file-system '$scratch'" RETURN
  mkdir "$scratch"/{upper,work,merged}
  mkdir -p "$roots/apt-cache-$release/partial"
  GRAYLEVEL_APT_CACHE=$roots/apt-cache-$release GRAYLEVEL_ROOT=$root GRAYLEVEL_SCRATCH=$scratch GRAYLEVEL_SCRIPT=$script \
    unshare --mount --propagation private --pid --fork --kill-child -- bash -c '
    set -euo pipefail
    m=$GRAYLEVEL_SCRATCH/merged
    mount -t overlay overlay \
      -o "lowerdir=$GRAYLEVEL_ROOT,upperdir=$GRAYLEVEL_SCRATCH/upper,workdir=$GRAYLEVEL_SCRATCH/work" "$m"
    mount -t proc proc "$m/proc"
    mount --rbind /dev "$m/dev"
    mount -t tmpfs -o mode=1777 tmpfs "$m/tmp"
    mount --bind /etc/resolv.conf "$m/etc/resolv.conf"
    # The packages fetched are kept between runs, so that a run fetches only what is new.
    mount --bind "$GRAYLEVEL_APT_CACHE" "$m/var/cache/apt/archives"
    number=1
    for folder in "$@"; do
      mkdir -p "$m/work/$number"
      mount --bind "$folder" "$m/work/$number"
      number=$((number + 1))
    done
    exec chroot "$m" /usr/bin/env -i HOME=/root LANG=C.UTF-8 \
      PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
      /bin/bash -euo pipefail -c "$GRAYLEVEL_SCRIPT"
  ' bash "$@"
}

build() {
  local dsc=$1 output=$2
  [ -f "$dsc" ] || fail "no source package $dsc"
  mkdir -p "$output"
  output=$(cd "$output" && pwd -P)
  local sources
  sources=$(cd "$(dirname "$dsc")" && pwd -P)
  # Where the source is unpacked: GRAYLEVEL_BUILD_FOLDER (under /build) names another place, for
  # a second build that shows the package does not depend on it.
  local folder=${GRAYLEVEL_BUILD_FOLDER:-/build/source} parent
  case "$folder" in /build/?*) ;; *) fail "GRAYLEVEL_BUILD_FOLDER must lie under /build" ;; esac
  parent=$(dirname "$folder")
  # The build daemons' way: the Build-Depends of the .dsc and nothing else, then the build as an
  # unprivileged user, parallel as the machine allows, its tests included unless
  # DEB_BUILD_OPTIONS says nocheck.
  local script
  script='
    apt-get -q update >/dev/null
    DEBIAN_FRONTEND=noninteractive apt-get -q -y build-dep "/work/1/'"$(basename "$dsc")"'" >/dev/null
    mkdir -p "'"$parent"'" && chown -R builder: /build
    cd "'"$parent"'"
    su builder -c "dpkg-source -x /work/1/'"$(basename "$dsc")"' '"$(basename "$folder")"' >/dev/null"
    cd "'"$(basename "$folder")"'"
    unshare --net -- su builder -c "env DEB_BUILD_OPTIONS=\"parallel='"$(nproc)"' '"${DEB_BUILD_OPTIONS:-}"'\" \
      dpkg-buildpackage -us -uc -b"
    cp "'"$parent"'"/*.deb "'"$parent"'"/*.changes "'"$parent"'"/*.buildinfo /work/2/
  '
  echo "clean-build.sh: building $(basename "$dsc") in a minimal $release root"
  in_overlay "$script" "$sources" "$output" >"$output/build.log" 2>&1 || {
    tail -n 60 "$output/build.log" >&2
    fail "the build failed (its log: $output/build.log)"
  }
}

# autopkgtest's null runner inside a throw-away overlay of the minimal root: the overlay is the
# test bed, so the tests meet a system that holds only the package and their Depends.
run_autopkgtest() {
  local dsc=$1
  shift
  [ -f "$dsc" ] || fail "no source package $dsc"
  local sources binaries
  sources=$(cd "$(dirname "$dsc")" && pwd -P)
  binaries=$(mktemp -d /var/tmp/graylevel-autopkgtest-debs.XXXXXX)
  cp "$@" "$binaries/"
  local script
  script='
    apt-get -q update >/dev/null
    DEBIAN_FRONTEND=noninteractive apt-get -q -y install autopkgtest >/dev/null
    autopkgtest --output-dir /tmp/autopkgtest /work/2/*.deb "/work/1/'"$(basename "$dsc")"'" -- null
  '
  local status=0
  in_overlay "$script" "$sources" "$binaries" || status=$?
  rm -rf "$binaries"
  return "$status"
}

command=${1:-}
case "$command" in
  make)
    mkdir -p "$roots"
    exec 9>"$root.lock"
    flock 9
    make_root
    ;;
  build)
    [ $# -eq 4 ] || fail "usage: $0 build RELEASE DSC OUTPUT"
    build "$3" "$4"
    ;;
  autopkgtest)
    [ $# -ge 4 ] || fail "usage: $0 autopkgtest RELEASE DSC DEB..."
    shift 2
    run_autopkgtest "$@"
    ;;
  *) fail "usage: $0 make|build|autopkgtest RELEASE ..." ;;
esac
