#!/usr/bin/env bash
# The Windows installer's screenshot mode under Wine, in an X server of its own: the six files at
# 900 x 580, each beside the Linux build's file of the same scene, which it may differ from in a
# small share of pixels only: the folders' paths, the manifest's note for the system (the start
# screen's 3%), the glyphs' antialiasing. Prints the share per scene.
# Usage: wine_shots_test.sh INSTALLER_EXE LINUX_INSTALLER PROBE
set -u
exe=$1 linux=$2 probe=$3
dir=$(mktemp -d)
# A prefix of its own: the shared one's desktop has no display.
export WINEPREFIX=$dir/prefix
trap 'wineserver -k 2>/dev/null; rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
limit=8  # percent of the pixels

timeout 120 wine "$exe" -shots "Z:${dir//\//\\}\\windows" || fail "the Windows program ended with status $?"
env -u DISPLAY HOME=$dir XDG_CONFIG_HOME=$dir/.config SDL_VIDEODRIVER=dummy timeout 60 "$linux" -shots "$dir/linux" ||
  fail "the Linux program ended with status $?"
[ "$(ls "$dir/windows")" = "$(ls "$dir/linux")" ] || fail "files: $(ls "$dir/windows") against $(ls "$dir/linux")"
[ "$(ls "$dir/windows" | wc -l)" -eq 6 ] || fail "$(ls "$dir/windows" | wc -l) files"
for f in $(ls "$dir/windows"); do
  [ "$("$probe" size "$dir/windows/$f")" = "900 580" ] || fail "$f is $("$probe" size "$dir/windows/$f")"
  read -r differ total < <("$probe" differ "$dir/windows/$f" "$dir/linux/$f") || fail "$f cannot be compared"
  share=$(awk -v d="$differ" -v t="$total" 'BEGIN { printf "%.3f", 100 * d / t }')
  echo "$f: $differ of $total pixels differ ($share%)"
  awk -v d="$differ" -v t="$total" -v l="$limit" 'BEGIN { exit !(100 * d / t <= l) }' || fail "$f differs in more than $limit%"
done
echo "wine shots test passed"
