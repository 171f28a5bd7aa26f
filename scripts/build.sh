#!/usr/bin/env bash
# Shared by run.sh and test.sh: set-up, then configure and build one build folder.
# Usage: scripts/build.sh <build folder> <target or "all"> <cmake options...>
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=$1 target=$2
shift 2
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
cmake -S . -B "$build" "${generator[@]}" "$@"
if [ "$target" = all ]; then
  cmake --build "$build" --parallel "$(nproc)"
else
  cmake --build "$build" --parallel "$(nproc)" --target "$target"
fi
