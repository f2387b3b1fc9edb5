#!/usr/bin/env bash
# The Windows test installer started with -build under Wine, in an X server of its own, against
# the fake code host on loopback (plain http): the setup is a cmd script run in a pseudo console.
# The build root and the game folder sit in folders whose names hold "é", "ß", Japanese and
# spaces, as a user's profile folder may. Checks the build log (its head, the downloads, the
# setup's command, its arguments, environment and progress lines, the last line with exit code
# 0), the launchers it left, and the saved state in the Wine prefix's AppData\Roaming; then, on
# the done screen, that Play starts a launcher from its folder and that the shortcut button hands
# the launchers and the shortcuts' names to PowerShell (a stand-in: Wine has none); then Ctrl+C
# and Enter there.
# Usage: wine_build_test.sh TEST_INSTALLER_EXE FAKE_HOST COMMIT SETUP_CMD FAKE_POWERSHELL
set -u
exe=$1 fake_host=$2 commit=$3 setup=$4 powershell=$5
source "$(dirname "$0")/lib.sh"
# A prefix of its own: the shared one's desktop has no display.
export WINEPREFIX=$home/prefix
on_exit_too='wineserver -k'
windows() { printf 'Z:%s' "${1//\//\\}"; }  # a path of this machine as Wine names it
serve_test_game "$home" "$fake_host" "$commit" "$setup" setup.cmd

user="$home/José Groß"
root="$user/ビルド root" game="$user/ゲーム files/game"
mkdir -p "$game" "$root" "$home/bin"
touch "$game/disc.iso" "$game/PATCH.EXE"
cp "$powershell" "$home/bin/powershell.exe"
config=$(wine cmd /c 'echo %AppData%' 2>/dev/null | tr -d '\r')
[ -n "$config" ] || fail "no AppData folder in the Wine prefix"
state=$(winepath -u "$config\\quorvane\\test-verge-recomp.json" 2>/dev/null)
applog=$(dirname "$state")/launcher.log
mkdir -p "$(dirname "$state")"
json() { local p; p=$(windows "$1"); printf '%s' "${p//\\/\\\\}"; }
printf '{"root": "%s", "game": "%s"}' "$(json "$root")" "$(json "$game")" > "$state"

# Wine makes pseudo consoles only when its own standard streams are a terminal: `script` gives it
# one, whose input stays open (fd 4) while the program runs.
mkfifo "$home/input"
export WINEPATH=$(windows "$home/bin") RECORD=$(windows "$home/record.txt") RECORD_VARIABLE=TARGETS,SHORTCUTS
QUORVANE_WEB=$web script -qec "$(printf '%q ' wine "$exe" -build)" /dev/null < "$home/input" > "$home/out" 2>&1 &
exec 4> "$home/input"
pid=$!
for _ in $(seq 600); do
  log=$(ls "$root"/logs/test-verge-recomp-*.log 2>/dev/null | head -n1)
  [ -n "$log" ] && tail -n1 "$log" | grep -q '^== exit code' && break
  sleep 0.1
done
[ -n "$log" ] || fail "no build log; the program said: $(cat "$home/out")"
tr -d '\r' < "$log" > "$home/log"
expect() { grep -Eq "$1" "$home/log" || fail "the log has no line like '$1'"; }
head -n1 "$home/log" | grep -qx "recomp installer: quorvane/test-verge-recomp at $commit, windows/amd64" ||
  fail "head: $(head -n1 "$home/log")"
expect "^game: Z:.*\\\\game$"
expect "^Downloading quorvane/test-verge-recomp \\($commit\\)$"
expect "^Downloading quorvane/test-tools \\(0123456789abcdef0123456789abcdef01234567\\)$"
expect "^> cmd /c setup.cmd Z:.*\\\\game $"
# The setup's own output, in order, after its command: what it was given, then its progress.
sed -n '/^> cmd /,$p' "$home/log" | sed 's/ *$//' | grep -E '^(game|choices|quorvane)=|^\[[0-9]/[0-9]\]' > "$home/setup" ||
  fail "none of the setup's output in the log"
want=$(printf '%s\n' "game=$(windows "$game")" "choices=" "quorvane=1" \
  "[1/3] Checking the game" "[2/3] Building" "[3/3] Done")
[ "$(cat "$home/setup")" = "$want" ] || fail "the setup's output: $(cat "$home/setup")"
tail -n1 "$home/log" | grep -Eq '^== exit code 0 after [0-9]+s$' || fail "the build did not succeed"
for f in "test-verge-recomp/Test Verge (recomp).cmd" "test-verge-recomp/Extra (recomp).cmd" "tools/bin/tool.sh"; do
  [ -f "$root/$f" ] || fail "no $f under the build root"
done
# The state records the build once the launchers are found.
for _ in $(seq 100); do grep -q "\"built\": \"$commit\"" "$state" && break; sleep 0.1; done
grep -q "\"built\": \"$commit\"" "$state" || fail "state: $(cat "$state")"
grep -q " setup exit 0: " "$applog" || fail "no outcome line in $(cat "$applog")"

# The done screen: the first launcher's Play button, then "Add shortcuts to the desktop", each
# clicked until what it makes is there.
win=$(window "^Test Verge")
[ -n "$win" ] || fail "no window"
build="$root/test-verge-recomp"
click_until 100 220 "$build/played.txt"
click_until 700 215 "$home/record.txt"
tr -d '\r' < "$home/record.txt" | grep -E '^(TARGETS|SHORTCUTS)=' > "$home/handed" || fail "record: $(cat "$home/record.txt")"
want=$(printf '%s\n' "TARGETS=$(windows "$build/Extra (recomp).cmd")|$(windows "$build/Test Verge (recomp).cmd")" \
  "SHORTCUTS=Extra (recomp).lnk|Test Verge (recomp).lnk")
[ "$(cat "$home/handed")" = "$want" ] || fail "the shortcut script got: $(cat "$home/handed")"

# The same keys as elsewhere: Ctrl+C copies the build folder, which another program pastes (read
# back through the X clipboard, which Wine serves); Enter presses the focused first Play button.
want=$(windows "$build")
for _ in $(seq 50); do
  xdotool mousemove --window "$win" 5 5 key ctrl+c
  sleep 0.2
  copied=$(xclip -selection clipboard -o 2>/dev/null) && [ "$copied" = "$want" ] && break
done
[ "$copied" = "$want" ] || fail "the clipboard holds: $copied"
# The Play button clicked above reads "Starting…" for two seconds: Enter comes after them.
sleep 2
played=$(wc -l < "$build/played.txt")
xdotool key Return
for _ in $(seq 100); do [ "$(wc -l < "$build/played.txt")" -gt "$played" ] && break; sleep 0.1; done
[ "$(wc -l < "$build/played.txt")" -gt "$played" ] || fail "Enter did not press the first Play button"

# Closed through its window, as a user would.
wine taskkill /im "$(basename "$exe")" >/dev/null 2>&1
for _ in $(seq 300); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
kill -0 $pid 2>/dev/null && fail "still running after the close request"
echo "wine build test passed"
