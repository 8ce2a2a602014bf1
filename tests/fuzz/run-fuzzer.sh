#!/usr/bin/env bash
# Builds one fuzz target with clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs it for a while, starting from (and adding to a copy of) its corpus.
#   tests/fuzz/run-fuzzer.sh TARGET CORPUS_DIR [SECONDS=600]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
target=$1
corpus=$2
seconds=${3:-600}
dir="$top/build-fuzz"
CC=clang CXX=clang++ cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZUREVID_FUZZ=ON -DZUREVID_SANITIZE=ON -DZUREVID_BENCH=OFF -DZUREVID_TESTS=ON >/dev/null
cmake --build "$dir" -j "$(nproc)" --target "$target"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$corpus"/. "$work"/
export QT_QPA_PLATFORM=offscreen HOME="$work/home"
mkdir -p "$HOME"
"$dir/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 "$work"
