#!/bin/bash
# Saves pictures of the data viewer page filled from fixture cards (one after a sync with the online
# logbook's stand-in) and of the login and result-settings dialogs, under a virtual X server, and
# renders the pages of the printout made from them with pdftoppm, for a person to look at.
#   viewer/screenshots.sh BUILD_DIR [OUTPUT_FOLDER]
set -euo pipefail
build=${1:?usage: screenshots.sh BUILD_DIR [OUTPUT_FOLDER]}
out=${2:-$build/viewer-screenshots}
tool=$build/tests/viewer/viewer_screenshots
[ -x "$tool" ] || { echo "build the viewer_screenshots target first: $tool" >&2; exit 1; }
mkdir -p "$out"
# The logbook's stand-in is a script of the test tree (tests/testpaths.h).
ZUREVID_SOURCE_DIR=$(cd "$(dirname "$0")/.." && pwd)
ZUREVID_BINARY_DIR=$(cd "$build" && pwd)
export ZUREVID_SOURCE_DIR ZUREVID_BINARY_DIR
# No keyring is asked: sign-ins last for the run.
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/zurevid-screenshots-bus
if command -v xvfb-run >/dev/null; then
  xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb "$tool" "$out"
else
  echo "xvfb-run not found (Debian package xvfb); using the offscreen platform" >&2
  QT_QPA_PLATFORM=offscreen "$tool" "$out"
fi
command -v pdftoppm >/dev/null || { echo "pdftoppm not found (Debian package poppler-utils)" >&2; exit 1; }
pdftoppm -png -r 110 "$out/viewer-print.pdf" "$out/viewer-print-page"
echo "saved in $out"
