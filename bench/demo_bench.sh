#!/usr/bin/env bash
# The demo's wall time against its floor, the sample game server's own start: the time from
# starting Node until the gate and the connector have both noted that every server is up (the
# game login cannot come before it). Rounds alternate the two; each figure is the median with
# the lowest and the highest round. The machine's load is printed beside them, since both are
# real time. Goal: the whole demo within 0.5 s (median of 3 on an idle machine).
#   bench/demo_bench.sh [build folder] [rounds]
set -euo pipefail
build=${1:-build}
rounds=${2:-5}
here=$(cd "$(dirname "$0")/.." && pwd)
modules="$here/.deps/pinus/node_modules"
now() { date +%s%N; }

server_start() {  # ms from spawning the game server to both of its started notes
  local dir pid t0 t1
  dir=$(mktemp -d)
  mkdir -p "$dir/data" && echo '[]' >"$dir/accounts.json"
  t0=$(now)
  HM_GAME_BASE="$dir/base" HM_GAME_ACCOUNTS="$dir/accounts.json" HM_GAME_DATA="$dir/data" NODE_PATH="$modules" \
    setsid node "$here/examples/game-server/app.js" env=development >"$dir/out.log" 2>&1 &
  pid=$!
  for _ in $(seq 1 30000); do
    [[ -f "$dir/base/gate.started" && -f "$dir/base/connector.started" ]] && break
    sleep 0.001
  done
  t1=$(now)
  kill -- "-$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  rm -rf "$dir"
  echo $(((t1 - t0) / 1000000))
}

demo() {  # ms of a whole demo run, or "failed"
  local t0 t1
  t0=$(now)
  if ! "$build/hollowmere" demo >/dev/null 2>&1; then echo failed; return; fi
  t1=$(now)
  echo $(((t1 - t0) / 1000000))
}

spread() {  # median [min-max] of the numbers given
  sort -n | awk '{v[NR]=$1} END {printf "%d [%d-%d]", v[int((NR+1)/2)], v[1], v[NR]}'
}

servers=() demos=() ratios=()
for _ in $(seq 1 "$rounds"); do
  s=$(server_start)
  d=$(demo)
  [[ "$d" == failed ]] && { echo "demo: a run failed" >&2; exit 1; }
  servers+=("$s") demos+=("$d")
  ratios+=("$(awk -v d="$d" -v s="$s" 'BEGIN {printf "%.0f", 100 * d / s}')")
done
echo "demo: $rounds rounds, alternating, median [min-max]; load average $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
echo "  game server alone, spawn to both started notes  $(printf '%s\n' "${servers[@]}" | spread) ms"
echo "  hollowmere demo, whole run                      $(printf '%s\n' "${demos[@]}" | spread) ms (goal <= 500 on an idle machine)"
echo "  demo / game server start                        $(printf '%s\n' "${ratios[@]}" | spread) %"
