#!/usr/bin/env bash
# The real installer started with -build in a real X server, against the fake code host: a
# build that succeeds, and a window closed in the middle of a setup, whose whole tree must go.
# Run with an X server of its own (see tests/CMakeLists.txt).
# Usage: build_window_test.sh INSTALLER FAKE_HOST CLOSE_WINDOW COMMIT SETUP_SH
set -u
installer=$1 fake_host=$2 close_window=$3 commit=$4 setup=$5
home=$(mktemp -d)
pid= server=
trap '[ -n "$pid" ] && kill $pid 2>/dev/null; [ -n "$server" ] && kill $server 2>/dev/null; rm -rf "$home"' EXIT
fail() { echo "FAIL: $*"; [ -n "${log:-}" ] && [ -f "$log" ] && cat "$log"; exit 1; }

# The test game's two archives, made as the code host makes them: one top folder "name-ref/".
archive() {  # repo ref: zips $home/src/<name>-<ref> into the host's folder
  local name=${1#*/} dir=$home/site/$1/archive
  mkdir -p "$dir"
  (cd "$home/src" && zip -qr "$dir/$2.zip" "$name-$2") || fail "cannot make the archive of $1"
}
tools_ref=0123456789abcdef0123456789abcdef01234567
mkdir -p "$home/src/test-verge-recomp-$commit" "$home/src/test-tools-$tools_ref/bin"
cp "$setup" "$home/src/test-verge-recomp-$commit/setup.sh"
printf 'echo tool\n' > "$home/src/test-tools-$tools_ref/bin/tool.sh"
chmod 755 "$home/src/test-tools-$tools_ref/bin/tool.sh"
archive quorvane/test-verge-recomp "$commit"
archive quorvane/test-tools "$tools_ref"

mkfifo "$home/hold"
"$fake_host" "$home/site" < "$home/hold" > "$home/web" &
server=$!
exec 3> "$home/hold"
for _ in $(seq 300); do [ -s "$home/web" ] && break; sleep 0.1; done
web=$(head -n1 "$home/web")
[ -n "$web" ] || fail "no fake host"

export HOME=$home XDG_CONFIG_HOME=$home/.config QUORVANE_WEB=$web SDL_VIDEODRIVER=x11
mkdir -p "$home/game" "$home/.config/quorvane"
touch "$home/game/disc.iso" "$home/game/patch.exe"
state=$home/.config/quorvane/test-verge-recomp.json
printf '{"root": "%s", "game": "%s"}' "$home/root" "$home/game" > "$state"

# Waits until the installer's window is there; prints its id. A build puts its progress before
# the title.
window() {
  for _ in $(seq 300); do
    w=$(xdotool search --name "Test Verge" 2>/dev/null | head -n1)
    [ -n "$w" ] && { echo "$w"; return; }
    sleep 0.1
  done
}
# Closes the window and waits for the installer to end with status 0.
close() {
  "$close_window" "$1" || fail "close request not sent"
  for _ in $(seq 300); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  kill -0 $pid 2>/dev/null && fail "still running after the close request"
  wait $pid; s=$?; pid=
  [ $s -eq 0 ] || fail "exit status $s"
}

# A build that succeeds.
"$installer" -build &
pid=$!
win=$(window)
[ -n "$win" ] || fail "no window appeared"
for _ in $(seq 200); do
  log=$(ls "$home"/root/logs/test-verge-recomp-*.log 2>/dev/null | head -n1)
  [ -n "$log" ] && tail -n1 "$log" | grep -q '^== exit code' && break
  sleep 0.1
done
tail -n1 "$log" | grep -Eq '^== exit code 0 after [0-9]+s$' || fail "the build did not succeed"
for _ in $(seq 50); do grep -q "\"built\": \"$commit\"" "$state" && break; sleep 0.1; done
grep -q "\"built\": \"$commit\"" "$state" || fail "state: $(cat "$state")"
[ -f "$home/root/test-verge-recomp/Test Verge (recomp).sh" ] || fail "no launcher"
grep -q " setup exit 0:  (its output: $log)$" "$home/.config/quorvane/launcher.log" || fail "no outcome line"
close "$win"

# A window closed while the setup and its children wait.
rm -f "$home"/root/logs/*.log
TEST_SETUP=hang "$installer" -build &
pid=$!
win=$(window)
[ -n "$win" ] || fail "no window appeared"
for _ in $(seq 200); do
  log=$(ls "$home"/root/logs/test-verge-recomp-*.log 2>/dev/null | head -n1)
  [ -n "$log" ] && grep -q '^ready$' "$log" && break
  sleep 0.1
done
grep -q '^ready$' "$log" || fail "the setup did not start"
pids=$(sed -n 's/^\(setup\|child\|grandchild\|detached\) \([0-9]*\)$/\2/p' "$log")
[ $(echo $pids | wc -w) -eq 4 ] || fail "pids: $pids"
close "$win"
for p in $pids; do
  if [ -e /proc/$p ] && ! grep -q '^[^ ]* ([^)]*) Z' /proc/$p/stat; then fail "process $p is still there"; fi
done
tail -n1 "$log" | grep -Eq '^== exit code -?[0-9]+ after [0-9]+s$' || fail "the stopped build's log has no last line"
echo "build window test passed"
