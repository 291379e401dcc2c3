#!/usr/bin/env bash
# Times the shapefile export of a simulated job log (FdatViewer -d, from the
# raw job log: loading, coverage maps, export) against GDAL's ogr2ogr merely
# converting the finished shapefiles into new ones, in one run on this
# machine, and prints the ratio of the medians.
#
#   bash bench/run-export.sh [BUILD_DIR] [RECORDS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
records=${2:-1000000}

if [ ! -x "$build/bin/FdatViewer" ] || [ ! -x "$build/bin/fdatgen" ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release --target FdatViewer fdatgen
fi
for tool in hyperfine ogr2ogr; do
  command -v "$tool" >/dev/null || { echo "$tool is needed (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
job="$work/day.fdat"
"$build/bin/fdatgen" --seed 7 --records "$records" --output "$job"
# A settings file of its own beside a copy of the program keeps the user's untouched.
cp "$build/bin/FdatViewer" "$build/bin/DefaultLayout.flyx" "$work/"
"$work/FdatViewer" -d "$job"
mkdir "$work/shapes"
mv "$work"/day*.shp "$work"/day*.shx "$work"/day*.dbf "$work"/day*.prj "$work"/day*.cpg "$work/shapes/"
echo "job log: $records records; shapes: $(ls "$work/shapes" | grep -c '\.shp$') layers, $(du -sh "$work/shapes" | cut -f1)"

hyperfine --warmup 0 --runs 3 -N --export-csv "$work/times.csv" \
  --prepare "rm -rf $work/ogr" \
  "ogr2ogr -f 'ESRI Shapefile' $work/ogr $work/shapes" \
  "$work/FdatViewer -d $job" >&2

awk -F, 'NR == 2 { ref = $4 } NR == 3 { me = $4 }
  END { printf "median: ogr2ogr conversion %.0f ms, FdatViewer -d from the job log %.0f ms; ratio %.2f\n", ref * 1000, me * 1000, me / ref }' \
  "$work/times.csv"
