#!/usr/bin/env bash
# Writes app/boot_functions.txt: the functions of the executable that a desktop start runs up to
# and through the module's entry, which the build lays out together at the front of the code.
# Run it after changes to the start path (a stale list costs memory at the start, nothing else).
# Needs valgrind.
#   scripts/boot_order.sh [build-dir]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
command -v valgrind >/dev/null || { echo "boot order: valgrind is needed (apt-get install valgrind)"; exit 2; }
[ -x "$build/hollowmere" ] || { echo "boot order: there is no $build/hollowmere: build it first"; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Measured as a user's later starts run: the module image has passed the verifier once.
"$build/hollowmere" --frames 1 --writable-folder "$work/data" >/dev/null
# The profile up to the end of the first script call from the host, InitGame.
valgrind --tool=callgrind --demangle=no --dump-after='_ZN2hm12ScriptDomain6Invoke*' \
  --callgrind-out-file="$work/profile" "$build/hollowmere" --frames 1 --writable-folder "$work/data" \
  >/dev/null 2>"$work/valgrind.log"
if [ ! -s "$work/profile.1" ]; then
  echo "boot order: the start did not reach the module's entry; valgrind's log ends:"
  tail -20 "$work/valgrind.log"
  exit 1
fi
{
  echo "# The functions a desktop start runs through the module's entry, written by scripts/boot_order.sh."
  # The profile names each object and function once, by number, and then by number alone.
  awk '/^c?(ob|fn)=\(/ {
         key = substr($0, 1, index($0, "=") - 1)
         rest = substr($0, index($0, "(") + 1)
         id = substr(rest, 1, index(rest, ")") - 1)
         name = substr(rest, index(rest, ")") + 2)
         if (key == "ob" || key == "cob") {
           if (name != "") object[id] = name
           if (key == "ob") current = object[id]
         } else {
           if (name != "") function_[id] = name
           if (key == "fn" && current ~ /\/hollowmere$/) print function_[id]
         }
       }' "$work/profile.1" | sed "s/'[0-9]*\$//" | grep -v -e '^0x' -e '^(' | LC_ALL=C sort -u
} >app/boot_functions.txt
echo "boot order: $(grep -vc '^#' app/boot_functions.txt) functions in app/boot_functions.txt"
