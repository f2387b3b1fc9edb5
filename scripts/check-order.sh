#!/usr/bin/env bash
# A folder uses only the folders below it. Checks every include in src/ and in the tests that
# mirror it (tests/base, tests/run, ...) against the order below, and names each one that reaches
# up or sideways. Usage: check-order.sh [ROOT] (default: this repository).
set -uo pipefail
root=${1:-$(dirname "$0")/..}

# The order, lowest first; folders on one line stand side by side and do not use each other.
# "start" is src/start.* and src/main.cpp.
order=(
  "base"
  "gfx term sources"
  "game"
  "app"
  "run play"
  "ui"
  "start"
)

declare -A rank
for i in "${!order[@]}"; do
  for folder in ${order[i]}; do rank[$folder]=$i; done
done

# The folder an include names, into `to`: its first part, or "start" for a header at the top of
# src/; empty for anything else (the standard library, other libraries, test helpers).
target() {
  to=
  case $1 in
    */*) to=${1%%/*} ;;
    *) [ -e "$root/src/$1" ] && to=start ;;
  esac
}

bad=0
# file, the folder whose rank it holds, whether it is a test
check() {
  local file=$1 own=$2 test=$3 number text name to
  local pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]([^">]+)[">]'
  while IFS=: read -r number text; do
    [[ $text =~ $pattern ]] || continue
    name=${BASH_REMATCH[1]}
    target "$name"
    [ -n "$to" ] && [ -n "${rank[$to]+x}" ] || continue
    [ "$to" = "$own" ] && continue
    # A test makes its App through newApp, as the program does.
    [ "$test" = 1 ] && [ "$to" = start ] && continue
    [ "${rank[$to]}" -lt "${rank[$own]}" ] && continue
    echo "${file#"$root"/}:$number: $own includes $name (${to} is not below ${own})"
    bad=1
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' "$file")
}

while IFS= read -r file; do
  rel=${file#"$root"/src/}
  case $rel in
    */*) own=${rel%%/*} ;;
    *) own=start ;;
  esac
  [ -n "${rank[$own]+x}" ] && check "$file" "$own" 0
done < <(find "$root/src" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)

if [ -d "$root/tests" ]; then
  while IFS= read -r file; do
    rel=${file#"$root"/tests/}
    own=${rel%%/*}
    [ "$rel" != "$own" ] && [ "$own" != start ] && [ -n "${rank[$own]+x}" ] && check "$file" "$own" 1
  done < <(find "$root/tests" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
fi

[ "$bad" = 0 ] || { echo "includes out of order (see scripts/check-order.sh)" >&2; exit 1; }
