#!/bin/bash
# The README's walk-through, run as written: every fenced shell block that follows a line
# "<!-- walk-through -->" is read, its commands (a "\" at a line's end joins the next) are
# checked against the list below, kept in step with the README (the test fails when they drift),
# and run in order, each block in a fresh shell-like sequence. What the test changes, and only
# this: "/tmp/" becomes a fresh folder of this run, and the ports 8088 (the update server) and
# 14011 (the game server's gateway, with the four ports after it) become ports picked free here.
# The commands run in a folder where build/ is this build and examples/, scripts/, managed/,
# assets/ and .deps/ are the checkout's.
#   readme_walk_through.sh SOURCE_DIR BUILD_DIR
set -u
src=$1
bin=$2
work=$(mktemp -d /tmp/hm-readme.XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -TERM -- "-$p" 2>/dev/null || kill -TERM "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# The commands of the marked blocks, one per line; a line "--" ends a block.
extract() {
  awk '
    /^<!-- walk-through -->$/ { marked = 1; next }
    marked && /^```sh/ { inside = 1; marked = 0; next }
    inside && /^```/ { inside = 0; if (cmd != "") print cmd; cmd = ""; print "--"; next }
    inside {
      line = $0
      sub(/[ \t]+#.*$/, "", line); if (line ~ /^[ \t]*#/) line = ""
      if (cmd != "") { sub(/^[ \t]+/, "", line); cmd = cmd " " line } else cmd = line
      if (cmd ~ /\\$/) { sub(/[ \t]*\\$/, "", cmd); next }
      if (cmd != "") print cmd
      cmd = ""
      next
    }
    { marked = 0 }
  ' "$src/README.md"
}

# The list the README's marked commands must be, in order.
expected='scripts/game-server.sh /tmp/game 14011 &
build/hollowmere demo --gateway-port 14011 --game-data /tmp/game
--
build/hollowmere-server serve build/examples/update-server --port 8088 &
build/hollowmere --platform android --web-url http://127.0.0.1:8088/ --writable-folder /tmp/phone
--
build/hollowmere-server new-module /tmp/mygame
/tmp/mygame/build.sh
/tmp/mygame/run.sh --frames 60
--
cp -r build/examples/update-server /tmp/tree
cp -r examples/releases/v1.0.3 /tmp/release
echo '"'"'{"servers": 6}'"'"' > /tmp/release/config/game.json
build/hollowmere-server publish /tmp/tree --from /tmp/release --version v1.0.4 --key examples/keys/sample-publisher.key --dry-run
build/hollowmere-server publish /tmp/tree --from /tmp/release --version v1.0.4 --key examples/keys/sample-publisher.key
build/hollowmere-server check /tmp/tree --local-version v1.0.3
--
sed -i '"'"'s/Hello from the new module/Hello from the hot fix/'"'"' /tmp/mygame/src/GameStart.cs
/tmp/mygame/build.sh
mkdir -p /tmp/hotfix
cp /tmp/mygame/Hollowmere_HotFix/Hollowmere_HotFix.dll /tmp/hotfix/Hollowmere_HotFix.bytes
cp -r build/examples/update-server /tmp/live
build/hollowmere-server publish /tmp/live --from /tmp/hotfix --version v1.0.4 --key examples/keys/sample-publisher.key
build/hollowmere-server serve /tmp/live --port 8088 &
build/hollowmere --platform android --web-url http://127.0.0.1:8088/ --writable-folder /tmp/phone
--'
found=$(extract)
if [ "$found" != "$expected" ]; then
  diff <(echo "$expected") <(echo "$found") >&2
  fail "the README's walk-through commands and this test's list differ (< the test, > the README)"
fi

# Ports nothing listens on now: one, and a run of five in a row.
free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
free_run_of_five() {
  python3 - <<'PY'
import socket
for _ in range(200):
    s = socket.socket(); s.bind(("127.0.0.1", 0)); base = s.getsockname()[1]; s.close()
    if base > 65530: continue
    held = []
    try:
        for p in range(base, base + 5):
            t = socket.socket(); t.bind(("127.0.0.1", p)); held.append(t)
        print(base); break
    except OSError:
        pass
    finally:
        for t in held: t.close()
PY
}
update_port=$(free_port)
gate_port=$(free_run_of_five)
mkdir -p "$work/root" "$work/tmp"
ln -s "$bin" "$work/root/build"
for d in examples scripts managed assets .deps; do ln -s "$src/$d" "$work/root/$d"; done
cd "$work/root"

as_run() {  # the command as this run gives it
  local c=${1//\/tmp\//$work\/tmp\/}
  c=${c//8088/$update_port}
  echo "${c//14011/$gate_port}"
}

# Waits up to $2 s for the text $3 in the file $1.
wait_for() {
  local i
  for ((i = 0; i < $2 * 10; i++)); do
    grep -qF -- "$3" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

n=0
while IFS= read -r line; do
  if [ "$line" = "--" ]; then
    for p in "${pids[@]}"; do kill -TERM -- "-$p" 2>/dev/null || kill -TERM "$p" 2>/dev/null; done
    pids=()
    continue
  fi
  n=$((n + 1))
  cmd=$(as_run "$line")
  out="$work/out.$n"
  echo "walk-through $n: $line"
  case "$line" in
    *' &')
      setsid bash -c "${cmd% &}" >"$out" 2>&1 &
      pids+=($!)
      case "$line" in
        *' serve '*) wait_for "$out" 20 "serving" || fail "$line: does not serve: $(cat "$out")" ;;
        *game-server*)
          for note in gate.started connector.started; do
            for ((i = 0; i < 600; i++)); do [ -f "$work/tmp/game/base/$note" ] && break; sleep 0.1; done
            [ -f "$work/tmp/game/base/$note" ] || fail "$line: the game server did not start: $(cat "$out")"
          done ;;
      esac
      continue ;;
    'build/hollowmere --platform android'*)
      # A phone start in real time in a terminal: Enter presses the update offer's button; once
      # the module runs, Ctrl-C ends it.
      mkfifo "$work/keys.$n"
      setsid script -qfec "$cmd" /dev/null <"$work/keys.$n" >"$out" 2>&1 &
      pid=$!
      exec 7>"$work/keys.$n"
      wait_for "$out" 60 "[Enter] 立即更新" || fail "$line: no update offer with [Enter]: $(tail -20 "$out")"
      printf '\r' >&7
      wait_for "$out" 120 "InitGame" || fail "$line: Enter did not lead to the module: $(tail -20 "$out")"
      if [ -e "$work/tmp/hotfix/Hollowmere_HotFix.bytes" ]; then
        # The hot fix: the phone at v1.0.3 takes v1.0.4 and runs the module built from the edit.
        grep -q '更新版本v1.0.4资源完成！100%' "$out" || fail "$line: the hot fix did not arrive: $(tail -20 "$out")"
        wait_for "$out" 20 "InitGame: Hello from the hot fix" || fail "$line: the phone does not run the hot fix: $(tail -20 "$out")"
      else
        grep -q '更新版本v1.0.3资源完成！100%' "$out" || fail "$line: the download did not complete: $(tail -20 "$out")"
        wait_for "$out" 20 '(the update build of the module)' || fail "$line: the phone does not run the downloaded module: $(tail -20 "$out")"
      fi
      # The bar ends in "%" and an erase; a log line right after it, with no return to the line's
      # start in between, would be glued onto it.
      if grep -qaP '%\x1b\[K[^\r\n]' "$out"; then fail "$line: a log line is glued onto the progress bar"; fi
      kill -INT -- "-$pid" 2>/dev/null
      wait "$pid"
      exec 7>&-
      continue ;;
  esac
  bash -c "$cmd" >"$out" 2>&1
  rc=$?
  [ $rc -eq 0 ] || fail "$line: exit $rc: $(tail -30 "$out")"
  case "$line" in
    *--dry-run)
      grep -q 'dry run: nothing written' "$out" || fail "$line: no dry run: $(cat "$out")"
      grep -q 'changed   config/game.json' "$out" || fail "$line: the plan does not name the changed file: $(cat "$out")"
      [ ! -e "$work/tmp/tree/Hollowmere/res/UpdateFile/1104.txt" ] || fail "$line: the dry run wrote the list" ;;
    *'publish '*) grep -q '^done' "$out" || fail "$line: $(cat "$out")" ;;
    *'check '*) grep -q 'from v1.0.3: v1.0.4; 1 files' "$out" && grep -q '^phones start cleanly' "$out" || fail "$line: check does not show the new version: $(cat "$out")" ;;
    *run.sh*)
      grep -q 'InitGame: Hello from the new module' "$out" || fail "$line: the module did not start: $(cat "$out")"
      grep -q 'FrameCounter: 30 frames' "$out" || fail "$line: the module's component did not run: $(cat "$out")" ;;
    *'demo --gateway-port'*) grep -q 'line-up saved' "$out" || fail "$line: $(tail -30 "$out")" ;;
  esac
done <<<"$found"
echo "the README's walk-through ran: $n commands"
