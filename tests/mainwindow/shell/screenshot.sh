#!/bin/sh
# Pictures of the real main window under Xvfb, for a person to look at.
#   tests/mainwindow/shell/screenshot.sh <build folder> <output folder> [command-line words...]
set -eu
build=$1
out=$2
shift 2
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
  QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x900x24" "$build/tests/mainwindow/shell/window_screenshot" "$out" "$@"
