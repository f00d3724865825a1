#!/usr/bin/env bash
# The demo's wall time against its floor, the sample game server's own start: the time from
# starting Node until the gate and the connector have both noted that every server is up (the
# game login cannot come before it). The server is started both ways: as before (the master starts
# the gate and the connector once Node has started it, every module compiled), and as the demo
# starts it (the three processes at once, the modules' code from a warm code cache). The demo
# runs with a warm code cache and, in a row of its own, with an empty one (a first run on a
# machine). Rounds alternate the cases; each figure is the median with the lowest and the
# highest round. The machine's load is printed beside them, since all are real time. Goal: the
# whole demo within 0.5 s (median of 3 on an idle machine).
#   bench/demo_bench.sh [build folder] [rounds]
set -euo pipefail
build=${1:-build}
rounds=${2:-5}
here=$(cd "$(dirname "$0")/.." && pwd)
modules="$here/.deps/pinus/node_modules"
app="$here/examples/game-server/app.js"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
now() { date +%s%N; }

# ms from spawning the game server to both of its started notes. $1: "by-hand" or "as-the-demo".
server_start() {
  local dir pids=() t0 t1
  dir=$(mktemp -d -p "$scratch")
  mkdir -p "$dir/data" && echo '[]' >"$dir/accounts.json"
  export HM_GAME_BASE="$dir/base" HM_GAME_ACCOUNTS="$dir/accounts.json" HM_GAME_DATA="$dir/data" NODE_PATH="$modules"
  t0=$(now)
  if [[ $1 == by-hand ]]; then
    setsid node "$app" env=development >"$dir/out.log" 2>&1 &
    pids+=($!)
  else
    export HM_GAME_CODE_CACHE="$scratch/server-code-cache"
    HM_GAME_RUN=bench HM_GAME_FRONTENDS=beside node "$app" env=development >>"$dir/out.log" 2>&1 &
    pids+=($!)
    for server in gate connector; do
      HM_GAME_CONFIGURED="$dir/base/config/written-by-bench" node "$app" env=development server=$server >>"$dir/out.log" 2>&1 &
      pids+=($!)
    done
  fi
  for _ in $(seq 1 30000); do
    [[ -f "$dir/base/gate.started" && -f "$dir/base/connector.started" ]] && break
    sleep 0.001
  done
  t1=$(now)
  sleep 0.05  # the code cache is written just after the notes
  [[ $1 == by-hand ]] && kill -- "-${pids[0]}" 2>/dev/null
  kill "${pids[@]}" 2>/dev/null || true
  wait "${pids[@]}" 2>/dev/null || true
  unset HM_GAME_BASE HM_GAME_ACCOUNTS HM_GAME_DATA NODE_PATH HM_GAME_CODE_CACHE
  rm -rf "$dir"
  echo $(((t1 - t0) / 1000000))
}

demo() {  # ms of a whole demo run with the code cache in $1, or "failed"
  local t0 t1
  t0=$(now)
  if ! "$build/hollowmere" demo --game-code-cache "$1" >/dev/null 2>&1; then echo failed; return; fi
  t1=$(now)
  echo $(((t1 - t0) / 1000000))
}

spread() {  # median [min-max] of the numbers given
  sort -n | awk '{v[NR]=$1} END {printf "%d [%d-%d]", v[int((NR+1)/2)], v[1], v[NR]}'
}

# One start of each warms the code caches (and the file system's cache) before the rounds.
server_start as-the-demo >/dev/null
[[ $(demo "$scratch/demo-code-cache") == failed ]] && { echo "demo: a run failed" >&2; exit 1; }
byHand=() asDemo=() demos=() colds=() ratios=()
for round in $(seq 1 "$rounds"); do
  h=$(server_start by-hand)
  s=$(server_start as-the-demo)
  d=$(demo "$scratch/demo-code-cache")
  c=$(demo "$scratch/cold-$round")
  [[ "$d" == failed || "$c" == failed ]] && { echo "demo: a run failed" >&2; exit 1; }
  byHand+=("$h") asDemo+=("$s") demos+=("$d") colds+=("$c")
  ratios+=("$(awk -v d="$d" -v s="$s" 'BEGIN {printf "%.0f", 100 * d / s}')")
done
echo "demo: $rounds rounds, alternating, median [min-max]; load average $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
echo "  game server, its master starting the others, no cache    $(printf '%s\n' "${byHand[@]}" | spread) ms"
echo "  game server as the demo starts it (warm code cache)      $(printf '%s\n' "${asDemo[@]}" | spread) ms"
echo "  hollowmere demo, whole run (warm code cache)             $(printf '%s\n' "${demos[@]}" | spread) ms (goal <= 500 on an idle machine)"
echo "  hollowmere demo, whole run (empty code cache)            $(printf '%s\n' "${colds[@]}" | spread) ms"
echo "  demo / game server as the demo starts it                 $(printf '%s\n' "${ratios[@]}" | spread) %"
