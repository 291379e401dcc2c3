#!/usr/bin/env bash
# Times the GeoPackage export of a simulated job log in one run on this
# machine and prints the ratio of the medians:
#
#   FdatViewer --gpkg (from the raw job log: loading, the coverage pass, every
#     layer through GDAL's GeoPackage writer)
#     against ogr2ogr -f GPKG converting the program's own shapefile export
#     of the same job into one GeoPackage (the same writer, after reading the
#     shapefiles back).
#
# Then the start of the exports that do not load GDAL (-x, -d, help) on a
# small job, against another build of the program when BASELINE_BUILD is
# given (for example a build of the tree before the GIS exports).
#
#   bash bench/run-gdal-exports.sh [BUILD_DIR] [RECORDS] [BASELINE_BUILD]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
records=${2:-1000000}
baseline=${3:-}

if [ ! -x "$build/bin/FdatViewer" ] || [ ! -x "$build/bin/fdatgen" ] || [ ! -f "$build/bin/libfdat_gis.so" ]; then
  cmake --preset release >/dev/null
  flock /tmp/fdat-build.lock cmake --build --preset release --target FdatViewer FdatViewer-desktop fdatgen fdat_gis
fi
for tool in hyperfine ogr2ogr; do
  command -v "$tool" >/dev/null || { echo "$tool is needed (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
job="$work/day.fdat"
"$build/bin/fdatgen" --seed 7 --records "$records" --output "$job"
# A copy of the program with the module beside it, a settings file and a
# user profile of its own keep the user's untouched.
mkdir "$work/new"
cp "$build/bin/FdatViewer" "$build/bin/FdatViewer-desktop" "$build/bin/DefaultLayout.flyx" \
   "$build/bin/libfdat_gis.so" "$work/new/"
export XDG_CONFIG_HOME="$work/config"
"$work/new/FdatViewer" -d "$job"
mkdir "$work/shapes"
mv "$work"/day?*.shp "$work"/day?*.shx "$work"/day?*.dbf "$work"/day?*.prj "$work"/day?*.cpg "$work/shapes/"
"$work/new/FdatViewer" --gpkg "$work/day.gpkg" "$job"
echo "job log: $records records; shapes: $(ls "$work/shapes" | grep -c '\.shp$') layers, $(du -sh "$work/shapes" | cut -f1); GeoPackage: $(du -sh "$work/day.gpkg" | cut -f1)"

hyperfine --warmup 1 --runs 5 -N --export-csv "$work/gpkg.csv" \
  --prepare "rm -f $work/ogr.gpkg $work/day.gpkg" \
  "ogr2ogr -f GPKG $work/ogr.gpkg $work/shapes" \
  "$work/new/FdatViewer --gpkg $work/day.gpkg $job" >&2
awk -F, 'NR == 2 { gdal = $4 } NR == 3 { me = $4 }
  END { printf "GeoPackage, median: ogr2ogr -f GPKG of the shapefiles %.0f ms, FdatViewer --gpkg from the job log %.0f ms; ratio %.3f\n",
        gdal * 1000, me * 1000, me / gdal }' "$work/gpkg.csv"

# The exports that never load GDAL, on a small job.
small="$work/small.fdat"
"$build/bin/fdatgen" --seed 7 --records 2000 --output "$small"
commands=()
for option in "-x $small" "-d $small" "help"; do commands+=("$work/new/FdatViewer $option"); done
if [ -n "$baseline" ]; then
  mkdir "$work/old"
  cp "$baseline/bin/FdatViewer" "$baseline/bin/FdatViewer-desktop" "$baseline/bin/DefaultLayout.flyx" "$work/old/"
  "$work/old/FdatViewer" -x "$small" >/dev/null
  for option in "-x $small" "-d $small" "help"; do commands+=("$work/old/FdatViewer $option"); done
fi
hyperfine --warmup 3 --runs 30 -N --export-csv "$work/start.csv" "${commands[@]}" >&2 || true
awk -F, 'NR > 1 { n = split($1, part, " "); sub(".*/", "", part[1]); which = $1 ~ "/old/" ? "before" : "now";
  printf "%-6s FdatViewer %-4s median %.1f ms\n", which, part[2], $4 * 1000 }' "$work/start.csv"
