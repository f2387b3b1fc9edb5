#!/usr/bin/env bash
# The real installer in a real X server: its start line, its window's title, size and class, and a
# close request that ends it with status 0. Run with an X server of its own (see tests/CMakeLists.txt).
# Usage: window_test.sh INSTALLER CLOSE_WINDOW VERSION COMMIT
set -u
installer=$1 close_window=$2 version=$3 commit=$4
source "$(dirname "$0")/lib.sh"

HOME=$home XDG_CONFIG_HOME=$home/.config SDL_VIDEODRIVER=x11 start_installer "^Cobalt Verge" "$installer"
title="Cobalt Verge — recomp installer $version"
[ "$(xdotool getwindowname "$win")" = "$title" ] || fail "window title is '$(xdotool getwindowname "$win")'"
# The icon compiled in, as the window's own.
xprop -id "$win" _NET_WM_ICON | grep -q "Icon (64 x 64)" || fail "no 64 x 64 window icon"
geometry=$(xdotool getwindowgeometry "$win" | sed -n 's/.*Geometry: //p')
[ "$geometry" = "900x580" ] || fail "window size is $geometry"
# The class desktops match to the desktop entry's StartupWMClass.
[ "$(xprop -id "$win" WM_CLASS)" = 'WM_CLASS(STRING) = "recomp-installer", "recomp-installer"' ] \
  || fail "window class: $(xprop -id "$win" WM_CLASS)"

log=$home/.config/quorvane/launcher.log
# The version holds "." and "+" ("v0.1.0+1a2b3c4"): matched as written.
version_re=$(printf '%s' "$version" | sed 's/[][\\.*^$+?(){}|]/\\&/g')
grep -Eq "^[0-9-]{10}T[0-9:]{8}(Z|[+-][0-9]{2}:[0-9]{2}) start $installer $version_re \($commit\)$" "$log" \
  || fail "start line: $(cat "$log")"

close_installer "$win"
echo "window test passed"
