#!/bin/sh
# The window on a screen smaller than its form: under Xvfb at 640x480 it is shrunk to the
# screen and placed at its origin.
#   clamp_under_xvfb.sh <window_screenshot executable>
set -eu
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 640x480x24" "$1" "$out" 2>&1 | grep -F "mainMenuPage.png (640x480 at 0,0; screen 640x480)"
