#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian 12 machine, and nothing when all is there.
# Non-interactive: safe to run from CI without a terminal.
set -euo pipefail

# Debian packages the build, the tests and the benchmarks use.
packages=(
  g++ cmake ninja-build make pkg-config ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  libssl-dev nlohmann-json3-dev libsimdjson-dev libcli11-dev
  libcurl4-openssl-dev libzip-dev libcpp-httplib-dev
  libmono-2.0-dev mono-mcs mono-utils libasio-dev libvorbis-dev
  clang libclang-rt-14-dev
  nginx-light
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev fonts-wqy-microhei
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo=""
  if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The real Pomelo server (pinus) of the session's interoperability test, from its lockfile. Its
# packages go to .deps/pinus/ (outside the source folders); the server finds them by NODE_PATH.
root="$(cd "$(dirname "$0")/.." && pwd)"
pinus_src="$root/tests/interop/pinus-server"
pinus_deps="$root/.deps/pinus"
if ! command -v npm >/dev/null 2>&1; then
  echo "setup: installing nodejs npm"
  sudo=""
  if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends nodejs npm
fi
if [[ ! -d "$pinus_deps/node_modules" || "$pinus_src/package-lock.json" -nt "$pinus_deps/node_modules" ]]; then
  echo "setup: installing the pinus test server"
  mkdir -p "$pinus_deps"
  cp "$pinus_src/package.json" "$pinus_src/package-lock.json" "$pinus_deps/"
  (cd "$pinus_deps" && npm ci --no-audit --no-fund --loglevel=error && touch node_modules)
fi
