#!/usr/bin/env bash
# The start screen's folder dialogs and what stands in for them, in a real X server: a stand-in
# zenity that stays open until told shows that one dialog opens at a time, its buttons disabled
# meanwhile, and that an open one ends with the installer; a path pasted with Ctrl+V and a folder
# dropped on the window are taken as the game's, a wrong one told on the message line.
# Run with an X server of its own (see tests/CMakeLists.txt).
# Usage: dialog_window_test.sh TEST_INSTALLER CLOSE_WINDOW PROBE HAND_OVER
set -u
installer=$1 close_window=$2 probe=$3 hand_over=$4
source "$(dirname "$0")/lib.sh"
paster=
stop_paster() { [ -n "$paster" ] && kill $paster; }
on_exit_too=stop_paster

# The stand-in dialog leaves its pid in bin/runs, one line a run, and stays open until bin/go is
# there; then it ends with nothing chosen.
mkdir -p "$home/bin"
cat > "$home/bin/zenity" <<'DIALOG'
#!/bin/sh
dir=$(dirname "$0")
echo $$ >> "$dir/runs"
while [ ! -e "$dir/go" ]; do sleep 0.05; done
exit 1
DIALOG
chmod 755 "$home/bin/zenity"
runs() { [ -e "$home/bin/runs" ] && wc -l < "$home/bin/runs" || echo 0; }
until_runs() {
  for _ in $(seq 300); do [ "$(runs)" -ge "$1" ] && return; sleep 0.1; done
  fail "the dialog did not run $1 times"
}
export HOME=$home XDG_CONFIG_HOME=$home/.config PATH=$home/bin:$PATH SDL_VIDEODRIVER=x11

message_shown() { pixels $(points 36 550 300 564) | grep -q "^$warn$"; }
until_message() {
  for _ in $(seq 300); do message_shown && return; sleep 0.1; done
  fail "$1"
}
# paste TEXT: puts TEXT on the clipboard and presses Ctrl+V in the window.
paste() {
  [ -n "$paster" ] && kill $paster 2>/dev/null
  "$hand_over" paste "$1" > "$home/paster" &
  paster=$!
  for _ in $(seq 100); do [ -s "$home/paster" ] && break; sleep 0.1; done
  xdotool windowfocus --sync "$win" key ctrl+v
}

panel=1a1f2b edge=2a3142 warn=e5b450 good=4cc38a
game="$home/My Games/Test Verge"
mkdir -p "$game" "$home/empty"
touch "$game/disc.iso" "$game/patch.exe"

start_installer "Test Verge" "$installer"
until_pixel 62 167 $warn "the game is not found at first"
until_pixel 678 166 $edge "Choose folder… is not enabled at first"

# One dialog: both folder buttons go dim, and further presses open none. The pasted wrong folder
# comes after the presses, so once its message shows they have been handled.
click 759 182
until_runs 1
until_pixel 678 166 $panel "Choose folder… is not disabled while its dialog is open"
until_pixel 678 292 $panel "Change… is not disabled while a dialog is open"
click 759 182
click 759 308
paste "$home/empty"
until_message "no message for a pasted folder without the game"
[ "$(runs)" -eq 1 ] || fail "$(runs) dialogs opened at once"
: > "$home/bin/go"
xdotool mousemove --window "$win" 450 450  # off the buttons, which light up under it
until_pixel 678 166 $edge "Choose folder… is not enabled again after its dialog"
until_pixel 678 292 $edge "Change… is not enabled again after the dialog"
[ "$(runs)" -eq 1 ] || fail "a press made while the dialog was open opened one later"

# A path pasted, with white space and a trailing "/" around it, is the game's folder.
paste "  $game/ "
until_pixel 62 167 $good "the pasted folder is not taken"
message_shown && fail "the message stays after a good folder"

# A dialog still open when the installer ends goes with it.
rm -f "$home/bin/go"
click 759 308
until_runs 2
dialog=$(tail -n1 "$home/bin/runs")
kill -0 "$dialog" 2>/dev/null || fail "the second dialog is not running"
close_installer "$win"
kill -0 "$dialog" 2>/dev/null && fail "the dialog outlived the installer"

# A folder dropped on the window, as a file manager drops it: first one without the game.
start_installer "Test Verge" "$installer"
until_pixel 62 167 $warn "the game is not found in the second window"
"$hand_over" drop "$win" 450 300 "file://$home/empty" || fail "the window took no drop"
until_message "no message for a dropped folder without the game"
uri="file://$(printf '%s' "$game" | sed 's/ /%20/g')"
"$hand_over" drop "$win" 450 300 "$uri" || fail "the window took no second drop"
until_pixel 62 167 $good "the dropped folder is not taken"
close_installer "$win"
echo "dialog window test passed"
