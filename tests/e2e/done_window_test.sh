#!/usr/bin/env bash
# The real installer in a real X server on its done screen, clicked with xdotool: Play starts the
# launcher from its folder, the shortcut button writes the desktop entries (the desktop copy
# marked trusted; a link at an entry's name replaced, not followed; a launcher named with 240
# characters given a short file name), and "Open the build folder" hands the folder to the
# opener. The opener and gio are stand-ins on PATH; xdg-user-dir is the real one. Run with an X
# server of its own.
# Usage: done_window_test.sh INSTALLER CLOSE_WINDOW
set -u
installer=$1 close_window=$2
source "$(dirname "$0")/lib.sh"

stage_test_home
export PATH=$home/bin:/usr/bin:/bin
unset GDK_SCALE
mkdir -p "$home/bin" "$home/Desktop"
echo 'XDG_DESKTOP_DIR="$HOME/Desktop"' > "$home/.config/user-dirs.dirs"
printf '#!/bin/sh\necho "$#|$1" > "$HOME/opened.tmp"; mv "$HOME/opened.tmp" "$HOME/opened"\n' > "$home/bin/xdg-open"
printf '#!/bin/sh\necho "$@" >> "$HOME/gio"\n' > "$home/bin/gio"
chmod 755 "$home/bin/xdg-open" "$home/bin/gio"

# A build that is already there: the installer opens on the done screen.
build=$home/root/test-verge-recomp
mkdir -p "$build"
launcher="$build/Test Verge (recomp).sh"
printf '{ pwd; echo "$QUORVANE"; } > "$HOME/played.tmp"; mv "$HOME/played.tmp" "$HOME/played"\n' > "$launcher"
long="$build/V$(printf 'w%.0s' $(seq 240)) (recomp).sh"
printf 'true\n' > "$long"
chmod 755 "$launcher" "$long"

start_installer "^Test Verge" "$installer"

click_until 100 220 "$home/played"  # the launcher's Play button
[ "$(cat "$home/played")" = "$build"$'\n'1 ] || fail "the launcher ran as: $(cat "$home/played")"

entry=test-verge-recomp-test-verge-recomp.desktop
printf 'private\n' > "$home/private"
chmod 600 "$home/private"
ln -s "$home/private" "$home/Desktop/$entry"
click_until 700 215 "$home/.local/share/applications/$entry"  # "Add shortcuts to the desktop"
for _ in $(seq 50); do [ "$(ls "$home/Desktop" | wc -l)" -eq 2 ] && break; sleep 0.1; done
[ -L "$home/Desktop/$entry" ] && fail "the link at the entry's name is still there"
[ "$(cat "$home/private")" = private ] && [ "$(stat -c %a "$home/private")" = 600 ] ||
  fail "the link was written through"
other=$(ls "$home/Desktop" | grep -vxF "$entry")
[ -n "$other" ] && [ ${#other} -le 128 ] || fail "desktop: $(ls "$home/Desktop")"
grep -qxF "Exec=\"$long\"" "$home/Desktop/$other" || fail "entry: $(cat "$home/Desktop/$other")"
for _ in $(seq 50); do [ -s "$home/gio" ] && break; sleep 0.1; done
cmp -s "$home/Desktop/$entry" "$home/.local/share/applications/$entry" || fail "the two entries differ"
grep -qxF "Exec=\"$launcher\"" "$home/Desktop/$entry" || fail "entry: $(cat "$home/Desktop/$entry")"
for _ in $(seq 50); do [ "$(wc -l < "$home/gio")" -eq 2 ] && break; sleep 0.1; done
[ "$(cat "$home/gio")" = "set $home/Desktop/$entry metadata::trusted true"$'\n'"set $home/Desktop/$other metadata::trusted true" ] ||
  fail "gio: $(cat "$home/gio")"

click_until 700 270 "$home/opened"  # "Open the build folder"
[ "$(cat "$home/opened")" = "1|$build" ] || fail "the opener got: $(cat "$home/opened")"

close_installer "$win"
echo "done window test passed"
