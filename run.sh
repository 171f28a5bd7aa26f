#!/usr/bin/env bash
# Set-up, a Release build, then Quillmate in its working folder (~/Quillmate unless QM_HOME says).
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/setup.sh
build=${QM_RUN_BUILD:-build-release}
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
cmake -S . -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DQM_TESTS=OFF
cmake --build "$build" --parallel "$(nproc)" --target quillmate
home=${QM_HOME:-$HOME/Quillmate}
mkdir -p "$home"
binary="$(pwd)/$build/src/quillmate"
cd "$home"
exec "$binary" "$@"
