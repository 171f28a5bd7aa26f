#!/usr/bin/env bash
# Set-up, a Release build, then Quillmate in its working folder (~/Quillmate unless QM_HOME says).
set -euo pipefail
cd "$(dirname "$0")"
build=${QM_RUN_BUILD:-build-release}
scripts/build.sh "$build" quillmate -DCMAKE_BUILD_TYPE=Release -DQM_TESTS=OFF
home=${QM_HOME:-$HOME/Quillmate}
mkdir -p "$home"
binary="$(pwd)/$build/src/quillmate"
cd "$home"
exec "$binary" "$@"
