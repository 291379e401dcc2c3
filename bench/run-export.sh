#!/usr/bin/env bash
# Times the two exports of a simulated job log in one run on this machine and
# prints the ratios of the medians:
#
#   FdatViewer -d (from the raw job log: loading, coverage maps, shapefiles)
#     against ogr2ogr converting the finished shapefiles into new ones, and
#     against cat writing the same bytes;
#   FdatViewer -x (from the raw job log: the XML)
#     against ogr2ogr writing the GPS layer's points as GML, and against cat
#     writing the same XML bytes.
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
cp "$build/bin/FdatViewer" "$build/bin/FdatViewer-desktop" "$build/bin/DefaultLayout.flyx" "$work/"
# and a user profile of its own keeps the user's profile out of the runs.
export XDG_CONFIG_HOME="$work/config"
"$work/FdatViewer" -d "$job"
"$work/FdatViewer" -x "$job"
mkdir "$work/shapes" "$work/copy"
mv "$work"/day*.shp "$work"/day*.shx "$work"/day*.dbf "$work"/day*.prj "$work"/day*.cpg "$work/shapes/"
mv "$work/day.xml" "$work/copy/"
xml="$work/copy/day.xml"
echo "job log: $records records; shapes: $(ls "$work/shapes" | grep -c '\.shp$') layers, $(du -sh "$work/shapes" | cut -f1); XML: $(du -sh "$xml" | cut -f1)"

# Every command writes new files: the output of its previous run is removed
# before each run (replacing existing files costs more on some file systems,
# which write the new data out before the rename that replaces the old).
hyperfine --warmup 1 --runs 5 -N --export-csv "$work/shapes.csv" \
  --prepare "bash -c 'rm -rf $work/ogr $work/catshapes $work/day?*.*'" \
  "ogr2ogr -f 'ESRI Shapefile' $work/ogr $work/shapes" \
  "bash -c 'mkdir $work/catshapes && cat $work/shapes/* > $work/catshapes/all'" \
  "$work/FdatViewer -d $job" >&2

hyperfine --warmup 1 --runs 5 -N --export-csv "$work/xml.csv" \
  --prepare "rm -f $work/gml.gml $work/gml.xsd $work/cat.xml $work/day.xml" \
  "ogr2ogr -f GML $work/gml.gml $work/shapes/dayGPS.shp" \
  "bash -c 'cat $xml > $work/cat.xml'" \
  "$work/FdatViewer -x $job" >&2

awk -F, 'NR == 2 { gdal = $4 } NR == 3 { cat = $4 } NR == 4 { me = $4 }
  END { printf "shapefiles, median: ogr2ogr conversion %.0f ms, cat %.0f ms, FdatViewer -d from the job log %.0f ms; ratio to ogr2ogr %.3f, to cat %.2f\n",
        gdal * 1000, cat * 1000, me * 1000, me / gdal, me / cat }' "$work/shapes.csv"
awk -F, 'NR == 2 { gdal = $4 } NR == 3 { cat = $4 } NR == 4 { me = $4 }
  END { printf "XML, median: ogr2ogr GML of the GPS points %.0f ms, cat %.0f ms, FdatViewer -x from the job log %.0f ms; ratio to ogr2ogr %.3f, to cat %.2f\n",
        gdal * 1000, cat * 1000, me * 1000, me / gdal, me / cat }' "$work/xml.csv"
