#!/bin/sh
# Starts the sample game server (examples/game-server, on pinus under Node.js) by hand, in the
# foreground until Ctrl-C: its gateway on 127.0.0.1:GATE_PORT (default 14011, the client's), the
# connector and the master on the two ports after it. Everything of the server lies in
# DIR: its configuration (DIR/base), the logins the channel issued (DIR/accounts.json, which
# `hollowmere demo --gateway-port PORT --game-data DIR` registers its channel's login in), the
# saved line-ups (DIR/data/lineups.json) and the compiled code of the server's modules
# (DIR/code-cache, so that the next start compiles little).
#   scripts/game-server.sh DIR [GATE_PORT]
set -eu
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: scripts/game-server.sh DIR [GATE_PORT]" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
gate=${2:-14011}
case $gate in
  ''|*[!0-9]*) echo "game server: GATE_PORT must be a port number, not \"$gate\"" >&2; exit 2 ;;
esac
if [ "$gate" -lt 1 ] || [ "$gate" -gt 65533 ]; then
  echo "game server: GATE_PORT must lie between 1 and 65533 (the two ports after it are the server's too)" >&2
  exit 2
fi
command -v node >/dev/null || { echo "game server: Node.js is not installed (scripts/setup.sh installs it)" >&2; exit 1; }
modules="$root/.deps/pinus/node_modules"
[ -d "$modules/pinus" ] || { echo "game server: pinus is not installed in $modules (scripts/setup.sh installs it)" >&2; exit 1; }
mkdir -p "$1/data" "$1/base"
dir=$(cd "$1" && pwd)
umask 077
[ -f "$dir/accounts.json" ] || echo '[]' > "$dir/accounts.json"
echo "game server: gateway 127.0.0.1:$gate, folder $dir (Ctrl-C ends)"
HM_GAME_BASE="$dir/base" HM_GAME_PORTS="$gate,$((gate + 1)),$((gate + 2))" \
HM_GAME_ACCOUNTS="$dir/accounts.json" HM_GAME_DATA="$dir/data" HM_GAME_CODE_CACHE="$dir/code-cache" NODE_PATH="$modules" \
  exec node "$root/examples/game-server/app.js" env=development
