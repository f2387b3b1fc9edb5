#!/usr/bin/env bash
# What the window costs: the CPU of the installer and of the X server together, each read from
# /proc/<pid>/stat, over MEASURE seconds (20) in a real window under Xvfb at scale 1 and 2: the
# start screen idle, the pointer moving over its buttons, the work screen animating its sweep and
# clock with its details hidden, and with details while a setup prints ten lines a second. Given a second build folder, it measures that build's
# installer the same way in the same run, by turns, as the reference.
# Usage: bench/window_cpu.sh BUILD_DIR [REFERENCE_BUILD_DIR]
#   (ROUNDS=3 MEASURE=20 SETTLE=3 SCENES="idle pointer sweep work" SCALES="1 2")
# A build folder is a configured and built tree (the test game's installer, the fake code host,
# close_window).
set -u
here=$(cd "$(dirname "$0")" && pwd)
rounds=${ROUNDS:-3} measure=${MEASURE:-20} settle=${SETTLE:-3}
scenes=${SCENES:-idle pointer sweep work} scales=${SCALES:-1 2}
builds=("$1") names=(this)
if [ $# -gt 1 ]; then builds+=("$2"); names+=(reference); fi
for b in "${builds[@]}"; do
  for f in test-installer tests/fake_host_main tests/close_window; do
    [ -x "$b/$f" ] || { echo "no $b/$f: build that tree first"; exit 1; }
  done
done
tick=$(getconf CLK_TCK)
work=$(mktemp -d)
xvfb= pid= server=
stop() { [ -n "$1" ] && kill "$1" 2>/dev/null && wait "$1" 2>/dev/null; }
trap 'stop "$pid"; stop "$xvfb"; stop "$server"; rm -rf "$work"' EXIT
# Also inside run's subshell, which must not leave its window and X server behind.
fail() {
  echo "FAIL: $*" >&2
  stop "$pid"
  stop "$xvfb"
  exit 1
}

source "$here/../tests/e2e/stage.sh"
# The revision a build tree's installer was built at (git's HEAD when the cache names none).
commitOf() { sed -n 's/^const std::string_view commit = "\(.*\)";$/\1/p' "$1/generated/build_info.cpp"; }

# The test game's archives for each build's revision, with a setup that prints ten lines a second.
cat > "$work/setup.sh" <<'EOF'
echo "[2/3] Building the recomp"
i=0
while [ $i -lt 3000 ]; do
  echo "  [$((i % 100))%] Building CXX object src/CMakeFiles/recomp.dir/funcs/func_$i.cpp.o"
  i=$((i + 1))
  sleep 0.1
done
EOF
for b in "${builds[@]}"; do test_game_archives "$work" "$(commitOf "$b")" "$work/setup.sh"; done
start_fake_host "$work" "${builds[0]}/tests/fake_host_main"

# CPU ticks a process has used, its threads together.
ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat" 2>/dev/null || echo 0; }

# One measurement: prints "installer% xserver%". It runs in a subshell of its own, which keeps
# the home it stages to itself.
# Usage: run BUILD SCALE SCENE   (SCENE: idle, pointer or work)
run() {
  local build=$1 scale=$2 scene=$3 home=$work/home display
  rm -rf "$home"
  stage_test_home
  rm -f "$work/fd"
  mkfifo "$work/fd"
  Xvfb -displayfd 4 -screen 0 1920x1200x24 -nolisten tcp 4>"$work/fd" >/dev/null 2>&1 &
  xvfb=$!
  read -r -t 20 display <"$work/fd" || fail "Xvfb did not start"
  export DISPLAY=:$display
  local flags=()
  [ "$scene" = work ] || [ "$scene" = sweep ] && flags=(-build)
  GDK_SCALE=$scale DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent "$build/test-installer" "${flags[@]}" >/dev/null 2>&1 &
  pid=$!
  local win
  win=$(window "Test Verge")
  [ -n "$win" ] || fail "no window"
  # Points in the window, in device pixels, from logical ones.
  at() { echo $(($1 * scale)) $(($2 * scale)); }
  if [ "$scene" = work ] || [ "$scene" = sweep ]; then
    local log=
    for _ in $(seq 200); do
      log=$(ls "$home"/root/logs/*.log 2>/dev/null | head -n1)
      [ -n "$log" ] && grep -q 'func_' "$log" && break
      sleep 0.1
    done
    grep -q 'func_' "$log" || fail "the setup did not start"
    [ "$scene" = work ] && xdotool mousemove --window "$win" $(at 116 538) click 1  # Show details
    xdotool mousemove --window "$win" $(at 450 240)          # off the buttons
  fi
  sleep "$settle"
  local mover=
  if [ "$scene" = pointer ]; then
    # Back and forth across the window at the heights of the buttons, thirty moves a second.
    local chain=() y x
    for _ in $(seq $((measure / 4 + 1))); do
      for y in 65 170 300 420 500 538; do
        for x in $(seq 40 40 860) $(seq 860 -40 40); do chain+=(mousemove --window "$win" $(at $x $y) sleep 0.033); done
      done
    done
    xdotool "${chain[@]}" >/dev/null 2>&1 &
    mover=$!
  fi
  local i0 x0 i1 x1
  i0=$(ticks $pid) x0=$(ticks $xvfb)
  sleep "$measure"
  i1=$(ticks $pid) x1=$(ticks $xvfb)
  stop "$mover"
  "$build/tests/close_window" "$win" >/dev/null 2>&1
  for _ in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  stop "$pid"
  pid=
  stop "$xvfb"
  xvfb=
  awk -v i=$((i1 - i0)) -v x=$((x1 - x0)) -v t=$tick -v s="$measure" \
    'BEGIN { printf "%.2f %.2f\n", 100 * i / t / s, 100 * x / t / s }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

declare -A inst xs both
for round in $(seq "$rounds"); do
  for scene in $scenes; do
    for scale in $scales; do
      for n in "${!builds[@]}"; do
        read -r i x < <(run "${builds[$n]}" "$scale" "$scene")
        key="$scene $scale ${names[$n]}"
        inst[$key]+="$i "
        xs[$key]+="$x "
        both[$key]+="$(awk -v i="$i" -v x="$x" 'BEGIN { print i + x }') "
        echo "round $round: $key: installer $i%, X server $x%" >&2
      done
    done
  done
done

echo
echo "CPU in % of one core, medians of $rounds runs of ${measure} s each"
printf '%-28s %-6s %-10s %10s %10s %10s\n' window scale build installer "X server" together
for scene in $scenes; do
  case $scene in
    idle) label="start screen, idle" ;;
    pointer) label="start screen, pointer moving" ;;
    sweep) label="work screen, details hidden" ;;
    work) label="work screen, 10 lines/s" ;;
  esac
  for scale in $scales; do
    for n in "${!builds[@]}"; do
      key="$scene $scale ${names[$n]}"
      printf '%-28s %-6s %-10s %10s %10s %10s\n' "$label" "$scale" "${names[$n]}" \
        "$(tr ' ' '\n' <<<"${inst[$key]}" | grep . | median)" \
        "$(tr ' ' '\n' <<<"${xs[$key]}" | grep . | median)" \
        "$(tr ' ' '\n' <<<"${both[$key]}" | grep . | median)"
    done
  done
done
