#!/usr/bin/env bash
# Fails when clang-format (Debian's) would change any C++ file in src/, tests/, bench/ or fuzz/,
# naming the places. Style: .clang-format at the top of the repository.
set -euo pipefail
cd "$(dirname "$0")/.."
format=clang-format-14  # the version the style was measured with
git ls-files -z -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' \
  'fuzz/*.cpp' 'fuzz/*.h' | xargs -0 -n 50 "$format" --dry-run --Werror ||
  { echo "not formatted: see the places above (clang-format-14 -i FILE formats one)" >&2; exit 1; }
