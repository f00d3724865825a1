#!/usr/bin/env bash
# Lists the members of the host API (Hollowmere.Host) that a script module calls or reads, one
# per line (properties once, not as their get_/set_ methods), and their count.
#   scripts/host_api_usage.sh [module.dll]     default: the sample module of build/
set -euo pipefail
module=${1:-build/managed/Hollowmere_HotFix.dll}
command -v monodis >/dev/null || { echo "host_api_usage: monodis is needed (apt-get install mono-utils)"; exit 2; }
monodis --memberref "$module" |
  sed -n 's/.*Resolved: \(class \)\{0,1\}\[Hollowmere.Host\]Hollowmere.Host\.//p' |
  sed -E 's/`1<[^>]*>//; s/\.(get_|set_)/./' | sort -u > /tmp/host_api_usage.$$
cat /tmp/host_api_usage.$$
echo "$(wc -l < /tmp/host_api_usage.$$) host API members"
rm -f /tmp/host_api_usage.$$
