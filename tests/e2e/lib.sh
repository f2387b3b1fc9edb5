# Sourced by the end-to-end scripts that drive the installer's window, after they have read their
# arguments; they define `close_window` and `probe` (the programs) where they close windows or
# look at them. The test game's staging comes with it (stage.sh).

# Their preamble: a scratch `home`; at the end the installer (`pid`) and the fake code host
# (`server`) are stopped if they still run, `on_exit_too` (a command, empty by default) runs, and
# `home` goes. `fail` also shows the build log when `log` names one.
home=$(mktemp -d)
pid= server= on_exit_too=
trap '[ -n "$pid" ] && kill $pid 2>/dev/null; [ -n "$server" ] && kill $server 2>/dev/null; [ -n "$on_exit_too" ] && $on_exit_too 2>/dev/null; rm -rf "$home"' EXIT
fail() { echo "FAIL: $*"; [ -n "${log:-}" ] && [ -f "$log" ] && cat "$log"; exit 1; }

source "$(dirname "${BASH_SOURCE[0]}")/stage.sh"

# start_installer TITLE_PATTERN COMMAND...: starts the installer by COMMAND in the background
# (`pid`) and waits for its window (`win`).
start_installer() {
  local title=$1
  shift
  "$@" &
  pid=$!
  win=$(window "$title")
  [ -n "$win" ] || fail "no window appeared"
}

# waitfor COMMAND...: runs COMMAND until it succeeds, for up to 30 s; its last status.
waitfor() {
  for _ in $(seq 300); do "$@" && return 0; sleep 0.1; done
  "$@"
}
# titled PATTERN: whether the window `win` has a title that PATTERN matches.
titled() { case "$(xdotool getwindowname "$win")" in $1) return 0 ;; esac; return 1; }

# installer_ended WHAT: waits for the installer to end with status 0 after WHAT.
installer_ended() {
  for _ in $(seq 300); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  kill -0 $pid 2>/dev/null && fail "still running after $1"
  wait $pid; local s=$?; pid=
  [ $s -eq 0 ] || fail "exit status $s after $1"
}

# close_installer WINDOW: closes the window and waits for the installer to end with status 0.
close_installer() {
  "$close_window" "$1" || fail "close request not sent"
  installer_ended "the close request"
}

# click_until X Y FILE: clicks at (x, y) in the window `win` until FILE is there and not empty: a
# click before the first frame is drawn meets no button.
click_until() {
  local x=$1 y=$2 file=$3
  for _ in $(seq 30); do
    xdotool mousemove --window "$win" "$x" "$y" click 1
    for _ in $(seq 20); do [ -s "$file" ] && return 0; sleep 0.1; done
  done
  fail "no $file after clicking at $x,$y"
}

# What the window `win` shows, through `probe`, and clicks on it. `at X Y` turns a point into
# the window's pixels; a script at a scale other than 1 defines its own.
at() { printf '%s,%s' "$1" "$2"; }
# pixels X,Y...: the window's colours there, one a line.
pixels() { "$probe" window "$win" "$@"; }
# until_pixel X Y COLOUR WHAT: waits until the window shows COLOUR at (X, Y).
until_pixel() {
  for _ in $(seq 300); do [ "$(pixels "$(at "$1" "$2")")" = "$3" ] && return; sleep 0.1; done
  fail "$4: $(pixels "$(at "$1" "$2")") at $1,$2, not $3"
}
# points X0 Y0 X1 Y1: the points of a rectangle, every other pixel.
points() { for y in $(seq "$2" 2 "$4"); do for x in $(seq "$1" 2 "$3"); do printf '%s ' "$(at "$x" "$y")"; done; done; }
# click X Y: a click there. A button takes no click for 400 ms after it appears: the click comes
# later than that after the screen was seen.
click() { local p; p=$(at "$1" "$2"); sleep 0.5; xdotool mousemove --window "$win" "${p%,*}" "${p#*,}" click 1; }
