#!/usr/bin/env bash
# A season with GNU parallel: the job logs of a list, in slices, each slice
# one FdatViewer run, on this machine or on other hosts over ssh.
#
#   parallel.sh [--sshlogin LOGIN]... [--slice N] [--slots N] [--null] LIST OUT
#
# LIST holds one job log a line (for example `find season -name '*.fdat' |
# sort > list`), or with --null one ending in a NUL byte (`find ... -print0 |
# sort -z`, for names that hold a line break); relative paths are relative to
# the current folder, and a path is bytes: it need not be UTF-8. Every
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
#
# An interrupt (Ctrl-C, SIGINT) or a stop request (SIGTERM) stops the slices
# that run, starts no more and merges nothing: the script waits for GNU
# parallel, which waits for the slices to stop their programs, and exits 130
# or 143.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

logins=()
slice=${FDAT_SLICE:-25}
slots=1
null=""
usage() {
  echo "usage: parallel.sh [--sshlogin LOGIN]... [--slice N] [--slots N] [--null] LIST OUT" >&2
  exit 2
}
while [ $# -gt 0 ]; do
  case $1 in
    --sshlogin) [ $# -ge 2 ] || usage; logins+=(--sshlogin "$2"); shift 2 ;;
    --slice) [ $# -ge 2 ] || usage; slice=$2; shift 2 ;;
    --slots) [ $# -ge 2 ] || usage; slots=$2; shift 2 ;;
    -0 | --null) null=-z; shift ;;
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
# The recipes keep the list with a NUL after each job log, blank lines left out.
# Names are bytes: grep reads them as such, not as text of the locale.
if [ -n "$null" ]; then
  LC_ALL=C grep -a -z -v '^[[:space:]]*$' "$list"
else
  LC_ALL=C grep -a -v '^[[:space:]]*$' "$list" | tr '\n' '\0'
fi >"$out/_slices/list"
count=$(LC_ALL=C tr -cd '\0' <"$out/_slices/list" | wc -c)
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
# GNU parallel runs in the background so that a signal reaches this script at
# once; it is passed on as SIGTERM, on which parallel sends SIGTERM to every
# slice and gives it time to stop its program before it kills it.
stopped=0
parallel_pid=""
stop() {
  stopped=$1
  [ -n "$parallel_pid" ] && kill -TERM "$parallel_pid" 2>/dev/null
}
trap 'stop 130' INT
trap 'stop 143' TERM
parallel --jobs "$slots" -n "$slice" --halt never --null --termseq TERM,30000,KILL,25 \
  "${logins[@]}" "${environment[@]}" \
  --joblog "$out/_slices/parallel.joblog" \
  "$(printf '%q' "$here/run-slice.sh")" "$(printf '%q' "$out")" '{#}' '{}' \
  :::: "$out/_slices/list" </dev/null &
parallel_pid=$!
while :; do
  wait "$parallel_pid"
  ran=$?
  kill -0 "$parallel_pid" 2>/dev/null || break
done
if [ "$stopped" -ne 0 ]; then
  echo "season: stopped; the slices that had finished are in $out/_slices" >&2
  exit "$stopped"
fi

bash "$here/finish.sh" "$out" "$slices"
finished=$?
[ "$ran" -eq 0 ] && [ "$finished" -eq 0 ]
