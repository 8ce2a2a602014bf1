#!/bin/bash
# Saves pictures of the main window's form under a virtual X server, for a person to look at.
#   mainwindow/form/screenshots.sh BUILD_DIR [OUTPUT_FOLDER] [PAGE_NAME... | all | header]
# Without page names: the main menu, the release-or-beta firmware page, the data viewer page and
# header-states.png, the header in each state the window shows (no device, several, each source).
set -euo pipefail
build=${1:?usage: screenshots.sh BUILD_DIR [OUTPUT_FOLDER] [PAGE_NAME... | all | header]}
out=${2:-$build/form-screenshots}
shift $(( $# >= 2 ? 2 : 1 ))
tool=$build/tests/mainwindow/form/form_screenshots
[ -x "$tool" ] || { echo "build the form_screenshots target first: $tool" >&2; exit 1; }
if command -v xvfb-run >/dev/null; then
  xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb "$tool" "$out" "$@"
else
  echo "xvfb-run not found (Debian package xvfb); using the offscreen platform" >&2
  QT_QPA_PLATFORM=offscreen "$tool" "$out" "$@"
fi
echo "saved in $out"
