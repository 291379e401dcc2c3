#!/usr/bin/env bash
# Installs what is missing, builds the release build and runs the main job on
# the bundled sample job log: with a display, the viewer opens on it; without
# one (or with FDAT_RUN_HEADLESS=1), its report as a PDF, its XML export and
# its shapefiles are written to build/release/sample-output/.
#
#   bash scripts/run.sh [JOB.fdat]     the same for another job log
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
bin=build/release/bin
out=build/release/sample-output
source=${1:-samples/sample.fdat}
name=$(basename "$source" .fdat)
mkdir -p "$out"
cp "$source" "$out/$name.fdat"
job="$out/$name.fdat"

# With a display the viewer opens on the job log; without one the report, the
# XML export and the shapefiles are written instead.
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ "${FDAT_RUN_HEADLESS:-0}" != 1 ]; then
  exec "$bin/FdatViewer" "$job"
fi

status=0
"$bin/FdatViewer" --pdf "$out/$name.pdf" "$job" || status=1
"$bin/FdatViewer" -x "$job" || status=1
"$bin/FdatViewer" -d "$job" || status=1
echo
echo "Report:     $out/$name.pdf"
echo "XML export: $out/$name.xml"
echo "Shapefiles: $(ls "$out"/*.shp | tr '\n' ' ')"
exit $status
