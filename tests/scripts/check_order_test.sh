#!/usr/bin/env bash
# The include order check, over a small tree made here: a tree in order passes silently; each
# include that reaches up or sideways fails it, named with its file and line.
# Usage: check_order_test.sh CHECK
set -u
check=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

put() { mkdir -p "$(dirname "$dir/$1")" && printf '%s\n' "${@:2}" >"$dir/$1"; }
put src/start.h '#include "ui/kit.h"'
put src/main.cpp '#include "start.h"' '#include <SDL.h>'
put src/base/text.h '#include <string>' '#include "base/error.h"'
put src/gfx/gfx.h '#include "base/text.h"'
put src/game/detect.cpp '#include "term/term.h"' '#include "sources/host.h"'
put src/run/build.cpp '#include "app/app.h"' '#include "sources/http.h"'
put src/ui/kit.h '#include "play/play.h"' '#include "run/build.h"'
put tests/ui/kit_test.cpp '#include "start.h"' '#include "temp_home.h"' '#include "ui/kit.h"'
put tests/gfx/gfx_test.cpp '#include "gfx/gfx.h"' '#include "base/text.h"'
put tests/support/temp_home.h '#include "app/app.h"'
put tests/fixtures/x.h '#include "ui/kit.h"'

"$check" "$dir" >"$dir/out" 2>&1 || fail "a tree in order fails: $(cat "$dir/out")"
[ -s "$dir/out" ] && fail "a tree in order prints: $(cat "$dir/out")"

# file | include added to it | the line the check must print
while IFS='|' read -r file include want; do
  cp "$dir/$file" "$dir/saved"
  printf '%s\n' "$include" >>"$dir/$file"
  line=$(wc -l <"$dir/$file")
  "$check" "$dir" >"$dir/out" 2>&1 && fail "$file: $include passes"
  grep -qF "$file:$line: $want" "$dir/out" || fail "$file: $include: $(cat "$dir/out")"
  mv "$dir/saved" "$dir/$file"
done <<'CASES'
src/base/text.h|#include "ui/kit.h"|base includes ui/kit.h
src/gfx/gfx.h|#include "term/term.h"|gfx includes term/term.h
src/run/build.cpp|#include "play/play.h"|run includes play/play.h
src/game/detect.cpp|  #  include <app/app.h>|game includes app/app.h
src/ui/kit.h|#include "start.h"|ui includes start.h
tests/gfx/gfx_test.cpp|#include "game/detect.h"|gfx includes game/detect.h
CASES
