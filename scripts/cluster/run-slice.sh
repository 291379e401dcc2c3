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
# climbs out with ".." is mirrored under its absolute form, with "." and ".."
# taken out and without the leading "/", so that it stays inside OUT.
# FdatViewer then runs inside OUT on the mirrored paths, and the slice's season
# table is rewritten to name every job log as the list names it: the table a
# single run over the same list, from the same folder, writes. Paths are bytes:
# a name need not be UTF-8.
#
# An interrupt or a stop request (SIGINT, SIGTERM) is passed to the program,
# which stops its jobs; the script waits for it and for the copy of its
# messages, and exits 130 or 143.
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
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

mkdir -p "$out/_slices" || exit 1
part=$(printf 'part-%04d' "$number")
status_file="$out/_slices/$part.status"
rm -f "$status_file" "$out/_slices/$part".{csv,log,names}

# A path with "." and ".." taken out lexically and no leading or doubled "/".
normal_path() {
  local rest=$1 piece
  local -a kept=()
  while [ -n "$rest" ]; do
    piece=${rest%%/*}
    if [[ $rest == */* ]]; then rest=${rest#*/}; else rest=; fi
    case $piece in
      '' | .) ;;
      ..) [ ${#kept[@]} -gt 0 ] && unset 'kept[${#kept[@]}-1]' ;;
      *) kept+=("$piece") ;;
    esac
  done
  local IFS=/
  normal=${kept[*]}
}

staged=()
names=()
declare -A sources=()
stage_failed=0
for job in "$@"; do
  case $job in
    /*) source=$job ;;
    *) source=$base/$job ;;
  esac
  case /$job/ in
    */../* | //*) normal_path "$source" ;;
    *) normal_path "$job" ;;
  esac
  mirror=$normal
  target=$out/$mirror
  if [ ! -f "$source" ]; then
    echo "run-slice: $job: no such job log" | tee -a "$out/_slices/$part.log" >&2
    stage_failed=1
    continue
  fi
  # A path the slice has staged already runs once; its rows are written for
  # every list entry that names it.
  if [ -n "${sources[$mirror]+set}" ]; then
    if [ "$source" -ef "${sources[$mirror]}" ]; then
      names+=("$mirror" "$job")
    else
      echo "run-slice: $job: staged as $mirror, where ${sources[$mirror]} already is" |
        tee -a "$out/_slices/$part.log" >&2
      stage_failed=1
    fi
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
  sources[$mirror]=$source
  names+=("$mirror" "$job")
done

# The program runs in the background so that a signal reaches this script at
# once; its messages go through a tee that ignores the signals and ends when
# the program has closed its output.
status=0
stopped=0
viewer_pid=""
stop() {
  stopped=$1
  [ -n "$viewer_pid" ] && kill -"$2" "$viewer_pid" 2>/dev/null
}
trap 'stop 130 INT' INT
trap 'stop 143 TERM' TERM
if [ ${#staged[@]} -gt 0 ] && [ "$stopped" -eq 0 ]; then
  exec 3> >(trap '' INT TERM; exec tee -a "$out/_slices/$part.log")
  tee_pid=$!
  (cd "$out" && exec "$viewer" "${options[@]}" -j "$jobs" --season-csv "_slices/$part.csv" "${staged[@]}") >&3 2>&1 &
  viewer_pid=$!
  exec 3>&-
  while :; do
    wait "$viewer_pid"
    status=$?
    kill -0 "$viewer_pid" 2>/dev/null || break
  done
  viewer_pid=""
  while kill -0 "$tee_pid" 2>/dev/null; do wait "$tee_pid" 2>/dev/null; done
  if [ "$stopped" -eq 0 ] && [ -f "$out/_slices/$part.csv" ]; then
    printf '%s\0' "${names[@]}" >"$out/_slices/$part.names"
    python3 "$here/name-season-jobs.py" "$out/_slices/$part.csv" "$out/_slices/$part.names" || status=1
  fi
fi
if [ "$stopped" -ne 0 ]; then
  echo "$stopped" >"$status_file"
  exit "$stopped"
fi
if [ "$status" -eq 0 ] && [ "$stage_failed" -ne 0 ]; then status=1; fi
echo "$status" >"$status_file"
exit "$status"
