#!/usr/bin/env bash
# The CPU share of the real installer's window while the work screen animates, beside the done
# screen in the same run: the test game built under Xvfb against the fake code host, its setup
# waiting, and the installer's own user and system time read from /proc/<pid>/stat over a span.
# Scale 1, and scale 2 through Xft.dpi 192. Prints one line per case, as % of one core.
# Usage: bench/work_cpu.sh BUILD_DIR [SECONDS]
set -u
build=$(cd "$1" && pwd) span=${2:-20}
src=$(cd "$(dirname "$0")/.." && pwd)
installer=$build/test-installer fake_host=$build/tests/fake_host_main close_window=$build/tests/close_window
commit=$(sed -n 's/^INSTALLER_COMMIT:STRING=//p' "$build/CMakeCache.txt")
setup=$src/tests/fixtures/test-verge-setup.sh
for f in "$installer" "$fake_host" "$close_window"; do [ -x "$f" ] || { echo "no $f: build the tests first"; exit 1; }; done

home=$(mktemp -d)
pid= server= xvfb=
trap '[ -n "$pid" ] && kill $pid 2>/dev/null; [ -n "$server" ] && kill $server 2>/dev/null; [ -n "$xvfb" ] && kill $xvfb 2>/dev/null; rm -rf "$home"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
source "$src/tests/e2e/lib.sh"
serve_test_game "$home" "$fake_host" "$commit" "$setup"
export HOME=$home XDG_CONFIG_HOME=$home/.config QUORVANE_WEB=$web SDL_VIDEODRIVER=x11
unset GDK_SCALE
mkdir -p "$home/game" "$home/.config/quorvane"
touch "$home/game/disc.iso" "$home/game/patch.exe"
state=$home/.config/quorvane/test-verge-recomp.json

ticks=$(getconf CLK_TCK)
# The installer's user and system time so far, in clock ticks.
cpu() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$pid/stat"; }
# share WHAT: the installer's CPU over the span, as % of one core.
share() {
  local t0 c0 t1 c1
  t0=$(date +%s.%N) c0=$(cpu)
  sleep "$span"
  t1=$(date +%s.%N) c1=$(cpu)
  awk -v c="$((c1 - c0))" -v hz="$ticks" -v t0="$t0" -v t1="$t1" -v what="$1" \
    'BEGIN { printf "%-34s %5.2f %% of a core\n", what, 100 * c / hz / (t1 - t0) }'
}
ready() { grep -qs '^ready$' "$home"/root/logs/*.log; }
waitfor() { for _ in $(seq 300); do "$@" && return 0; sleep 0.1; done; return 1; }

for dpi in 96 192; do
  scale=$((dpi / 96))
  # An X server of its own, whose resources stay when the last client leaves.
  mkfifo "$home/display"
  Xvfb -displayfd 3 -screen 0 2000x1400x24 -nolisten tcp -noreset 3>"$home/display" >/dev/null 2>&1 &
  xvfb=$!
  read -r -t 20 number <"$home/display" || fail "Xvfb did not start"
  rm "$home/display"
  export DISPLAY=:$number
  echo "Xft.dpi: $dpi" | xrdb -merge

  # A build that leaves its launchers, for the done screen at the end.
  rm -rf "$home/root"
  printf '{"root": "%s", "game": "%s"}' "$home/root" "$home/game" > "$state"
  "$installer" -build &
  pid=$!
  win=$(window "Test Verge")
  [ -n "$win" ] || fail "no window"
  waitfor grep -qs '^== exit code 0' "$home"/root/logs/*.log || fail "the first build did not succeed"
  close_installer "$win"
  rm "$home"/root/logs/*.log

  TEST_SETUP=hang "$installer" -build &
  pid=$!
  win=$(window "Test Verge")
  [ -n "$win" ] || fail "no window"
  waitfor ready || fail "the setup did not start"
  sleep 2  # past the first frames' faces
  share "work screen, scale $scale"
  xdotool mousemove --window "$win" $((116 * scale)) $((538 * scale)) click 1 mousemove 1999 1399  # Show details
  sleep 1
  share "work screen with details, scale $scale"
  close_installer "$win"

  # The same installer on the done screen the build left, with nothing moving.
  "$installer" &
  pid=$!
  win=$(window "Test Verge")
  [ -n "$win" ] || fail "no window"
  sleep 2
  share "done screen (still), scale $scale"
  close_installer "$win"

  kill $xvfb
  wait $xvfb 2>/dev/null
  xvfb=
done
