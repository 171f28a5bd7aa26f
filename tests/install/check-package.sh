#!/usr/bin/env bash
# Builds the Debian package from a build folder and reads its control file: name, the project's version,
# dependencies worked out from the linked libraries, and the run-time packages it recommends.
# Usage: check-package.sh <build folder> <version>
set -euo pipefail
build=$(cd "$1" && pwd) version=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
(cd "$out" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >/dev/null 2>&1)
deb=$(ls "$out"/quillmate_*.deb)
control=$(dpkg-deb -I "$deb")
echo "$control" | sed -n '/^ [A-Z][A-Za-z-]*:/p'
field() { echo "$control" | sed -n "s/^ $1: //p"; }
fail=0
check() { echo "$2" | grep -q -- "$3" || { echo "$1 lacks $3: $2"; fail=1; }; }
check Package "$(field Package)" '^quillmate$'
check Version "$(field Version)" "^$version"
for dependency in qt6-qpa-plugins libqt6core6 libqt6widgets6 libsqlite3-0 libodpic4 libxlsxwriter libsodium23 libc6; do
  check Depends "$(field Depends)" "$dependency"
done
for recommended in fonts-noto-cjk xdg-utils; do check Recommends "$(field Recommends)" "$recommended"; done
contents=$(dpkg-deb -c "$deb")
for file in ./usr/bin/quillmate ./usr/share/applications/quillmate.desktop ./usr/share/doc/quillmate/copyright; do
  echo "$contents" | grep -q " $file\$" || { echo "not in the package: $file"; fail=1; }
done
exit $fail
