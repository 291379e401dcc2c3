#!/usr/bin/env bash
# Times the application figures of a simulated job log (quality_summary:
# loading, the coverage pass into the swath raster, holes, time) against
# FdatViewer -d on the same job log (loading, the coverage pass into the
# shapefiles) in one run on this machine, prints the medians and their ratio
# and the analysis's peak memory.
#
#   bash bench/run-quality.sh [BUILD_DIR] [RECORDS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
records=${2:-1000000}

if [ ! -x "$build/bin/FdatViewer" ] || [ ! -x "$build/bin/fdatgen" ] || [ ! -x "$build/bin/quality_summary" ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release --target FdatViewer fdatgen quality_summary
fi
command -v hyperfine >/dev/null || { echo "hyperfine is needed (scripts/install-deps.sh installs it)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
job="$work/day.fdat"
"$build/bin/fdatgen" --seed 7 --records "$records" --output "$job"
cp "$build/bin/FdatViewer" "$build/bin/FdatViewer-desktop" "$build/bin/DefaultLayout.flyx" "$work/"
export XDG_CONFIG_HOME="$work/config"
"$work/FdatViewer" -d "$job"

hyperfine --warmup 1 --runs 10 -N --export-csv "$work/times.csv" \
  --prepare "bash -c 'rm -f $work/day?*.*'" \
  "$work/FdatViewer -d $job" \
  "$build/bin/quality_summary $job" >&2
awk -F, 'NR == 2 { d = $4 } NR == 3 { q = $4 }
  END { printf "median: FdatViewer -d %.0f ms, quality_summary %.0f ms; ratio %.2f\n", d * 1000, q * 1000, q / d }' \
  "$work/times.csv"
/usr/bin/time -f "peak memory of the analysis: %M KiB" "$build/bin/quality_summary" "$job" >/dev/null
