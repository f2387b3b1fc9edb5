#!/usr/bin/env bash
# The screenshot mode of the real executables: without any display on the dummy video driver, at
# scale 1, for the real game (no choices: six files) and the test game (seven), and with no driver
# named at all; in a real X server whose desktop scale is 2 (Xft.dpi 192) and whose screen holds
# the window at that scale; into a folder that cannot be made. The files of the work, done and
# fail scenes are probed where those screens put their bar, buttons and output lines. Run with an
# X server of its own, 1920 x 1200.
# Usage: shots_test.sh INSTALLER TEST_INSTALLER PROBE
set -u
installer=$1 test_installer=$2 probe=$3
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache TMPDIR=$home/tmp
mkdir -p "$TMPDIR"

# shots PROGRAM DIR [ENV...]: the mode run to its end, which must come by itself with status 0.
shots() {
  local program=$1 dir=$2
  shift 2
  env "$@" timeout 60 "$program" -shots "$dir"
  local s=$?
  [ $s -eq 0 ] || fail "$program -shots $dir ended with status $s"
}
# The files in DIR and their sizes, one line each.
listing() { for f in $(cd "$1" && ls); do echo "$f $("$probe" size "$1/$f")"; done; }
expect_files() {  # dir count width height
  local want=
  for ((i = 0; i < $2; ++i)); do want+="screen-$i.png $3 $4"$'\n'; done
  [ "$(listing "$1")"$'\n' = "$want" ] || fail "$1 holds: $(listing "$1")"
}

shots "$installer" "$home/real" -u DISPLAY SDL_VIDEODRIVER=dummy
expect_files "$home/real" 6 900 580
shots "$test_installer" "$home/test" -u DISPLAY SDL_VIDEODRIVER=dummy
expect_files "$home/test" 7 900 580
# Nor does it need the driver named, on a machine without any display.
shots "$installer" "$home/bare" -u DISPLAY -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY
expect_files "$home/bare" 6 900 580
[ -e "$XDG_CONFIG_HOME/quorvane/test-verge-recomp.json" ] && fail "the screenshot mode wrote the saved state"

# What the scenes show, at the real game's accent (d4a72c) and the palette's colours.
at() { "$probe" png "$home/real/screen-$1.png" "$2,$3"; }
inked() { [ "$("$probe" ink png "$home/real/screen-$1.png" "${@:2}")" -gt 0 ]; }  # scene x0 y0 x1 y1 background
has() { [ "$("$probe" ink png "$home/real/screen-$1.png" "${@:2}")" -lt $((($4 - $2) * ($5 - $3))) ]; }  # ... colour
accent=d4a72c sweep=ffd95e panel=1a1f2b bg=10131a box=0a0c11 edge=2a3142 bad=ff6b6b

# Scene 2, work: step 4 of 11 fills 3/11 of the track, to x 261.8; captured at update 23, the
# sweep starts at 36 + 23/90 of the fill (93.7) and is 60 long.
[ "$(at 2 258 203)" = $accent ] || fail "scene 2: the fill ends early: $(at 2 258 203)"
[ "$(at 2 265 203)" = $panel ] || fail "scene 2: the fill runs on: $(at 2 265 203)"
[ "$(at 2 91 203)" = $accent ] && [ "$(at 2 96 203)" = $sweep ] && [ "$(at 2 151 203)" = $sweep ] \
  && [ "$(at 2 157 203)" = $accent ] || fail "scene 2: the sweep is not at 93.7"
inked 2 36 162 700 184 $bg || fail "scene 2: no status line"
inked 2 36 222 500 240 $bg || fail "scene 2: no elapsed time"
[ "$(at 2 450 300)" = $bg ] || fail "scene 2: an output box without details"
[ "$(at 3 450 300)" = $box ] || fail "scene 3: no output box"

# Scene 4, done: two Play buttons with their labels, nothing below them, the side buttons.
[ "$(at 4 40 225)" = $accent ] && [ "$(at 4 40 297)" = $accent ] || fail "scene 4: not two Play buttons"
[ "$(at 4 40 369)" = $bg ] || fail "scene 4: a third Play button"
for y in 196 268; do inked 4 100 $((y + 10)) 400 $((y + 48)) $accent || fail "scene 4: the button at $y has no label"; done
[ "$(at 4 618 217)" = $edge ] && [ "$(at 4 618 271)" = $edge ] && [ "$(at 4 618 325)" = $edge ] \
  || fail "scene 4: the three side buttons"

# Scene 5, fail: the title in bad, a two-line reason, the box at its usual top of 220 holding the
# 11 non-blank lines of the fifteen, at 232 + 16.5 i, and nothing after them.
has 5 36 120 300 150 $bad || fail "scene 5: no title in bad"
[ "$(at 5 450 218)" = $bg ] && [ "$(at 5 450 222)" = $box ] || fail "scene 5: the box does not start at 220"
for i in $(seq 0 11); do
  y=$(((2 * 232 + 33 * i) / 2))
  if [ "$i" -lt 11 ]; then
    inked 5 52 $((y + 2)) 852 $((y + 14)) $box || fail "scene 5: output line $i is missing"
  else
    inked 5 52 $((y + 2)) 852 $((y + 14)) $box && fail "scene 5: a twelfth output line"
  fi
done
[ "$(at 5 212 538)" = $edge ] || fail "scene 5: Open the log is not enabled"

# Device pixels at a desktop scale of 2, through a real window.
echo 'Xft.dpi: 192' | xrdb -merge || fail "xrdb"
shots "$test_installer" "$home/scaled" SDL_VIDEODRIVER=x11
expect_files "$home/scaled" 7 1800 1160
[ "$("$probe" png "$home/scaled/screen-2.png" 500,406 540,406 | tr '\n' ' ')" = "3080ff 1a1f2b " ] \
  || fail "scene 2 at scale 2: the fill does not end at 2 x 261.8"

# A folder that cannot be made: nothing is written, and the mode still ends by itself.
touch "$home/blocker"
shots "$installer" "$home/blocker/shots" -u DISPLAY SDL_VIDEODRIVER=dummy
[ -e "$home/blocker/shots" ] && fail "a shots folder inside a file"
echo "shots test passed"
