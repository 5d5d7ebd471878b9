#!/usr/bin/env bash
# A Debian 13 ("trixie") root beside the machine's own system, made from Debian's packages, and
# commands run inside it against a checkout:
#
#   bash scripts/debian13.sh make                      makes the root, or checks and keeps it
#   bash scripts/debian13.sh run CHECKOUT -- COMMAND   runs COMMAND there, in CHECKOUT
#   bash scripts/debian13.sh path                      prints where the root lies
#
# The root is kept outside any checkout (GRAYLEVEL_DEBIAN13_ROOT, /var/lib/graylevel/debian-13 by
# default) and reused while it is whole: a marker is written as the last act of a successful build,
# and the root must still run its own programs. Without the marker, or damaged, it is made again.
# The packages come from the mirror the machine's own apt uses. Making the root, mounting and
# changing into it need root rights: the script asks sudo for them when not run as root.
#
# Each command runs in a mount namespace and a process namespace of its own: /proc, /sys, /dev,
# /tmp and the checkout (with its git folder, when that lies outside it) are bound into the root
# at their own paths, /run is empty, and whatever the command leaves running ends with it. The
# machine's /tmp is shared so that X displays and other servers find the numbers free that the
# host's own runs leave free. The root is made the namespace's own root (as on a machine of that
# release, so commands may make namespaces of their own). Commands run as root of the root, with
# a plain environment.
set -euo pipefail

root=${GRAYLEVEL_DEBIAN13_ROOT:-/var/lib/graylevel/debian-13}
release=trixie
# shellcheck source=scripts/debian-root.sh
source "$(dirname "$0")/debian-root.sh"

if [ "$(id -u)" -ne 0 ]; then
  exec sudo --preserve-env=GRAYLEVEL_DEBIAN13_ROOT bash "$0" "$@"
fi

fail() {
  echo "debian13.sh: $*" >&2
  exit 2
}

healthy() {
  debian_root_is_whole "$root" 13
}

make_root() {
  if healthy; then
    return 0
  fi
  make_debian_root minbase "$release" "$root"
  healthy || fail "the new root in $root does not run its own programs"
}

# Runs "$@" in the root, in the given folder, in namespaces of its own.
run_inside() {
  local checkout=$1
  shift
  [ -d "$checkout" ] || fail "no folder $checkout"
  checkout=$(cd "$checkout" && pwd -P)
  healthy || fail "no whole Debian 13 root in $root: make it with: bash $0 make"
  local git_folder=""
  if git_folder=$(git -C "$checkout" rev-parse --path-format=absolute --git-common-dir 2>/dev/null); then
    case "$git_folder" in "$checkout"/*) git_folder="" ;; esac
  else
    git_folder=""
  fi
  export GRAYLEVEL_ROOT="$root" GRAYLEVEL_CHECKOUT="$checkout" GRAYLEVEL_GIT_FOLDER="$git_folder"
  exec unshare --mount --propagation private --pid --fork --kill-child -- bash -c '
    set -euo pipefail
    r=$GRAYLEVEL_ROOT
    # The root becomes this mount namespace'"'"'s own root (pivot_root, not chroot), so that what
    # runs in it may make namespaces of its own as on a machine of that release: a chrooted
    # process may not make a user namespace (scripts/test-32bit.sh makes one).
    mount --rbind "$r" "$r"
    mount -t proc proc "$r/proc"
    mount --rbind /sys "$r/sys"
    mount --rbind /dev "$r/dev"
    mount --bind /tmp "$r/tmp"
    mount -t tmpfs -o mode=755 tmpfs "$r/run"
    mount --bind /etc/resolv.conf "$r/etc/resolv.conf"
    for folder in "$GRAYLEVEL_CHECKOUT" $GRAYLEVEL_GIT_FOLDER; do
      mkdir -p "$r$folder"
      mount --bind "$folder" "$r$folder"
    done
    cd "$r"
    pivot_root . .
    umount -l .
    cd "$GRAYLEVEL_CHECKOUT"
    exec /usr/bin/env -i HOME=/root USER=root LOGNAME=root TERM="${TERM:-dumb}" \
      LANG=C.UTF-8 PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
      /bin/sh -c "cd \"\$0\" && exec \"\$@\"" "$GRAYLEVEL_CHECKOUT" "$@"
  ' bash "$@"
}

command=${1:-}
case "$command" in
  make)
    mkdir -p "$(dirname "$root")"
    exec 9>"$root.lock"
    flock 9
    make_root
    ;;
  run)
    [ $# -ge 3 ] && [ "$3" = "--" ] || fail "usage: $0 run CHECKOUT -- COMMAND [ARGUMENTS...]"
    checkout=$2
    shift 3
    [ $# -gt 0 ] || fail "usage: $0 run CHECKOUT -- COMMAND [ARGUMENTS...]"
    run_inside "$checkout" "$@"
    ;;
  path) echo "$root" ;;
  *) fail "usage: $0 make | run CHECKOUT -- COMMAND [ARGUMENTS...] | path" ;;
esac
