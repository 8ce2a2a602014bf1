#!/usr/bin/env bash
# Installs what is missing, builds the program, installs the udev rule for the monitors, and starts
# the program. Only the program and what it needs are built, in build/ (its translations and
# default files included); the tests and benchmarks are built by scripts/test.sh.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/install-deps.sh"
echo "Building the program in $top/build"
bash "$top/scripts/build.sh" "$top/build" -DZUREVID_TESTS=OFF -DZUREVID_BENCH=OFF
bash "$top/scripts/install-udev-rule.sh" "$top/build"
exec "$top/build/bin/zurevid" "$@"
