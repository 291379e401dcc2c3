#!/usr/bin/env bash
# A season with GNU parallel: the job logs of a list, in slices, each slice
# one FdatViewer run, on this machine or on other hosts over ssh.
#
#   parallel.sh [--sshlogin LOGIN]... [--slice N] [--slots N] LIST OUT
#
# LIST holds one job log a line (for example `find season -name '*.fdat' |
# sort > list`); relative paths are relative to the current folder. Every
# output lands in the folder OUT, mirroring the list's paths (see
# run-slice.sh), and the season tables of the slices are merged, in list
# order, into OUT/season.csv.
#
#   --sshlogin LOGIN  a host to run slices on, as GNU parallel takes it
#                     ("host", "user@host", "4/host" for 4 slices at once, ":"
#                     for this machine); repeat for more hosts. The hosts must
#                     see this folder, OUT and the program at the same paths
#                     (a shared file system). The ssh command is GNU
#                     parallel's: set PARALLEL_SSH for a port or a key.
#   --slice N         job logs per slice (default FDAT_SLICE, or 25)
#   --slots N         slices at once on each host (default 1: each slice's
#                     FdatViewer already runs its jobs on all the host's cores)
#
# The program and its options come from FDAT_VIEWER, FDAT_OPTIONS and
# FDAT_JOBS as run-slice.sh describes; FDAT_PASS_ENV names further variables
# to send to the remote hosts. Exits 0 only when every job succeeded.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

logins=()
slice=${FDAT_SLICE:-25}
slots=1
usage() {
  echo "usage: parallel.sh [--sshlogin LOGIN]... [--slice N] [--slots N] LIST OUT" >&2
  exit 2
}
while [ $# -gt 0 ]; do
  case $1 in
    --sshlogin) [ $# -ge 2 ] || usage; logins+=(--sshlogin "$2"); shift 2 ;;
    --slice) [ $# -ge 2 ] || usage; slice=$2; shift 2 ;;
    --slots) [ $# -ge 2 ] || usage; slots=$2; shift 2 ;;
    --) shift; break ;;
    -*) usage ;;
    *) break ;;
  esac
done
[ $# -eq 2 ] || usage
list=$1
[[ $slice =~ ^[1-9][0-9]*$ ]] || { echo "parallel.sh: --slice takes a positive number" >&2; exit 2; }
[ -r "$list" ] || { echo "parallel.sh: cannot read the list $list" >&2; exit 2; }
command -v parallel >/dev/null || { echo "parallel.sh: GNU parallel is not installed" >&2; exit 2; }
mkdir -p "$2/_slices" || exit 1
out=$(cd "$2" && pwd)

# A previous run's slices must not count for this one.
rm -f "$out"/_slices/part-*
grep -v '^[[:space:]]*$' "$list" >"$out/_slices/list"
count=$(wc -l <"$out/_slices/list")
if [ "$count" -eq 0 ]; then
  echo "parallel.sh: the list $list names no job log" >&2
  exit 2
fi
slices=$(((count + slice - 1) / slice))
echo "season: $count job logs in $slices slices of up to $slice"

export FDAT_BASE=$PWD
export FDAT_VIEWER=${FDAT_VIEWER:-FdatViewer}
export FDAT_OPTIONS=${FDAT_OPTIONS:--x -d}
environment=(--env FDAT_BASE --env FDAT_VIEWER --env FDAT_OPTIONS)
if [ -n "${FDAT_JOBS:-}" ]; then
  export FDAT_JOBS
  environment+=(--env FDAT_JOBS)
fi
for name in ${FDAT_PASS_ENV:-}; do
  export "${name?}"
  environment+=(--env "$name")
done

# The command line goes through a shell (on the remote host too): the
# script's and the output folder's paths are quoted for it; parallel quotes
# the job logs ({}) itself.
parallel --jobs "$slots" -n "$slice" --halt never "${logins[@]}" "${environment[@]}" \
  --joblog "$out/_slices/parallel.joblog" \
  "$(printf '%q' "$here/run-slice.sh")" "$(printf '%q' "$out")" '{#}' '{}' \
  :::: "$out/_slices/list"
ran=$?

bash "$here/finish.sh" "$out" "$slices"
finished=$?
[ "$ran" -eq 0 ] && [ "$finished" -eq 0 ]
