# Sourced by the benchmark scripts whose first argument is a build tree, after `set -euo
# pipefail`: `build`, that tree made absolute; `work`, a scratch folder that goes when the script
# ends; `built`, the check that the tree holds what the script runs.
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# built PROGRAM...: ends the script with status 2 unless each of the programs is there, naming
# the targets that make them.
built() {
  local p targets=
  for p; do targets+="${targets:+, }${p##*/}"; done
  for p; do
    [ -x "$p" ] || { echo "missing $p: build the targets $targets" >&2; exit 2; }
  done
}
