#!/usr/bin/env bash
# The start screen of the real installer in a real X server notices the game by itself: the
# game's files put in the build folder's `game` folder show the game as found, and one taken away
# shows it missing again, while the pointer stays away from the window.
# Run with an X server of its own (see tests/CMakeLists.txt).
# Usage: notice_window_test.sh TEST_INSTALLER CLOSE_WINDOW PROBE
set -u
installer=$1 close_window=$2 probe=$3
source "$(dirname "$0")/lib.sh"
export HOME=$home XDG_CONFIG_HOME=$home/.config SDL_VIDEODRIVER=x11

bg=10131a warn=e5b450 good=4cc38a accent=3080ff

mkdir -p "$home/.config/quorvane"
printf '{"root": "%s"}' "$home/root" > "$home/.config/quorvane/test-verge-recomp.json"
game=$home/root/test-verge-recomp/game
xdotool mousemove 1279 1023  # off the window, and it stays there
start_installer "Test Verge" "$installer"
until_pixel 62 167 $warn "the game is not found at first"
until_pixel 640 484 $bg "the primary button is disabled at first"  # no face, its outline only

mkdir -p "$game"
touch "$game/disc.iso" "$game/PATCH.EXE"
until_pixel 62 167 $good "the game put in the build folder is not shown as found"
until_pixel 640 484 $accent "the primary button is not enabled"

rm "$game/PATCH.EXE"
until_pixel 62 167 $warn "the game that lost a file is still shown as found"
until_pixel 640 484 $bg "the primary button stays enabled"

close_installer "$win"
echo "notice window test passed"
