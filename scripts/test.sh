#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: a normal build, and a
# build with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/install-deps.sh"
jobs=$(nproc)
status=0
for variant in normal sanitize; do
  dir="$top/build-test-$variant"
  extra=()
  [ "$variant" = sanitize ] && extra=(-DZUREVID_SANITIZE=ON -DZUREVID_BENCH=OFF)
  echo "=== $variant build"
  bash "$top/scripts/build.sh" "$dir" "${extra[@]}"
  echo "=== $variant tests"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 600) || status=1
done
exit $status
