#!/usr/bin/env bash
# Times the desktop window with a one-million-record job log: opening it in
# the main window until the first paint, and one full repaint of the visible
# sheets while scrolling, against the in-process open that --pdf does
# (bench_window, Google Benchmark, offscreen), and prints the ratios; then
# the peak memory of the window holding that job against a thousand-record
# job (under Xvfb).
#
#   bash bench/run-window.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
if [ ! -x "$build/bin/FdatViewer" ] || [ ! -x "$build/bin/fdatgen" ] || [ ! -x "$build/bin/bench_window" ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release --target FdatViewer fdatgen bench_window
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bin/bench_window" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_format=csv 2>/dev/null >"$work/window.csv"
awk -F, '/_median"?,/ { name = $1; gsub(/"/, "", name); sub(/\/.*/, "", name); t[name] = $3 }
  END {
    open = t["BM_OpenJob"]; first = t["BM_WindowOpenToFirstPaint"]; paint = t["BM_RepaintWhileScrolling"]
    printf "median: open as --pdf does %.1f ms, window open to first paint %.1f ms (ratio %.2f), repaint while scrolling %.2f ms (ratio %.3f)\n",
           open, first, first / open, paint, paint / open
  }' "$work/window.csv"

if command -v xvfb-run >/dev/null; then
  cp "$build/bin/FdatViewer" "$build/bin/FdatViewer-desktop" "$build/bin/DefaultLayout.flyx" "$work/"
  "$build/bin/fdatgen" --seed 7 --records 1000000 --output "$work/big.fdat"
  "$build/bin/fdatgen" --seed 7 --records 1000 --output "$work/small.fdat"
  # The window stays up for a few seconds with the job open, then is ended.
  peak() { { xvfb-run -a /usr/bin/time -f %M timeout 6 "$work/FdatViewer" "$1" 2>&1 >/dev/null || true; } | tail -1; }
  big=$(peak "$work/big.fdat")
  small=$(peak "$work/small.fdat")
  awk -v b="$big" -v s="$small" 'BEGIN { printf "peak memory with the job open: %d KiB for 1000000 records, %d KiB for 1000; ratio %.2f\n", b, s, b / s }'
fi
