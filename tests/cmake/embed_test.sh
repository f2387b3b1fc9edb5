#!/usr/bin/env bash
# The embedding step decodes the manifest as the installer does at start-up: a manifest the
# installer would refuse fails the build with the same message, and nothing is written.
# Usage: embed_test.sh EMBED FIXTURES
set -u
embed=$1 fixtures=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

printf '{"repo": "owner/.."}' >"$dir/dotdot.json"
printf '{"repo": "owner/p", "sources": [{"repo": "o/t", "dir": "/etc"}]}' >"$dir/absolute.json"
printf '{"repo": "owner/p",' >"$dir/cut.json"

# manifest | exit status | message on stderr ("" when accepted)
while IFS='|' read -r manifest want message; do
  rm -f "$dir/out.cpp"
  "$embed" "$dir/out.cpp" "game/launcher.json=$manifest" "fonts/x=$fixtures/test-game.json" 2>"$dir/err"; s=$?
  [ "$s" -eq "$want" ] || fail "$manifest: exit status $s: $(cat "$dir/err")"
  if [ -z "$message" ]; then
    [ -s "$dir/out.cpp" ] || fail "$manifest: nothing written"
  else
    grep -qF "$message" "$dir/err" || fail "$manifest: stderr: $(cat "$dir/err")"
    grep -qF "$manifest" "$dir/err" || fail "$manifest: the file is not named: $(cat "$dir/err")"
    [ -e "$dir/out.cpp" ] && fail "$manifest: written although refused"
  fi
done <<CASES
$fixtures/test-game.json|0|
$fixtures/broken-game.json|1|launcher.json: repo: expected a string, got number
$fixtures/escaping-game.json|1|launcher.json: sources[0].dir: "../tools" is not a folder inside the build root
$dir/dotdot.json|1|launcher.json: repo: its name ".." is not a folder inside the build root
$dir/absolute.json|1|launcher.json: sources[0].dir: "/etc" is not a folder inside the build root
$dir/cut.json|1|launcher.json: [json.exception.parse_error
CASES

# Only the manifest is decoded; other files are bytes whatever they hold.
"$embed" "$dir/out.cpp" "game/launcher.json=$fixtures/test-game.json" "other.json=$fixtures/broken-game.json" \
  2>"$dir/err" || fail "another file was decoded: $(cat "$dir/err")"
# The start-up test embeds refused manifests on purpose.
"$embed" -unchecked "$dir/out.cpp" "game/launcher.json=$fixtures/escaping-game.json" 2>"$dir/err" ||
  fail "-unchecked: $(cat "$dir/err")"
"$embed" -unchecked 2>/dev/null && fail "-unchecked without an output path"
echo "embed test passed"
