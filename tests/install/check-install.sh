#!/usr/bin/env bash
# Installs a build into a temporary prefix and checks what a desktop and a packager rely on: every file in
# place, the desktop entry and the AppStream metadata valid, the installed program answering --version.
# Usage: check-install.sh <build folder> <version>
set -euo pipefail
build=$1 version=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

missing=0
expect() { [ -s "$prefix/$1" ] || { echo "not installed: $1"; missing=1; }; }
expect bin/quillmate
expect share/applications/quillmate.desktop
expect share/metainfo/org.quillmate.Quillmate.metainfo.xml
expect share/icons/hicolor/scalable/apps/quillmate.svg
for size in 16 22 24 32 48 64 128 256; do expect "share/icons/hicolor/${size}x${size}/apps/quillmate.png"; done
expect share/man/man1/quillmate.1
expect share/doc/quillmate/copyright
for package in libqt6core6 libsqlite3-0 libodpic4 libsodium23 libfreexl1 tango-icon-theme; do
  expect "share/doc/quillmate/licenses/$package"
done
[ "$missing" -eq 0 ]

desktop-file-validate "$prefix/share/applications/quillmate.desktop"
appstreamcli validate --no-net "$prefix/share/metainfo/org.quillmate.Quillmate.metainfo.xml"
grep -qx 'Exec=quillmate %F' "$prefix/share/applications/quillmate.desktop"
if command -v man >/dev/null; then
  man -l "$prefix/share/man/man1/quillmate.1" 2>&1 >/dev/null | grep . && { echo "the manual page has faults"; exit 1; }
fi

# Without a display: --version and --help need none.
out=$(env -u DISPLAY QT_QPA_PLATFORM= "$prefix/bin/quillmate" --version)
[ "$out" = "quillmate $version" ] || { echo "--version printed: $out"; exit 1; }
env -u DISPLAY "$prefix/bin/quillmate" --help | grep -q -- '--home' || { echo "--help does not name --home"; exit 1; }
echo "installed and checked under $prefix"
