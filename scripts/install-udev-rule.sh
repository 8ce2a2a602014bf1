#!/usr/bin/env bash
# Installs the udev rule made by the build (folder given, default build/) so that the user at the
# seat may open the maker's monitors, and has udev apply it to monitors already plugged in.
# Runs as root, or through sudo when it is available.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$top/build}
rule="$dir/udev/70-zurevid-monitors.rules"
target=/etc/udev/rules.d/70-zurevid-monitors.rules
if [ ! -f "$rule" ]; then
  echo "No udev rule in $dir: build first." >&2
  exit 1
fi
cmp -s "$rule" "$target" 2>/dev/null && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo install -D -m 0644 "$rule" "$target"
if command -v udevadm >/dev/null && $sudo udevadm control --reload-rules 2>/dev/null; then
  $sudo udevadm trigger --action=change --subsystem-match=hidraw --subsystem-match=usb || true
else
  echo "udev did not reload its rules: unplug the monitor and plug it in again." >&2
fi
