#!/usr/bin/env bash
# Runs every benchmark program of a build folder. RUNS sets the rounds of the transfers'
# downloads to disk (default 5), whose figures are medians with the lowest and highest round;
# then the demo against the game server's own start (bench/demo_bench.sh).
set -euo pipefail
build=${1:-build}
runs=${RUNS:-5}
for b in "$build"/bench/bench_*; do
  [[ -x "$b" ]] || continue
  echo "== $(basename "$b")"
  case "$b" in
    *bench_frame_loop) "$b" --benchmark_min_time=0.2 ;;
    *bench_transfers) "$b" --runs "$runs" ;;
    *) "$b" ;;
  esac
done
echo "== demo_bench.sh"
"$(dirname "$0")/demo_bench.sh" "$build" 3
