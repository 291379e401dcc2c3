#!/usr/bin/env bash
# A season as a Slurm job array: each task runs one slice of the list into
# a shared output folder, and a last job, which waits for all of them,
# merges their season tables into OUT/season.csv.
#
#   slurm-submit.sh [--slice N] [--cpus N] [--wait] [--null] LIST OUT [SBATCH OPTION...]
#
# LIST holds one job log a line, or with --null one ending in a NUL byte;
# relative paths are relative to the current folder, and a path is bytes: it
# need not be UTF-8. The current folder, OUT and the program must be seen by every node
# at the same paths (a shared file system). Every output lands in OUT,
# mirroring the list's paths (see run-slice.sh); each task's messages are in
# OUT/_slices/.
#
#   --slice N   job logs per task (default FDAT_SLICE, or 25); the tasks are
#               ceil(job logs / N), within the cluster's MaxArraySize
#   --cpus N    CPUs per task, and jobs at once in each task (default 1)
#   --wait      wait for the merge and exit with its status: 0 only when
#               every task succeeded
#   --null      the list's job logs end in a NUL byte, not a line break
# Further options go to both sbatch calls: a partition, an account, a time
# limit (the array's own --array and --output are set here). The program and its
# options come from FDAT_VIEWER (default: FdatViewer on PATH) and
# FDAT_OPTIONS (default: -x -d).
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

slice=${FDAT_SLICE:-25}
cpus=1
wait_for=()
null=""
usage() {
  echo "usage: slurm-submit.sh [--slice N] [--cpus N] [--wait] [--null] LIST OUT [SBATCH OPTION...]" >&2
  exit 2
}
while [ $# -gt 0 ]; do
  case $1 in
    --slice) [ $# -ge 2 ] || usage; slice=$2; shift 2 ;;
    --cpus) [ $# -ge 2 ] || usage; cpus=$2; shift 2 ;;
    --wait) wait_for=(--wait); shift ;;
    -0 | --null) null=-z; shift ;;
    --) shift; break ;;
    -*) usage ;;
    *) break ;;
  esac
done
[ $# -ge 2 ] || usage
list=$1
shift
mkdir -p "$1/_slices" || exit 1
out=$(cd "$1" && pwd)
shift
[[ $slice =~ ^[1-9][0-9]*$ ]] || { echo "slurm-submit.sh: --slice takes a positive number" >&2; exit 2; }
[[ $cpus =~ ^[1-9][0-9]*$ ]] || { echo "slurm-submit.sh: --cpus takes a positive number" >&2; exit 2; }
[ -r "$list" ] || { echo "slurm-submit.sh: cannot read the list $list" >&2; exit 2; }
command -v sbatch >/dev/null || { echo "slurm-submit.sh: sbatch is not on PATH" >&2; exit 2; }

# A previous run's slices must not count for this one.
rm -f "$out"/_slices/part-* "$out"/_slices/slurm-*.out "$out/_slices/merge.out"
# The recipes keep the list with a NUL after each job log, blank lines left out.
# Names are bytes: grep reads them as such, not as text of the locale.
if [ -n "$null" ]; then
  LC_ALL=C grep -a -z -v '^[[:space:]]*$' "$list"
else
  LC_ALL=C grep -a -v '^[[:space:]]*$' "$list" | tr '\n' '\0'
fi >"$out/_slices/list"
count=$(LC_ALL=C tr -cd '\0' <"$out/_slices/list" | wc -c)
if [ "$count" -eq 0 ]; then
  echo "slurm-submit.sh: the list $list names no job log" >&2
  exit 2
fi
tasks=$(((count + slice - 1) / slice))

export FDAT_CLUSTER=$here FDAT_OUT=$out FDAT_SLICE=$slice FDAT_BASE=$PWD
export FDAT_VIEWER=${FDAT_VIEWER:-FdatViewer}
export FDAT_OPTIONS=${FDAT_OPTIONS:--x -d}

array=$(sbatch --parsable --array="1-$tasks" --cpus-per-task="$cpus" \
  --output="$out/_slices/slurm-%A_%a.out" "$@" "$here/slurm-array.sbatch") || exit 1
array=${array%%;*}
echo "season: $count job logs in $tasks tasks of up to $slice: job array $array"

# afterany: the merge runs when the tasks have ended, however they ended,
# and tells which failed.
merge=$(sbatch --parsable --dependency="afterany:$array" --job-name=fdat-season-merge \
  --output="$out/_slices/merge.out" "${wait_for[@]}" "$@" \
  --wrap "bash $(printf '%q' "$here/finish.sh") $(printf '%q' "$out") $tasks")
status=$?
merge=${merge%%;*}
echo "season: merge job $merge writes $out/season.csv"
if [ ${#wait_for[@]} -gt 0 ]; then
  cat "$out/_slices/merge.out" 2>/dev/null
  exit "$status"
fi
