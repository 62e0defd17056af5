#!/usr/bin/env bash
# Pictures of the selection dialogs (main binary, MR logo, CD burner, CDDA tracks), framed by a window manager under Xvfb, into
# docs/pictures/select-*.png. The offscreen widget test takes them when
# WK_SCREENSHOT_DIR is set. WK_BUILD_DIR picks the build folder (default build/).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${WK_BUILD_DIR:-$here/build}
out=$here/docs/pictures

cmake --build "$build" --target dialogs_qt_tests
mkdir -p "$out"
export WK_SCREENSHOT_DIR=$out QT_QPA_PLATFORM=xcb
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  openbox >/dev/null 2>&1 & wm=$!
  sleep 1
  "$0" --gtest_filter="SelectionDialog.*:LogoDialog.*:BurnerDialog.ListOkDoubleClickAndCancel:CddaDialog.*"
  status=$?
  kill "$wm"
  exit $status' "$build/tests/dialogs/dialogs_qt_tests"
ls -l "$out"/select-*.png
