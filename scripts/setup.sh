#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the program need.
# Idempotent: does nothing when all packages are present. Works as root or through sudo.
# Usage: scripts/setup.sh [extra package list in scripts/ ...]  (debian-packages.txt is always read)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
lists=("$here/debian-packages.txt")
for extra in "$@"; do lists+=("$here/$extra"); done
mapfile -t wanted < <(cat "${lists[@]}" | grep -v -E '^\s*(#|$)' | tr -d ' \r')

missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi

# ODPI-C lives in Debian's contrib component: enable it where it is missing.
enable_contrib() {
  local changed=0
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    if ! grep -qE '^Components:.*\bcontrib\b' /etc/apt/sources.list.d/debian.sources; then
      "${sudo[@]}" sed -i -E '/^Components:/ s/$/ contrib/' /etc/apt/sources.list.d/debian.sources
      changed=1
    fi
  fi
  if [ -f /etc/apt/sources.list ] && grep -qE '^deb\s' /etc/apt/sources.list; then
    if grep -E '^deb\s' /etc/apt/sources.list | grep -vqE '\bcontrib\b'; then
      "${sudo[@]}" sed -i -E '/^deb\s/ { /\bcontrib\b/! s/$/ contrib/ }' /etc/apt/sources.list
      changed=1
    fi
  fi
  return $changed
}

enable_contrib || true
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
