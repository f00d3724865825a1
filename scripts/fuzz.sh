#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer and runs one of them.
#   scripts/fuzz.sh <target> [seconds]     targets: ui_template, preferences
# Crashes land in build-fuzz/crashes/<target>/; the corpus grows in build-fuzz/corpus/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: scripts/fuzz.sh <target> [seconds]}
seconds=${2:-60}
command -v clang++ >/dev/null || { echo "fuzz: clang++ is needed (apt-get install clang libclang-rt-14-dev)"; exit 2; }
# The machine's compiler cache, when it has one, as for the other builds.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHM_LIBFUZZER=ON \
  -DHM_SANITIZER_TESTS=OFF -DHM_BENCHMARKS=OFF "${launcher[@]}" >/dev/null
cmake --build build-fuzz --target "fuzz_$target"
mkdir -p "build-fuzz/corpus/$target" "build-fuzz/crashes/$target"
"build-fuzz/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -artifact_prefix="build-fuzz/crashes/$target/" \
  "build-fuzz/corpus/$target" "tests/fuzz/seeds/$target"
