#!/usr/bin/env bash
# scripts/cluster/slurm-submit.sh on a single-node Slurm of the test's own
# (Debian's slurm-wlm and munge, started here and ended at the end): a job
# array over 50 simulated job logs gives every file, by sha256, that a run
# of the program over the whole list on this machine gives, the merge job
# puts the season table's rows in list order, and a failing task fails the
# merge job, which still merges the others.
#
#   slurm_test.sh FdatViewer fdatgen
# Runs as root (the daemons and the jobs' user); exits 77 when Slurm is not
# installed or cannot be started here.
set -u
viewer=$(realpath "$1")
fdatgen=$(realpath "$2")
work=$(mktemp -d)
here=$(cd "$(dirname "$0")" && pwd)
cleanup() {
  stop_slurm
  rm -rf "$work"
}
trap cleanup EXIT
. "$here/common.sh"
. "$here/slurm_cluster.sh"

if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: the Slurm test starts slurmctld and slurmd, and runs as root"
  exit 77
fi
start_slurm "$work/slurm" 4 || { echo "skipped: no Slurm could be started here"; exit 77; }
echo "Slurm is up: $(sinfo -h -N -o '%N %c CPUs %T')"

choose_viewer "$viewer" "$fdatgen"
make_season "$fdatgen" "$work" 50 2000 || exit 1
reference_run "$work" "$work/ref" || { cat "$work/reference.log"; exit 1; }
cd "$work"

# 50 job logs in slices of 4: 13 tasks, the last one short.
bash "$scripts/slurm-submit.sh" --slice 4 --cpus 2 --wait list out >slurm.log 2>&1
check "the job array and its merge succeed" test $? -eq 0
check "there were 13 tasks" test "$(ls out/_slices/slurm-*.out | wc -l)" -eq 13
check "every output file is the local run's, by sha256" same_outputs ref out
check "the merged table has the rows in list order" table_in_list_order out/season.csv list

# A job log that is not one, in the second slice: its task fails, the merge
# job fails and names it, and the other tasks' rows are merged.
printf 'not a job log' >"season/broken.fdat"
{ head -n 5 list; echo "season/broken.fdat"; tail -n +6 list; } >list-bad
bash "$scripts/slurm-submit.sh" --slice 4 --wait list-bad out-bad >slurm-bad.log 2>&1
check "a failing task fails the merge job" test $? -ne 0
check "the merge job names the failing slice" grep -q "slice 2 failed" out-bad/_slices/merge.out
check "the table holds every job that succeeded" table_in_list_order out-bad/season.csv list

if [ "$failures" -gt 0 ]; then
  for log in slurm.log slurm-bad.log out/_slices/merge.out; do
    [ -f "$log" ] && { echo "--- $log"; tail -n 20 "$log"; }
  done
  tail -n 20 "$work/slurm/log/slurmctld.log"
fi
echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
