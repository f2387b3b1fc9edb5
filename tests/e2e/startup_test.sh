#!/usr/bin/env bash
# Start-up paths that end before the window: the usage, the fatal stop of a broken manifest, and
# no display to show the window on.
# Usage: startup_test.sh INSTALLER BROKEN_INSTALLER ESCAPING_INSTALLER
set -u
installer=$1 broken=$2 escaping=$3
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
# The release check of a "v" version reaches a closed port on loopback, never the code host.
export HOME=$home XDG_CONFIG_HOME=$home/.config QUORVANE_API=http://127.0.0.1:9
unset DISPLAY WAYLAND_DISPLAY

"$installer" -help 2>"$home/err"; s=$?
[ $s -eq 0 ] || fail "-help exit status $s"
grep -q "render each screen into this folder as a PNG, then quit" "$home/err" || fail "usage: $(cat "$home/err")"

"$installer" -bogus 2>"$home/err"; s=$?
[ $s -eq 2 ] || fail "-bogus exit status $s"
grep -q "start building at once" "$home/err" || fail "usage after a bad flag: $(cat "$home/err")"
[ -e "$home/.config/quorvane/launcher.log" ] && fail "a bad flag wrote a start line"

SDL_VIDEODRIVER=dummy timeout 20 "$broken" 2>"$home/err"; s=$?
[ $s -eq 1 ] || fail "broken manifest exit status $s"
grep -q "^launcher.json: " "$home/err" || fail "stderr: $(cat "$home/err")"
log=$home/.config/quorvane/launcher.log
grep -q " start $broken " "$log" || fail "no start line: $(cat "$log")"
grep -q " stopped: launcher.json: " "$log" || fail "no stop line: $(cat "$log")"
# A manifest whose source would be unpacked outside the build root stops start-up the same way.
SDL_VIDEODRIVER=dummy timeout 20 "$escaping" 2>"$home/err"; s=$?
[ $s -eq 1 ] || fail "escaping manifest exit status $s"
grep -qF 'launcher.json: sources[0].dir: "../tools" is not a folder inside the build root' "$home/err" ||
  fail "stderr: $(cat "$home/err")"
grep -qF " stopped: launcher.json: sources[0].dir: " "$log" || fail "no stop line: $(cat "$log")"
# No display: none named, or one named that cannot be opened (SDL would fall back on its offscreen
# driver). The program ends at once, saying why and how to run it.
for display in "" ":97"; do
  env -u SDL_VIDEODRIVER DISPLAY=$display timeout 20 "$installer" 2>"$home/err"; s=$?
  [ $s -eq 1 ] || fail "no display ($display): exit status $s"
  grep -q "^no display to open the window on: .*-shots DIR" "$home/err" || fail "no display ($display): $(cat "$home/err")"
done
grep -q " stopped: no display to open the window on: " "$log" || fail "no stop line: $(cat "$log")"
# A driver asked for by name is used as it is: the dummy one runs without any display, until it
# is told to end.
SDL_VIDEODRIVER=dummy timeout 2 "$installer" 2>"$home/err"; s=$?
[ $s -eq 124 ] || fail "the dummy driver ended with status $s: $(cat "$home/err")"
echo "startup test passed"
