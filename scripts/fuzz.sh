#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each over its seed inputs.
# Usage: scripts/fuzz.sh [seconds per target, default 60] [target ...; default every target]
# Prints one line per target: executions, speed, and the file of any crash found.
# New inputs found go to build-fuzz/fuzz/work/<target>, crashes to build-fuzz/fuzz/crashes/<target>.
set -euo pipefail
seconds=${1:-60}
shift || true
[[ "$seconds" =~ ^[0-9]+$ ]] || { echo "usage: $0 [seconds]" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QM_FUZZ_BUILD:-$root/build-fuzz}

# The fuzzers need clang and its libFuzzer runtime besides what the normal build needs.
"$root/scripts/setup.sh" fuzz-packages.txt

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQM_FUZZ=ON -DQM_TESTS=OFF -DQM_SANITIZE=OFF >/dev/null
cmake --build "$build" --target fuzzers -j2

status=0
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=($(cd "$root/fuzz/corpus" && ls -d */ | tr -d /))
for target in "${targets[@]}"; do
  corpus="$root/fuzz/corpus/$target"
  [ -d "$corpus" ] || { echo "fuzz: no seed folder $corpus" >&2; exit 2; }
  work="$build/fuzz/work/$target"
  crashes="$build/fuzz/crashes/$target"
  log="$build/fuzz/$target.log"
  mkdir -p "$work" "$crashes"
  # New inputs go to the work folder; the seed folder in the checkout is only read.
  if "$build/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
       -artifact_prefix="$crashes/" "$work" "$corpus" >"$log" 2>&1; then
    found=none
  else
    found=$(grep -o "Test unit written to .*" "$log" | sed 's/Test unit written to //' | tail -n1)
    found=${found:-"see $log"}
    status=1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  printf '%-20s %10s runs %8s exec/s   crash: %s\n' "$target" "${runs:-?}" "${speed:-?}" "$found"
done
exit $status
