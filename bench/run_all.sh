#!/usr/bin/env bash
# Runs every benchmark program of a build folder.
set -euo pipefail
build=${1:-build}
for b in "$build"/bench/bench_*; do
  [[ -x "$b" ]] || continue
  echo "== $(basename "$b")"
  case "$b" in
    *bench_frame_loop) "$b" --benchmark_min_time=0.2 ;;
    *) "$b" ;;
  esac
done
