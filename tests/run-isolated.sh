#!/usr/bin/env bash
# Runs one test program with a private home, private XDG folders and the offscreen
# platform, then removes them. Arguments: the program and its arguments.
set -u
root=$(mktemp -d "${TMPDIR:-/tmp}/zurevid-test.XXXXXX")
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/home/Documents" "$root/config" "$root/data" "$root/cache" "$root/runtime"
chmod 700 "$root/runtime"
export HOME="$root/home"
export XDG_CONFIG_HOME="$root/config"
export XDG_DATA_HOME="$root/data"
export XDG_CACHE_HOME="$root/cache"
export XDG_RUNTIME_DIR="$root/runtime"
export XDG_DOCUMENTS_DIR="$root/home/Documents"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
export ZUREVID_TEST_TMP="$root"
# The trees a test reads its scripts and data from (tests/testpaths.h): the source tree holds this
# script, and CTest starts each test in a folder of the build tree, whose root has CMakeCache.txt.
ZUREVID_SOURCE_DIR="${ZUREVID_SOURCE_DIR:-$(cd "$(dirname "$0")/.." && pwd)}"
if [ -z "${ZUREVID_BINARY_DIR:-}" ]; then
  dir=$PWD
  while [ "$dir" != / ] && [ ! -f "$dir/CMakeCache.txt" ]; do dir=$(dirname "$dir"); done
  [ -f "$dir/CMakeCache.txt" ] && ZUREVID_BINARY_DIR=$dir
fi
export ZUREVID_SOURCE_DIR ZUREVID_BINARY_DIR
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$(dirname "$0")/lsan.supp:print_suppressions=0}"
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$(dirname "$0")/tsan.supp}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
"$@"
