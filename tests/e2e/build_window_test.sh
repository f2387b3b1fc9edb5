#!/usr/bin/env bash
# The real installer started with -build in a real X server, against the fake code host: a
# build that succeeds, and a window closed or a signal sent in the middle of a setup, whose
# whole tree must go, the installer's own SIGKILL included; a second installer that must not
# build in the same folder meanwhile, and a build after the killed one.
# Run with an X server of its own (see tests/CMakeLists.txt).
# Usage: build_window_test.sh INSTALLER FAKE_HOST CLOSE_WINDOW COMMIT SETUP_SH
set -u
installer=$1 fake_host=$2 close_window=$3 commit=$4 setup=$5
source "$(dirname "$0")/lib.sh"
serve_test_game "$home" "$fake_host" "$commit" "$setup"

stage_test_home

# A build that succeeds.
start_installer "Test Verge" "$installer" -build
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
close_installer "$win"

# A window closed, or the installer told to end by a signal, while the setup and its children
# wait: the whole tree goes and both logs get their last lines, as for a cancel. The window's
# first close asks whether to stop the build, a second one while it asks closes; a signal ends
# it at once. SIGHUP comes
# when the terminal the installer was started from closes. The installer starts with default
# signal actions: a script's background job would ignore SIGINT and SIGQUIT. Killed outright,
# the installer writes nothing more, yet the tree, deaf to its terminal's hangup, still goes.
applog=$home/.config/quorvane/launcher.log
gone() { [ ! -e /proc/$1 ] || grep -q '^[^ ]* ([^)]*) Z' /proc/$1/stat; }
# Closes the window a second after each close until the installer ends: two requests that come
# before it read the first are one.
close_during_build() {
  "$close_window" "$1" || fail "close request not sent"
  sleep 1
  kill -0 $pid 2>/dev/null || fail "the first close ended the build without asking"
  for _ in $(seq 30); do
    "$close_window" "$1" || fail "close request not sent"
    sleep 1
    kill -0 $pid 2>/dev/null || break
  done
  installer_ended "the close requests"
}
for how in close HUP QUIT INT TERM KILL; do
  rm -f "$home"/root/logs/*.log
  stops=$(grep -c " setup exit -2: " "$applog")
  mode=hang
  [ $how = KILL ] && mode=deaf
  TEST_SETUP=$mode start_installer "Test Verge" env --default-signal=HUP,INT,QUIT,TERM "$installer" -build
  for _ in $(seq 200); do
    log=$(ls "$home"/root/logs/test-verge-recomp-*.log 2>/dev/null | head -n1)
    [ -n "$log" ] && grep -q '^ready$' "$log" && break
    sleep 0.1
  done
  grep -q '^ready$' "$log" || fail "the setup did not start"
  pids=$(sed -n 's/^\(setup\|child\|grandchild\|detached\) \([0-9]*\)$/\2/p' "$log")
  [ $(echo $pids | wc -w) -eq 4 ] || fail "pids: $pids"
  if [ $how = KILL ]; then
    # A second installer on the same build folder meanwhile does not build there.
    busy=" setup exit -1: Another installer is building in $home/root/test-verge-recomp now."
    "$installer" -build &
    second=$!
    for _ in $(seq 200); do grep -q "$busy" "$applog" && break; sleep 0.1; done
    kill -TERM $second; wait $second
    grep -q "$busy" "$applog" || fail "a second installer built in the same folder"
    [ "$(ls "$home"/root/logs/)" = "$(basename "$log")" ] || fail "logs: $(ls "$home"/root/logs/)"
    grep -q '^ready$' "$log" || fail "the first installer's log was touched: $(cat "$log")"
    kill -KILL $pid; wait $pid; pid=
    for p in $pids; do
      for _ in $(seq 100); do gone $p && break; sleep 0.1; done
      gone $p || { kill -KILL $pids 2>/dev/null; fail "KILL: process $p outlived the installer"; }
    done
    continue
  fi
  if [ $how = close ]; then close_during_build "$win"; else kill -$how $pid; installer_ended "SIG$how"; fi
  for p in $pids; do gone $p || fail "$how: process $p is still there"; done
  tail -n1 "$log" | grep -Eq '^== exit code -2 after [0-9]+s$' || fail "$how: the stopped build's log ends: $(tail -n1 "$log")"
  [ $(grep -c " setup exit -2: " "$applog") -eq $((stops + 1)) ] || fail "$how: no outcome line in the application log"
done
# The killed installer's lock went with it: the next build runs.
rm -f "$home"/root/logs/*.log
"$installer" -build &
pid=$!
for _ in $(seq 200); do
  log=$(ls "$home"/root/logs/test-verge-recomp-*.log 2>/dev/null | head -n1)
  [ -n "$log" ] && tail -n1 "$log" | grep -q '^== exit code' && break
  sleep 0.1
done
tail -n1 "$log" | grep -Eq '^== exit code 0 after [0-9]+s$' || fail "no build after the killed one: $(tail -n1 "$log")"
kill -TERM $pid; installer_ended "SIGTERM"
echo "build window test passed"
