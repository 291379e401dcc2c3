#!/usr/bin/env bash
# Times `FdatViewer --summary` (loading, the coverage pass into the swath
# raster, holes, time, the table) against `FdatViewer -d` (loading, the
# coverage pass into the shapefiles) on the one-million-record job in one run
# on this machine, and prints the medians and their ratio; then the window's
# open to first paint of the same kind of job (bench_window) beside the
# summary, and the summary's peak memory.
#
#   bash bench/run-summary.sh [BUILD_DIR] [RECORDS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
records=${2:-1000000}

if [ ! -x "$build/bin/FdatViewer" ] || [ ! -x "$build/bin/fdatgen" ] || [ ! -x "$build/bin/bench_window" ]; then
  cmake --preset release >/dev/null
  flock /tmp/fdat-build.lock cmake --build "$build" --target FdatViewer FdatViewer-desktop fdatgen bench_window
fi
command -v hyperfine >/dev/null || { echo "hyperfine is needed (scripts/install-deps.sh installs it)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
job="$work/day.fdat"
"$build/bin/fdatgen" --seed 7 --records "$records" --output "$job"
cp "$build/bin/FdatViewer" "$build/bin/FdatViewer-desktop" "$build/bin/DefaultLayout.flyx" "$work/"
export XDG_CONFIG_HOME="$work/config"
# The first run writes the profile; the timed runs read it.
"$work/FdatViewer" -d "$job"

hyperfine --warmup 1 --runs 10 -N --export-csv "$work/times.csv" \
  --prepare "bash -c 'rm -f $work/day?*.*'" \
  "$work/FdatViewer -d $job" \
  "$work/FdatViewer --summary $job" >&2
awk -F, 'NR == 2 { d = $4 } NR == 3 { s = $4 }
  END { printf "median: FdatViewer -d %.0f ms, FdatViewer --summary %.0f ms; ratio %.2f\n", d * 1000, s * 1000, s / d }' \
  "$work/times.csv"

# The window's open to first paint of the one-million-record job, in process.
"$build/bin/bench_window" --benchmark_filter=BM_WindowOpenToFirstPaint --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null >"$work/window.csv" || true
awk -F, -v s="$(awk -F, 'NR == 3 { print $4 }' "$work/times.csv")" \
  '/_median"?,/ { first = $3 } END { if (first > 0) printf "median: window open to first paint %.0f ms; --summary over it %.2f\n", first, s * 1000 / first }' \
  "$work/window.csv"
/usr/bin/time -f "peak memory of --summary: %M KiB" "$work/FdatViewer" --summary "$job" >/dev/null
