#!/usr/bin/env bash
# Prints the repositories the machine's own apt takes its release from: "MIRROR SECURITY_MIRROR"
# (the second is "-" when apt knows no security archive). The project's private package fetches
# (the Debian 13 root, the 32-bit Wine and qemu) go to the same places, so that no package host is
# written into the project.
set -euo pipefail

codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
if [ -z "$codename" ]; then
  echo "apt-mirrors.sh: /etc/os-release names no release, so there is no apt mirror to follow" >&2
  exit 2
fi
# The first repository apt reads binary packages of the suite $1 from.
repository() {
  apt-get indextargets --format '$(RELEASE) $(TARGET_OF) $(REPO_URI)' |
    awk -v suite="$1" '$1 == suite && $2 == "deb" { print $3; exit }'
}
mirror=$(repository "$codename")
security=$(repository "$codename-security")
if [ -z "$mirror" ]; then
  echo "apt-mirrors.sh: apt's configuration has no repository for $codename" >&2
  exit 2
fi
echo "$mirror ${security:--}"
