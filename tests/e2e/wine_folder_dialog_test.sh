#!/usr/bin/env bash
# The folder dialog under Wine, whose PowerShell is a stub that shows nothing: the shell's own
# dialog opens with the title, Escape closes it with nothing chosen, and a folder typed into it
# and taken with Enter is what the program gets.
# Usage: wine_folder_dialog_test.sh FOLDER_DIALOG_PROBE_EXE
set -u
probe=$1
home=$(mktemp -d)
pid=
# A prefix of its own: the shared one's desktop has no display.
export WINEPREFIX=$home/prefix
trap '[ -n "$pid" ] && kill $pid 2>/dev/null; wineserver -k 2>/dev/null; rm -rf "$home"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
wine wineboot -i >/dev/null 2>&1

# open TITLE: starts the probe and waits for its dialog; sets `pid` and `win`.
open_dialog() {
  wine "$probe" "$1" > "$home/out" 2>/dev/null &
  pid=$!
  win=
  for _ in $(seq 300); do
    # Mapped, not only made: focusing a window that is not viewable yet is an X error.
    win=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1)
    [ -n "$win" ] && break
    sleep 0.1
  done
  [ -n "$win" ] || fail "no dialog titled '$1' appeared"
}
# Waits for the probe to end after the dialog closed.
closed() {
  for _ in $(seq 300); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  kill -0 $pid 2>/dev/null && fail "the dialog stayed open"
  wait $pid || fail "the probe failed"
  pid=
}

title="Where to build it"
open_dialog "$title"
xdotool windowactivate --sync "$win" 2>/dev/null || xdotool windowfocus --sync "$win"
xdotool key --window "$win" Escape
closed
[ ! -s "$home/out" ] || fail "a cancelled dialog gave '$(cat "$home/out")'"

mkdir -p "$home/chosen one"
open_dialog "$title"
xdotool windowactivate --sync "$win" 2>/dev/null || xdotool windowfocus --sync "$win"
xdotool type --window "$win" --delay 20 "Z:${home//\//\\}\\chosen one"
xdotool key --window "$win" Return
closed
got=$(cat "$home/out")
[ "$got" = "Z:${home//\//\\}\\chosen one" ] || fail "the dialog gave '$got'"
echo "wine folder dialog test passed"
