#!/usr/bin/env bash
# The start and choose screens of the real installers in a real X server, clicked with xdotool,
# with a stand-in zenity on PATH as the folder dialog: the test game's folder chosen (a wrong one
# first), a target ticked and built against the fake code host; then the Cobalt Verge installer,
# which has no targets and no setup for Linux, given a build root and a game folder: its "Build
# my recomp" stays off, the note says why, and nothing is fetched.
# Run with an X server of its own (see tests/CMakeLists.txt).
# Usage: choose_window_test.sh TEST_INSTALLER INSTALLER FAKE_HOST CLOSE_WINDOW PROBE COMMIT SETUP_SH
set -u
test_installer=$1 installer=$2 fake_host=$3 close_window=$4 probe=$5 commit=$6 setup=$7
source "$(dirname "$0")/lib.sh"
serve_test_game "$home" "$fake_host" "$commit" "$setup"

# The stand-in dialog answers each title with the folder in bin/answer-<title>, after which it
# leaves bin/asked-<title>.
mkdir -p "$home/bin"
cat > "$home/bin/zenity" <<'DIALOG'
#!/bin/sh
dir=$(dirname "$0")
cat "$dir/answer-$PICK_TITLE"
: > "$dir/asked-$PICK_TITLE"
DIALOG
chmod 755 "$home/bin/zenity"
answer() { rm -f "$home/bin/asked-$1"; printf '%s\n' "$2" > "$home/bin/answer-$1"; }
asked() {
  for _ in $(seq 300); do [ -e "$home/bin/asked-$1" ] && return; sleep 0.1; done
  fail "the dialog \"$1\" did not run"
}
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache PATH=$home/bin:$PATH QUORVANE_WEB=$web SDL_VIDEODRIVER=x11

bg=10131a panel=1a1f2b warn=e5b450 good=4cc38a edge=2a3142

# The test game: nothing found at first.
game="$home/Games/Test Verge"
mkdir -p "$game" "$home/Games/empty"
touch "$game/disc.iso" "$game/patch.exe"
title="The folder The test game files is installed in"
state=$home/.config/quorvane/test-verge-recomp.json
accent=3080ff
start_installer "Test Verge" "$test_installer"
until_pixel 62 167 $warn "the game is not found at first"
until_pixel 640 484 $bg "the primary button is disabled at first"
pixels $(points 200 158 420 176) | grep -vq "^$panel$" || fail "no sentence that the game was not found"

# A folder without the game: the message line tells why; then the right folder.
answer "$title" "$home/Games/empty/"
click 759 182
asked "$title"
for _ in $(seq 300); do pixels $(points 36 550 200 564) | grep -q "^$warn$" && break; sleep 0.1; done
pixels $(points 36 550 200 564) | grep -q "^$warn$" || fail "no message for a folder without the game"
[ "$(pixels 62,167)" = $warn ] || fail "a folder without the game was taken"

answer "$title" "  $game/  "
click 759 182
asked "$title"
until_pixel 62 167 $good "the chosen folder is not shown as found"
until_pixel 640 484 $accent "the primary button is not enabled"
pixels $(points 36 550 500 564) | grep -q "^$warn$" && fail "the message stays"
# "Chosen by you" is short: some ink where it starts, nothing where a longer sentence would go.
pixels $(points 76 158 190 176) | grep -vq "^$panel$" || fail "no sentence where it was found"
pixels $(points 200 158 420 176) | grep -vq "^$panel$" && fail "the sentence is not \"Chosen by you\""

# "Choose what to build", tick the second target, "Build 1".
click 749 505
until_pixel 332 202 $edge "the choose screen does not show the second tile unticked"
until_pixel 670 516 $bg "Build is enabled with nothing ticked"
click 450 208
until_pixel 332 202 $accent "the second tile is not ticked"
until_pixel 670 516 $accent "Build is not enabled with a tick"
click 764 537
for _ in $(seq 300); do
  log=$(ls "$home"/recomp/logs/test-verge-recomp-*.log 2>/dev/null | head -n1)
  [ -n "$log" ] && tail -n1 "$log" | grep -q '^== exit code' && break
  sleep 0.1
done
[ -n "$log" ] || fail "no build log: the build did not start"
tail -n1 "$log" | grep -Eq '^== exit code 0 after [0-9]+s$' || fail "the build did not succeed"
grep -qx "game: $game" "$log" || fail "the build's game folder"
grep -qx "choices=extra" "$log" || fail "the build's targets"
grep -q "\"game\": \"$game\"" "$state" || fail "state: $(cat "$state")"
# The log ends a moment before the done screen shows; a close on the work screen would only ask.
waitfor titled "Test Verge — recomp installer*" || fail "no done screen: '$(xdotool getwindowname "$win")'"
close_installer "$win"

# Cobalt Verge: a build root, then the game folder; "Build my recomp" stays off.
log=
game=$home/Discs
mkdir -p "$game"
touch "$game/disc1.iso" "$game/cvpatch.exe"
root="$home/picked root"
answer "Where to build it" "$root"
answer "The folder Cobalt Verge is installed in" "$game"
QUORVANE_WEB=http://127.0.0.1:9/ start_installer "Cobalt Verge" "$installer"
until_pixel 62 167 $warn "Cobalt Verge is not found at first"
click 759 308
asked "Where to build it"
click 759 182
asked "The folder Cobalt Verge is installed in"
until_pixel 62 167 $good "Cobalt Verge is not found after its folder was chosen"
[ "$(pixels 640,484)" = $bg ] || fail "Build my recomp is enabled without a setup for Linux"
[ "$("$probe" ink window "$win" 36 404 616 424 $bg)" -gt 0 ] || fail "the note does not say why it cannot build"
click 749 505
sleep 1
[ ! -e "$root/logs" ] || fail "a build without a setup started: $(ls -R "$root")"
close_installer "$win"
echo "choose window test passed"
