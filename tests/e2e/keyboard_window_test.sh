#!/usr/bin/env bash
# The real installer in a real X server driven by the keyboard alone (xdotool key, no click):
# Enter on the start screen's main button, Enter on the choose screen's Build, Enter on the
# done screen's first Play, which starts the launcher. Then a failing build: Ctrl+C on the fail
# screen puts its reason and output on the clipboard, read back with xclip.
# Run with an X server of its own (see tests/CMakeLists.txt).
# Usage: keyboard_window_test.sh INSTALLER FAKE_HOST CLOSE_WINDOW PROBE COMMIT SETUP_SH
set -u
installer=$1 fake_host=$2 close_window=$3 probe=$4 commit=$5 setup=$6
source "$(dirname "$0")/lib.sh"
serve_test_game "$home" "$fake_host" "$commit" "$setup"

stage_test_home '"picked": ["main"]'
build=$home/root/test-verge-recomp
accent=3080ff

key() { xdotool key --window "$win" "$@"; }

start_installer "Test Verge" "$installer"
xdotool mousemove --window "$win" 5 5  # the pointer out of the way, and then still
bg=10131a
# Each key waits for the frame it acts on: a key before the first frame meets no control.
# The start screen's "Choose what to build" has the focus.
until_pixel 640 484 $accent "the start screen's main button is enabled"
key Return
# The choose screen, its first target ticked; Build has the focus, Enter builds.
until_pixel 66 214 $accent "Enter did not open the choose screen"
[ "$(pixels 660,506)" = $bg ] || fail "a ring shows before a key is used on the choose screen"
key Return
until_pixel 100 220 $accent "Enter on Build did not build to the done screen"
# The done screen's first Play button: Space presses it as well as Enter.
key space
for _ in $(seq 100); do [ -s "$build/played.txt" ] && break; sleep 0.1; done
[ -s "$build/played.txt" ] || fail "Space on Play did not start the launcher"
close_installer "$win"

# A build that fails: Ctrl+C copies what the fail screen shows.
TEST_SETUP=fail start_installer "Test Verge" "$installer" -build
until_pixel 700 538 $accent "no fail screen (Try again)"
for _ in $(seq 50); do
  key ctrl+c
  sleep 0.2
  copied=$(xclip -selection clipboard -o 2>/dev/null) && [ -n "$copied" ] && break
done
case "$copied" in
  "The game files are damaged"$'\n\n'*"ERROR: Setup stopped: the game files are damaged"*) ;;
  *) fail "the clipboard holds: $copied" ;;
esac
# Escape does nothing here; Tab moves the focus off Try again, onto Back (it wraps), ringed.
key Escape
sleep 0.3
[ "$(pixels 764,515)" = $bg ] || fail "Escape showed a ring on the fail screen"
key Tab
until_pixel 116 515 $accent "no ring around Back after Tab"
close_installer "$win"
