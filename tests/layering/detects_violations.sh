#!/usr/bin/env bash
# The layering test must fail on a tree that breaks the rules: configures the fixture tree (a
# core-only library linking a higher folder's library, and Qt Widgets through it, and window code
# in a folder below the window's) and expects the check to fail naming the three faults, and
# nothing about the clean libraries.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake -S "$here/fixture" -B "$work" -G Ninja -DZUREVID_CMAKE_HELPERS="$top/cmake" >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; exit 1; }
if (cd "$work" && ctest -R '^layering$' --output-on-failure >"$work/check.log" 2>&1); then
  echo "the layering check passed a tree with an upward link"
  cat "$work/check.log"
  exit 1
fi
cat "$work/check.log"
expected=("low (low) links high of the higher folder high" "low links Qt Widgets"
  "low_window (low) compiles window code outside win/")
for line in "${expected[@]}"; do
  grep -qF "$line" "$work/check.log" || { echo "missing: $line"; exit 1; }
done
if grep -E '^(base|high|win|win_parts)[ :]' "$work/check.log"; then
  echo "a clean library was reported"
  exit 1
fi
echo "the three faults were found"
