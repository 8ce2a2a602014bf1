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

# Whether one of the maker's monitors is plugged in: a USB device with the vendor id the rule (and
# so the program) was built with.
monitor_attached() {
  local vendor id
  vendor=$(sed -n 's/.*ATTRS{idVendor}=="\([0-9A-Fa-f]\{4\}\)".*/\1/p' "$rule" | head -n 1)
  [ -n "$vendor" ] || return 1
  for id in /sys/bus/usb/devices/*/idVendor; do
    [ -r "$id" ] || continue
    [ "$(tr '[:upper:]' '[:lower:]' <"$id")" = "${vendor,,}" ] && return 0
  done
  return 1
}

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo install -D -m 0644 "$rule" "$target"
if command -v udevadm >/dev/null && $sudo udevadm control --reload-rules 2>/dev/null &&
  $sudo udevadm trigger --action=change --subsystem-match=hidraw --subsystem-match=usb 2>/dev/null; then
  exit 0
fi
# A monitor plugged in later gets the rule anyway; one already attached needs plugging in again.
if monitor_attached; then
  echo "udev did not reload its rules: unplug the monitor and plug it in again." >&2
fi
