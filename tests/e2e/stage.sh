# Sourced by lib.sh and by bench/window_cpu.sh: the test game staged for its installer, as
# functions that set nothing up until called. What goes wrong goes to the caller's `fail`.

# code_host_archive DIR REPO REF: zips DIR/src/<name>-<ref> into DIR/site/REPO/archive/REF.zip,
# as the code host makes it (one top folder "name-ref/").
code_host_archive() {
  local dir=$1 name=${2#*/} to=$1/site/$2/archive
  mkdir -p "$to"
  (cd "$dir/src" && zip -qr "$to/$3.zip" "$name-$3") || fail "cannot make the archive of $2"
}

# test_game_archives DIR COMMIT SETUP [NAME]: the test game's two archives under DIR/site, the
# setup in the port's as NAME (setup.sh).
test_game_archives() {
  local dir=$1 commit=$2 setup=$3 setup_name=${4:-setup.sh}
  local tools_ref=0123456789abcdef0123456789abcdef01234567
  mkdir -p "$dir/src/test-verge-recomp-$commit" "$dir/src/test-tools-$tools_ref/bin"
  cp "$setup" "$dir/src/test-verge-recomp-$commit/$setup_name"
  printf 'echo tool\n' > "$dir/src/test-tools-$tools_ref/bin/tool.sh"
  chmod 755 "$dir/src/test-tools-$tools_ref/bin/tool.sh"
  code_host_archive "$dir" quorvane/test-verge-recomp "$commit"
  code_host_archive "$dir" quorvane/test-tools "$tools_ref"
}

# start_fake_host DIR FAKE_HOST: the fake code host serving DIR/site; sets `server` (its pid, for
# the caller's trap) and `web` (its address).
start_fake_host() {
  local dir=$1 fake_host=$2
  # The host runs until its standard input closes, which fd 3 holds open for the script's life.
  mkfifo "$dir/hold"
  "$fake_host" "$dir/site" < "$dir/hold" > "$dir/web" &
  server=$!
  exec 3> "$dir/hold"
  for _ in $(seq 300); do [ -s "$dir/web" ] && break; sleep 0.1; done
  web=$(head -n1 "$dir/web")
  [ -n "$web" ] || fail "no fake host"
}

# serve_test_game DIR FAKE_HOST COMMIT SETUP [NAME]: the fake code host serving the test game's
# two archives (test_game_archives), built under DIR; sets `server` and `web`.
serve_test_game() {
  test_game_archives "$1" "$3" "$4" "${5:-setup.sh}"
  start_fake_host "$1" "$2"
}

# stage_test_home [KEYS]: `home` made the installer's home: HOME and the configuration and cache
# folders exported into it, with SDL's X11 driver and, once serve_test_game has set `web`, the
# fake code host; the test game's files in home/game; and the saved state, `state`, naming that
# folder and the build root home/root, KEYS (more JSON members) after them.
stage_test_home() {
  export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache SDL_VIDEODRIVER=x11
  if [ -n "${web:-}" ]; then export QUORVANE_WEB=$web; fi
  mkdir -p "$home/game" "$home/.config/quorvane"
  touch "$home/game/disc.iso" "$home/game/patch.exe"
  state=$home/.config/quorvane/test-verge-recomp.json
  printf '{"root": "%s", "game": "%s"%s}' "$home/root" "$home/game" "${1:+, $1}" > "$state"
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
