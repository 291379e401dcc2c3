#!/usr/bin/env bash
# Stands in for the many-job command line of FdatViewer where the program
# takes one job log a run: it accepts
#   [-x] [-d] [--pdf-dir DIR] [--season-csv FILE] [-j N] JOB.fdat|FOLDER...
# and runs the program's one-job commands (-x JOB, -d JOB, --pdf OUT JOB) on
# every job log, in argument order. Its season table is RFC 4180 with one
# header row and one row per job that succeeded; the row's fields hold a
# comma, doubled quotes and a line break, as real tables may, so that a merge
# that splits records at line ends gets caught. Exits 0 only when every job
# succeeded.
#
# FDAT_STAND_IN_VIEWER is the program to run.
set -uo pipefail
viewer=${FDAT_STAND_IN_VIEWER:?FDAT_STAND_IN_VIEWER names the program}
exports=()
pdf_dir=""
season=""
inputs=()
while [ $# -gt 0 ]; do
  case $1 in
    -x | -d) exports+=("$1"); shift ;;
    --pdf-dir) pdf_dir=$2; shift 2 ;;
    --season-csv) season=$2; shift 2 ;;
    -j) shift 2 ;;
    -*) echo "stand-in: unknown option $1" >&2; exit 2 ;;
    *) inputs+=("$1"); shift ;;
  esac
done
jobs=()
for input in "${inputs[@]}"; do
  if [ -d "$input" ]; then
    while IFS= read -r -d '' found; do jobs+=("$found"); done \
      < <(find "$input" -name '*.fdat' -type f -print0 | LC_ALL=C sort -z)
  else
    jobs+=("$input")
  fi
done
[ -n "$pdf_dir" ] && mkdir -p "$pdf_dir"
rows=()
failed=0
for job in "${jobs[@]}"; do
  ok=1
  for option in "${exports[@]}"; do
    "$viewer" "$option" "$job" || ok=0
  done
  if [ -n "$pdf_dir" ]; then
    name=$(basename "$job" .fdat)
    "$viewer" --pdf "$pdf_dir/$name.pdf" "$job" || ok=0
  fi
  if [ "$ok" = 1 ]; then
    size=$(stat -c %s "$job")
    quoted=${job//\"/\"\"}
    rows+=("\"$quoted\",$size,\"first line, of $size bytes\"\"
second line\"")
    echo "done: $job"
  else
    echo "failed: $job" >&2
    failed=1
  fi
done
if [ -n "$season" ]; then
  {
    printf '"job log",size (bytes),note\r\n'
    for row in "${rows[@]}"; do printf '%s\r\n' "$row"; done
  } >"$season"
fi
exit "$failed"
