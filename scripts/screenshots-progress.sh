#!/usr/bin/env bash
# A picture of the tool console with its step, bar, time left and Cancel, framed by a
# window manager under Xvfb, into docs/pictures/tool-console-progress.png. The widget
# test takes it when WK_SCREENSHOT_DIR is set. WK_BUILD_DIR picks the build folder.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${WK_BUILD_DIR:-$here/build}
out=$here/docs/pictures

cmake --build "$build" --target wk_app_test
mkdir -p "$out"
export WK_SCREENSHOT_DIR=$out QT_QPA_PLATFORM=xcb
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  openbox >/dev/null 2>&1 & wm=$!
  sleep 1
  "$0" --gtest_filter="ToolConsoleTest.CancelEndsTheRunningToolAndTheJob"
  status=$?
  kill "$wm"
  exit $status' "$build/tests/app/wk_app_test"
ls -l "$out"/tool-console-progress.png
