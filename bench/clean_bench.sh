#!/bin/sh
# Clean against the pseudo terminal's own rate, measured in one run: the medians of each (their
# repetitions interleaved) and the median ratio of back-to-back pairs. The goal is at least 1.5.
# Usage: bench/clean_bench.sh path/to/clean_bench [repetitions]
set -eu
bench=$1
reps=${2:-11}
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$bench" --benchmark_filter='BM_Clean/|BM_PseudoTerminal' --benchmark_repetitions="$reps" \
  --benchmark_enable_random_interleaving=true --benchmark_format=json >"$out"
jq -r '
  [.benchmarks[] | select(.aggregate_name == "median")
   | {key: .run_name | sub("/real_time$"; ""), value: (.bytes_per_second / 1e6)}] | from_entries
  | "Clean             \(.BM_Clean | floor) MB/s (median of '"$reps"')",
    "pseudo terminal   \(.BM_PseudoTerminal | floor) MB/s (median of '"$reps"')",
    "ratio of medians  \(.BM_Clean / .BM_PseudoTerminal * 100 | floor / 100)"' "$out"
"$bench" --benchmark_filter=BM_CleanOverTerminal --benchmark_format=json >"$out"
jq -r '.benchmarks[0] | "paired ratio      \(.ratio * 100 | floor / 100) (median of \(.iterations) pairs)"' "$out"
