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
mkdir -p "$work/corpus"
cp -r "$corpus"/. "$work/corpus"/
export QT_QPA_PLATFORM=offscreen HOME="$work/home"
# Leaks inside system libraries (fontconfig) at exit are not findings.
export LSAN_OPTIONS="suppressions=$top/tests/lsan.supp:print_suppressions=0"
artifacts="$dir/artifacts/$target"
mkdir -p "$HOME" "$artifacts"
"$dir/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$artifacts/" "$work/corpus"
