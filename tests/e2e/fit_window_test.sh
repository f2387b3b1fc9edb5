#!/usr/bin/env bash
# The window on a 1280 x 720 screen whose desktop scale is 1.25 (Xft.dpi 120): at that scale it
# would be 1125 x 725 and lose its bottom rows. It opens at the largest scale that fits, centred,
# and its bottom row (the message line, the primary button) shows and answers. With no folder
# dialog program the message line says what to install.
# Run with an X server of its own whose screen is 1280 x 720 (see tests/CMakeLists.txt).
# Usage: fit_window_test.sh TEST_INSTALLER CLOSE_WINDOW PROBE
set -u
installer=$1 close_window=$2 probe=$3
source "$(dirname "$0")/lib.sh"

read -r sw sh < <(xdotool getdisplaygeometry)
[ "$sw x $sh" = "1280 x 720" ] || fail "the screen is $sw x $sh"
echo 'Xft.dpi: 120' | xrdb -merge || fail "xrdb"

# The game found, so that the primary button is lit; no dialog program on PATH.
stage_test_home
mkdir -p "$home/bin"
start_installer "Test Verge" env PATH="$home/bin" "$installer"

geometry=$(xdotool getwindowgeometry "$win")
read -r x y < <(printf '%s\n' "$geometry" | sed -n 's/.*Position: \([0-9-]*\),\([0-9-]*\).*/\1 \2/p')
read -r w h < <(printf '%s\n' "$geometry" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p')
# The scale that fits 580 logical rows into 720: 720 / 580.
[ "$h" -eq 720 ] && [ "$w" -eq 1117 ] || fail "the window is $w x $h, not 1117 x 720"
[ "$x" -eq $(((1280 - w) / 2)) ] && [ "$y" -eq 0 ] || fail "the window is at $x,$y, not centred"

# Logical points in device pixels at that scale, for the clicks and looks of lib.sh.
at() { printf '%s,%s' $(($1 * 720 / 580)) $(($2 * 720 / 580)); }
warn=e5b450 good=4cc38a panel=1a1f2b accent=3080ff

until_pixel 62 167 $good "the game is not shown as found"
until_pixel 640 526 $accent "the primary button's bottom is not shown"
# "Choose folder…" with no dialog program: the message line, at the window's bottom, says so.
click 759 182
for _ in $(seq 300); do pixels $(points 36 550 300 562) | grep -q "^$warn$" && break; sleep 0.1; done
pixels $(points 36 550 300 562) | grep -q "^$warn$" || fail "no message line for a missing dialog program"
# The primary button answers at its bottom edge: the choose screen's first tile shows.
click 700 528
until_pixel 40 208 $panel "the primary button did not lead to the choose screen"
close_installer "$win"
echo "fit window test passed"
