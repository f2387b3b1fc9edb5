#!/usr/bin/env bash
# The work, done and fail screens of the real installer in a real X server at scale 1, driven by
# xdotool against the fake code host: a build followed to the done screen with its progress in
# the title and a call for attention, then Play and the shortcuts; a failing build and Try again;
# the details of a running build and Cancel. Run with an X server of its own.
# Usage: screens_test.sh INSTALLER FAKE_HOST CLOSE_WINDOW COMMIT SETUP_SH PROBE
set -u
installer=$1 fake_host=$2 close_window=$3 commit=$4 setup=$5 probe=$6
source "$(dirname "$0")/lib.sh"
serve_test_game "$home" "$fake_host" "$commit" "$setup"

stage_test_home
applog=$home/.config/quorvane/launcher.log
repo=$home/root/test-verge-recomp

# The newest build's log, once it has its last line.
logged_end() {
  log=$(ls -t "$home"/root/logs/test-verge-recomp-*.log 2>/dev/null | head -n1)
  [ -n "$log" ] && tail -n1 "$log" | grep -q '^== exit code'
}

# What the window shows (win is its id), in logical pixels at scale 1.
is() { [ "$("$probe" window "$win" "$1,$2")" = "$3" ]; }                           # x y colour
inked() { [ "$("$probe" ink window "$win" "$@")" -gt 0 ]; }                        # x0 y0 x1 y1 background
has() { [ "$("$probe" ink window "$win" "$@")" -lt $((($3 - $1) * ($4 - $2))) ]; }  # x0 y0 x1 y1 colour
# Moves the pointer off the window, where it lights up no button: each click is followed by it.
park() { xdotool mousemove 1279 1023; }
# start_build SETUP_MODE: a build with the test setup in that mode, its window `win`, the logs of
# earlier ones gone.
start_build() {
  rm -f "$home"/root/logs/*.log
  TEST_SETUP=$1 start_installer "Test Verge" "$installer" -build
}

# The test game's accent and the palette's colours; its title without a build's progress; where
# the done and fail screens tell themselves apart.
accent=3080ff box=0a0c11 bg=10131a warn=e5b450
plain="Test Verge — recomp installer *"
done_screen() { is 40 225 $accent && is 40 297 $accent; }  # two Play buttons
fail_screen() { is 450 221 $box && is 668 538 $accent; }    # the output box and Try again
park

# A build followed to its end while the user looks elsewhere.
start_build gate
waitfor titled "33% · $plain" || fail "the work screen's title is '$(xdotool getwindowname "$win")'"
# The title changes after the update; the frame that shows it comes after.
waitfor is 450 203 1a1f2b || fail "no progress track"
"$probe" unfocus
# Two frames drawn after the focus went: the loop has seen it go.
"$probe" changes "$win" 36 196 864 210 2 || fail "the work screen does not animate"
"$probe" urgent "$win" && fail "attention asked before the end"
touch "$home/gate"
waitfor done_screen || fail "no done screen"
waitfor titled "$plain" || fail "the done screen's title is '$(xdotool getwindowname "$win")'"
titled "*%*" && fail "progress left in the title"
waitfor "$probe" urgent "$win" || fail "a build that ended unseen asked for no attention"
# What the build left works from there: Play on its first launcher, "Extra (recomp).sh", and the
# shortcuts to both.
click 246 225 && park
waitfor grep -qx "$repo/Extra (recomp).sh" "$repo/played.txt" 2>/dev/null || fail "the launcher did not start"
click 739 217 && park
entries() { [ "$(ls "$home"/.local/share/applications/test-verge-recomp-*.desktop 2>/dev/null | wc -l)" -eq 2 ]; }
waitfor entries || fail "shortcuts: $(ls -R "$home/.local/share" 2>&1)"

close_installer "$win"

# A failing build, and Try again.
start_build fail
waitfor fail_screen || fail "no fail screen"
is 212 538 2a3142 || fail "Open the log is not enabled"
inked 36 120 300 150 $bg || fail "no title"
inked 52 232 852 246 $box || fail "no output in the box"
failures() { [ "$(grep -c ' setup exit 3: ' "$applog")" -eq "$1" ]; }
failures 1 || fail "outcome lines: $(cat "$applog")"
# A double-click on Try again builds once: its second click meets the work screen's new Cancel,
# or the fail screen's new Try again, neither of which takes it.
sleep 0.5
xdotool mousemove --window "$win" 764 538 click --repeat 2 --delay 80 1 && park
waitfor failures 2 || fail "Try again started no build"
waitfor fail_screen || fail "no fail screen after the second build"
sleep 1
failures 2 || fail "a double-click on Try again built $(grep -c ' setup exit 3: ' "$applog") times"
close_installer "$win"

# A running build: its details, then Cancel.
start_build hang
ready() { log=$(ls "$home"/root/logs/test-verge-recomp-*.log 2>/dev/null | head -n1); [ -n "$log" ] && grep -q '^ready$' "$log"; }
waitfor ready || fail "the setup did not start"
pids=$(sed -n 's/^\(setup\|child\|grandchild\|detached\) \([0-9]*\)$/\2/p' "$log")
[ $(echo $pids | wc -w) -eq 4 ] || fail "pids: $pids"
waitfor titled "33% · $plain" || fail "the work screen's title is '$(xdotool getwindowname "$win")'"
waitfor is 450 300 $bg || fail "details before they were asked for"
click 116 538 && park
waitfor is 450 300 $box || fail "Show details showed no output box"
inked 52 268 852 284 $box || fail "the output box is empty"
# A double-click on Cancel asks and stops nothing: the second click lands on the new Keep building.
xdotool mousemove --window "$win" 784 538 click --repeat 2 --delay 80 1 && park
question() { has 212 530 548 546 $bg; }
waitfor question || fail "Cancel asked nothing"
sleep 1
titled "33% · $plain" || fail "the double-click on Cancel stopped the build"
question || fail "the question went before its time"
click 624 538 && park  # Stop
waitfor titled "$plain" || fail "Stop left the title '$(xdotool getwindowname "$win")'"
waitfor has 36 548 864 566 $warn || fail "no message after Cancel"
is 450 300 $box && fail "still the work screen after Cancel"
# The start screen: its game card, and its main button enabled for the game that is there.
waitfor is 450 125 1a1f2b && is 640 505 $accent || fail "Cancel did not lead to the start screen"
waitfor logged_end || fail "the cancelled build's log has no last line"
tail -n1 "$log" | grep -Eq '^== exit code -2 after [0-9]+s$' || fail "the cancelled build ended: $(tail -n1 "$log")"
gone() {
  for p in $pids; do
    if [ -e /proc/$p ] && ! grep -q '^[^ ]* ([^)]*) Z' /proc/$p/stat; then return 1; fi
  done
}
waitfor gone || fail "processes of the setup are still there"
close_installer "$win"
echo "screens test passed"
