#!/usr/bin/env bash
# Times opening a one-million-record job log as the viewer does (loading,
# coverage maps, page count; here followed by writing the report's PDF)
# against reading the same file three times with cat, in one run on this
# machine, and compares the peak memory with that of a thousand-record job.
# Then the same open inside one process (bench_open, Google Benchmark),
# without the start of the program and the PDF, against three plain reads.
#
#   bash bench/run-open.sh [BUILD_DIR] [RECORDS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
records=${2:-1000000}
if [ ! -x "$build/bin/FdatViewer" ] || [ ! -x "$build/bin/fdatgen" ] || [ ! -x "$build/bin/bench_open" ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release --target FdatViewer fdatgen bench_open
fi
command -v hyperfine >/dev/null || { echo "hyperfine is needed (scripts/install-deps.sh installs it)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build/bin/FdatViewer" "$build/bin/FdatViewer-desktop" "$build/bin/DefaultLayout.flyx" "$work/"
export XDG_RUNTIME_DIR="$work"
# A user profile of its own: the layout is the default one beside the program,
# whatever layout the user's profile names.
export XDG_CONFIG_HOME="$work/config"
"$build/bin/fdatgen" --seed 7 --records "$records" --output "$work/big.fdat"
"$build/bin/fdatgen" --seed 7 --records 1000 --output "$work/small.fdat"

hyperfine --warmup 1 --runs 5 -N --export-csv "$work/times.csv" \
  "sh -c 'cat $work/big.fdat $work/big.fdat $work/big.fdat'" \
  "$work/FdatViewer --pdf $work/big.pdf $work/big.fdat" >&2
awk -F, 'NR == 2 { ref = $4 } NR == 3 { me = $4 }
  END { printf "median: cat x3 %.0f ms, open + PDF %.0f ms; ratio %.2f\n", ref * 1000, me * 1000, me / ref }' \
  "$work/times.csv"

peak() { /usr/bin/time -f %M "$work/FdatViewer" --pdf "$work/out.pdf" "$1" 2>&1 >/dev/null | tail -1; }
big=$(peak "$work/big.fdat")
small=$(peak "$work/small.fdat")
awk -v b="$big" -v s="$small" 'BEGIN { printf "peak memory: %d KiB for %s records, %d KiB for 1000; ratio %.2f\n", b, "'"$records"'", s, b / s }'

"$build/bin/bench_open" --benchmark_filter=1000000 --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_format=csv 2>/dev/null >"$work/open.csv"
awk -F, '/_median"?,/ { name = $1; gsub(/"/, "", name); t[name] = $3 }
  END {
    read = t["BM_ReadThreeTimes/1000000_median"]; load = t["BM_LoadJob/1000000_median"]; open = t["BM_OpenJob/1000000_median"]
    printf "in one process, median: three reads %.1f ms, loading %.1f ms, open %.1f ms; ratio %.2f\n", read, load, open, open / read
  }' "$work/open.csv"
