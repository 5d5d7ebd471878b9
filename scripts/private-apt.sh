# shellcheck shell=bash
# An APT of the project's own, for the packages it fetches and unpacks but never installs (qemu's
# emulator, the 32-bit Wine): it reads only the sources it is given and keeps its lists, cache and
# status in a folder of its own, so neither the machine's package state nor its configuration (nor
# how old its package lists are) changes what comes out. Sourced by scripts/emulator.sh and
# scripts/test-32bit.sh; it leaves $debian_codename set to the machine's release.

# shellcheck disable=SC2034 # read by the scripts that source this one
debian_codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
read -r debian_mirror debian_security_mirror \
  <<<"$(bash "$(dirname "${BASH_SOURCE[0]}")/apt-mirrors.sh")"

# An APT of our own in $1 for architecture $2, reading the sources given after them and nothing of
# the machine's configuration or package state.
private_apt() {
  local dir=$1 arch=$2
  shift 2
  mkdir -p "$dir"/{lists/partial,cache/archives/partial,state,etc/apt.conf.d,etc/preferences.d}
  mkdir -p "$dir"/etc/sources.list.d
  [ -e "$dir/status" ] || : >"$dir/status"
  printf '%s\n' "$@" >"$dir/etc/sources.list"
  cat >"$dir/apt.conf" <<APT
APT::Architecture "$arch";
APT::Architectures { "$arch"; };
APT::Install-Recommends "false";
APT::Sandbox::User "root";
Dir::State "$dir/state";
Dir::State::Lists "$dir/lists";
Dir::State::status "$dir/status";
Dir::Cache "$dir/cache";
Dir::Etc::SourceList "$dir/etc/sources.list";
Dir::Etc::SourceParts "$dir/etc/sources.list.d";
Dir::Etc::Parts "$dir/etc/apt.conf.d";
Dir::Etc::Preferences "$dir/etc/preferences";
Dir::Etc::PreferencesParts "$dir/etc/preferences.d";
APT
}

# One line of sources.list: Debian's archive ($1: debian or debian-security), suite $2, from the
# mirrors the machine's own apt uses.
debian_source() {
  local keyring=/usr/share/keyrings/debian-archive-keyring.gpg mirror=$debian_mirror
  [ "$1" != debian-security ] || mirror=$debian_security_mirror
  echo "deb [signed-by=$keyring] $mirror $2 main"
}
