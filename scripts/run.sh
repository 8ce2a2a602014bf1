#!/usr/bin/env bash
# Installs what is missing, builds, installs the udev rule for the monitors, and starts the program.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/install-deps.sh"
bash "$top/scripts/build.sh" "$top/build"
bash "$top/scripts/install-udev-rule.sh" "$top/build"
exec "$top/build/bin/zurevid" "$@"
