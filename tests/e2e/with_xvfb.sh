#!/usr/bin/env bash
# Runs a command with DISPLAY set to an X server of its own, on a display Xvfb picks itself
# (-displayfd), which keeps what clients set (such as resources) when the last one leaves. Tests
# that start X servers still take turns (see tests/CMakeLists.txt).
# XVFB_SCREEN sets the screen's size and depth (1280x1024x24 unless set).
# Usage: with_xvfb.sh COMMAND [ARG...]
set -u
dir=$(mktemp -d)
mkfifo "$dir/fd"
Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1280x1024x24}" -nolisten tcp -noreset 3>"$dir/fd" >"$dir/log" 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -rf "$dir"' EXIT
read -r -t 20 display <"$dir/fd" || { echo "Xvfb did not start:"; cat "$dir/log"; exit 1; }
# A "v" version checks for releases at start: it reaches a closed port on loopback, never the code host.
export QUORVANE_API=${QUORVANE_API:-http://127.0.0.1:9}
DISPLAY=:$display "$@"
