# Sourced by the end-to-end scripts that drive the installer's window, after they have read their
# arguments; they define `close_window` (the program) where they close windows.

# Their preamble: a scratch `home`; at the end the installer (`pid`) and the fake code host
# (`server`) are stopped if they still run, `on_exit_too` (a command, empty by default) runs, and
# `home` goes. `fail` also shows the build log when `log` names one.
home=$(mktemp -d)
pid= server= on_exit_too=
trap '[ -n "$pid" ] && kill $pid 2>/dev/null; [ -n "$server" ] && kill $server 2>/dev/null; [ -n "$on_exit_too" ] && $on_exit_too 2>/dev/null; rm -rf "$home"' EXIT
fail() { echo "FAIL: $*"; [ -n "${log:-}" ] && [ -f "$log" ] && cat "$log"; exit 1; }

# serve_test_game DIR FAKE_HOST COMMIT SETUP [NAME]: the fake code host serving the test game's two
# archives, made as the code host makes them (one top folder "name-ref/"), the setup in it as
# NAME (setup.sh). Builds the site under DIR, starts the host, and sets `server` (its pid, for the
# caller's trap) and `web` (its address).
serve_test_game() {
  local dir=$1 fake_host=$2 commit=$3 setup=$4 setup_name=${5:-setup.sh}
  local tools_ref=0123456789abcdef0123456789abcdef01234567
  archive() {  # repo ref: zips $dir/src/<name>-<ref> into the host's folder
    local name=${1#*/} to=$dir/site/$1/archive
    mkdir -p "$to"
    (cd "$dir/src" && zip -qr "$to/$2.zip" "$name-$2") || fail "cannot make the archive of $1"
  }
  mkdir -p "$dir/src/test-verge-recomp-$commit" "$dir/src/test-tools-$tools_ref/bin"
  cp "$setup" "$dir/src/test-verge-recomp-$commit/$setup_name"
  printf 'echo tool\n' > "$dir/src/test-tools-$tools_ref/bin/tool.sh"
  chmod 755 "$dir/src/test-tools-$tools_ref/bin/tool.sh"
  archive quorvane/test-verge-recomp "$commit"
  archive quorvane/test-tools "$tools_ref"

  # The host runs until its standard input closes, which fd 3 holds open for the script's life.
  mkfifo "$dir/hold"
  "$fake_host" "$dir/site" < "$dir/hold" > "$dir/web" &
  server=$!
  exec 3> "$dir/hold"
  for _ in $(seq 300); do [ -s "$dir/web" ] && break; sleep 0.1; done
  web=$(head -n1 "$dir/web")
  [ -n "$web" ] || fail "no fake host"
}

# window TITLE_PATTERN: waits until the installer's window is there; prints its id. (A build puts
# its progress before the title.)
window() {
  for _ in $(seq 300); do
    w=$(xdotool search --name "$1" 2>/dev/null | head -n1)
    [ -n "$w" ] && { echo "$w"; return; }
    sleep 0.1
  done
}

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
