#!/usr/bin/env bash
# One slice of a season: stages its job logs into the output folder and runs
# one FdatViewer over them. Both recipes (parallel.sh, slurm-array.sbatch)
# hand their slices to this script.
#
#   run-slice.sh OUT NUMBER JOB.fdat...
#
# Each job log is linked (hard link, or a copy where the output folder is on
# another file system) to OUT/<its path in the list>, because the program
# writes its exports beside the job log: that way every output of the season
# lands in OUT, mirroring the layout of the list. A path that is absolute or
# climbs out with ".." is mirrored under its absolute form (without the
# leading "/"). FdatViewer then runs inside OUT on the relative paths, so the
# season table names the jobs the same way whichever host ran them.
#
# Environment (all optional):
#   FDAT_VIEWER    the program (default: FdatViewer on PATH)
#   FDAT_OPTIONS   its options for every job (default: -x -d), split on spaces
#   FDAT_JOBS      jobs at once within the slice (default: the host's cores)
#   FDAT_BASE      folder that relative list paths are relative to (default:
#                  the current folder)
#
# Writes OUT/_slices/part-NUMBER.csv (the slice's season table),
# part-NUMBER.status (the program's exit status) and part-NUMBER.log (the
# program's messages, which also go to standard output). Exits with the
# program's status, or 1 when a job log could not be staged.
set -uo pipefail

if [ $# -lt 3 ]; then
  echo "usage: run-slice.sh OUT NUMBER JOB.fdat..." >&2
  exit 2
fi
out=$1
number=$2
shift 2

viewer=${FDAT_VIEWER:-FdatViewer}
read -r -a options <<<"${FDAT_OPTIONS:--x -d}"
jobs=${FDAT_JOBS:-$(nproc)}
base=${FDAT_BASE:-$PWD}

mkdir -p "$out/_slices" || exit 1
part=$(printf 'part-%04d' "$number")
status_file="$out/_slices/$part.status"
rm -f "$status_file" "$out/_slices/$part.csv" "$out/_slices/$part.log"

staged=()
stage_failed=0
for job in "$@"; do
  case $job in
    /*) source=$job ;;
    *) source=$base/$job ;;
  esac
  case /$job/ in
    */../* | //*) mirror=${source#/} ;;
    *) mirror=$job ;;
  esac
  # ./a/./b.fdat and a//b.fdat are a/b.fdat.
  while [[ $mirror == ./* ]]; do mirror=${mirror#./}; done
  mirror=${mirror//\/.\//\/}
  while [[ $mirror == *//* ]]; do mirror=${mirror//\/\//\/}; done
  target=$out/$mirror
  if [ ! -f "$source" ]; then
    echo "run-slice: $job: no such job log" | tee -a "$out/_slices/$part.log" >&2
    stage_failed=1
    continue
  fi
  mkdir -p "$(dirname "$target")" || { stage_failed=1; continue; }
  if [ "$source" -ef "$target" ]; then
    :
  elif ! ln -f "$source" "$target" 2>/dev/null && ! cp -f "$source" "$target"; then
    echo "run-slice: $job: cannot stage into $out" | tee -a "$out/_slices/$part.log" >&2
    stage_failed=1
    continue
  fi
  staged+=("$mirror")
done

status=0
if [ ${#staged[@]} -gt 0 ]; then
  (cd "$out" && exec "$viewer" "${options[@]}" -j "$jobs" --season-csv "_slices/$part.csv" "${staged[@]}") 2>&1 |
    tee -a "$out/_slices/$part.log"
  status=${PIPESTATUS[0]}
fi
if [ "$status" -eq 0 ] && [ "$stage_failed" -ne 0 ]; then status=1; fi
echo "$status" >"$status_file"
exit "$status"
