#!/usr/bin/env bash
# Installs what is missing, checks the formatting of the sources and the shell scripts, then
# builds and runs every test twice: a normal build, and a build with AddressSanitizer and
# UndefinedBehaviorSanitizer. The device library's tests (it runs an event thread) and the PC/SC
# tests run once more under ThreadSanitizer. Every benchmark of the normal build runs once in its
# short mode. Each stage prints how long it took.
#
# Compilations are cached by ccache in the home folder (CCACHE_DIR, default ~/.cache/ccache), so a
# later run on the same machine, from any clone, reuses them: paths are hashed relative to the
# clone's root, and no object compiles in an absolute path of the clone (tests/testpaths.h). Qt
# Test defines the test's source and build folders for QFINDTESTDATA, which these tests do not use,
# so those two defines are left out of the hash. ZUREVID_JOBS sets the parallel jobs (default: the
# processors this run may use).
# The stage functions are called through stage(), which shellcheck does not follow:
# shellcheck disable=SC2317
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=${ZUREVID_JOBS:-$(nproc)}
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_BASEDIR="$top"
export CCACHE_NOHASHDIR=1
export CCACHE_IGNOREOPTIONS="-DQT_TESTCASE_SOURCEDIR=* -DQT_TESTCASE_BUILDDIR=*"
mkdir -p "$CCACHE_DIR"

status=0
failed=()
started=$SECONDS
# stage NAME COMMAND...: runs one stage, prints its time, and records a failure without stopping.
stage() {
  local name=$1 begin=$SECONDS
  shift
  echo "=== $name"
  if "$@"; then
    echo "--- $name: passed in $((SECONDS - begin)) s"
  else
    echo "--- $name: FAILED in $((SECONDS - begin)) s"
    failed+=("$name")
    status=1
  fi
}

sources() {
  git -C "$top" ls-files -- '*.cpp' '*.h' '*.c'
}
check_format() {
  (cd "$top" && sources | xargs -r clang-format --dry-run --Werror) || return 1
  # The compiler cache leaves Qt Test's folder defines out of its hash (see above), which holds
  # only while no test asks QFINDTESTDATA for its files.
  if git -C "$top" grep -n QFINDTESTDATA -- '*.cpp' '*.h'; then
    echo "tests find their files with tests/testpaths.h, not QFINDTESTDATA"
    return 1
  fi
}
check_shell() {
  (cd "$top" && git ls-files -- 'scripts/*.sh' 'tests/*.sh' '.ci/run' | xargs -r shellcheck)
}
# CI builds keep line tables only (-g1): the sanitizers' traces need no more than file and line,
# and full debug information is a large share of the compile time of the bigger test sources.
ci_flags=(-DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")
build() {
  bash "$top/scripts/build.sh" "$@" "${ci_flags[@]}"
}
# Tests run one to a processor by default; ZUREVID_TEST_JOBS sets it otherwise.
test_jobs=${ZUREVID_TEST_JOBS:-$jobs}
run_tests() {
  local dir=$1
  shift
  # A test that fails is run again, up to three times in all, so that one slow moment of a loaded
  # machine does not hide the others' result. A test that fails three times still fails the stage;
  # one that passed only on a later try is named, so that it is not forgotten.
  local log rc=0
  log=$(mktemp)
  (cd "$dir" && ctest --output-on-failure -j "$test_jobs" --timeout 600 --repeat until-pass:3 "$@") |
    tee "$log" || rc=$?
  if [ "$rc" -eq 0 ]; then
    grep -E '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .*\*\*\*' "$log" | awk '{print $4}' | sort -u |
      sed 's/^/passed only on a later try: /' || true
  fi
  rm -f "$log"
  return "$rc"
}

# Every benchmark of the normal build (the sanitizer builds leave them out) once in its short mode,
# isolated as a test is: one line each with its figure line, which in a short run measures nothing.
# A benchmark fails the stage when it exits non-zero or runs longer than a minute.
run_benches() {
  local bench out rc begin verdict figure found=0 result=0
  for bench in "$top"/build-test-normal/bench/*/bench_*; do
    [[ -f $bench && -x $bench ]] || continue
    found=1
    begin=$SECONDS
    rc=0
    out=$(ZUREVID_BENCH_SHORT=1 bash "$top/tests/run-isolated.sh" timeout -k 10 60 "$bench" 2>&1) || rc=$?
    case $rc in
      0) verdict=passed ;;
      124 | 137) verdict="FAILED: ran longer than a minute" ;;
      *) verdict="FAILED: exit $rc" ;;
    esac
    figure=$(grep -m1 '^figure' <<<"$out") || figure="no figure line"
    printf '%-22s | %s | %s in %d s\n' "${bench##*/}" "$figure" "$verdict" $((SECONDS - begin))
    if [ "$rc" -ne 0 ]; then
      tail -n 20 <<<"$out" | sed 's/^/    /'
      result=1
    fi
  done
  [ "$found" -eq 1 ] || { echo "no benchmark in the normal build"; return 1; }
  return "$result"
}

# The ThreadSanitizer build holds only the device library's and the PC/SC tests.
tsan_targets=(tst_devicelib_sim tst_tkscard tst_tkscardtables)
tsan_build() {
  local dir=$top/build-test-tsan
  cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUREVID_TSAN=ON \
    -DZUREVID_BENCH=OFF "${ci_flags[@]}" >/dev/null &&
    cmake --build "$dir" -j "$jobs" --target "${tsan_targets[@]}"
}
tsan_regex() {
  local IFS='|'
  echo "^(${tsan_targets[*]})\$"
}

stage "dependencies" bash "$top/scripts/install-deps.sh"
ccache --zero-stats >/dev/null 2>&1 || true
stage "format (clang-format)" check_format
stage "shell scripts (shellcheck)" check_shell
stage "normal build" build "$top/build-test-normal"
stage "normal tests" run_tests "$top/build-test-normal"
stage "benchmarks (short runs)" run_benches
stage "sanitize build" build "$top/build-test-sanitize" -DZUREVID_SANITIZE=ON -DZUREVID_BENCH=OFF
stage "sanitize tests" run_tests "$top/build-test-sanitize"
stage "thread sanitizer build" tsan_build
stage "thread sanitizer tests" run_tests "$top/build-test-tsan" -R "$(tsan_regex)"

echo "=== ccache"
ccache --show-stats 2>/dev/null | grep -E 'Hits|Misses|cache size|Cache size' || true
echo "=== total: $((SECONDS - started)) s"
if [ "$status" -ne 0 ]; then
  echo "failed stages: ${failed[*]}"
fi
exit $status
