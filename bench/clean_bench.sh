#!/bin/sh
# Clean against the pseudo terminal's own rate, both measured in one run with their repetitions
# interleaved; prints the medians and their ratio (the goal is at least 1.5).
# Usage: bench/clean_bench.sh path/to/clean_bench [repetitions]
set -eu
bench=$1
reps=${2:-21}
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$bench" --benchmark_repetitions="$reps" --benchmark_enable_random_interleaving=true \
  --benchmark_format=json >"$out"
jq -r '
  [.benchmarks[] | select(.aggregate_name == "median")
   | {key: .run_name | sub("/real_time$"; ""), value: (.bytes_per_second / 1e6)}] | from_entries
  | "Clean             \(.BM_Clean | floor) MB/s (median)",
    "pseudo terminal   \(.BM_PseudoTerminal | floor) MB/s (median)",
    "ratio             \(.BM_Clean / .BM_PseudoTerminal * 100 | floor / 100)"' "$out"
