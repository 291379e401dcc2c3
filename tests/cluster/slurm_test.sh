#!/usr/bin/env bash
# scripts/cluster/slurm-submit.sh on a single-node Slurm of the test's own
# (Debian's slurm-wlm and munge, started here and ended at the end): a job
# array over 50 simulated job logs gives every file, by sha256, that a run
# of the program over the whole list on this machine gives, the merge job
# puts the season table's rows in list order, and a failing task fails the
# merge job, which still merges the others. Job log names are bytes: lists
# with a name that is not UTF-8, absolute and ".." paths, and (a NUL list) a
# line break in a name give the season table one run over the list gives.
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

# Names as bytes, one run of the program over the same list from the same
# folder as the reference; case: list, slurm-submit.sh options, job logs.
mkdir -p names/y
for name in a $'caf\xe9' y/j2 $'two\nlines'; do
  "$fdatgen" --seed 7 --records 300 --output "names/$name.fdat" || exit 1
done
line_names=(names/a.fdat $'names/caf\xe9.fdat' "$work/names/../names/y/j2.fdat"
  "../$(basename "$work")/names/y/j2.fdat" ./names//a.fdat)
printf '%s\n' "${line_names[@]}" >list-names
printf '%s\0' "${line_names[@]}" $'names/two\nlines.fdat' >list-names0
name_cases=("list-names|--slice 2|5" "list-names0|--null --slice 4|6")
case_number=0
for name_case in "${name_cases[@]}"; do
  IFS='|' read -r names_list names_options names_count <<<"$name_case"
  case_number=$((case_number + 1))
  what="$names_list $names_options"
  FDAT_OPTIONS=-x bash "$scripts/slurm-submit.sh" $names_options --wait "$names_list" "out-names-$case_number" \
    >"slurm-names-$case_number.log" 2>&1
  check "$what: the array and its merge succeed" test $? -eq 0
  check "$what: every job log is counted" grep -q "season: $names_count job logs" "slurm-names-$case_number.log"
  if [[ $names_options == *--null* ]]; then
    mapfile -d '' -t names_jobs <"$names_list"
  else
    mapfile -t names_jobs <"$names_list"
  fi
  "$FDAT_VIEWER" --season-csv "names-ref-$case_number.csv" "${names_jobs[@]}" >>"slurm-names-$case_number.log" 2>&1
  check "$what: the table names the jobs as one run over the list does" \
    cmp "names-ref-$case_number.csv" "out-names-$case_number/season.csv"
done

if [ "$failures" -gt 0 ]; then
  for log in slurm.log slurm-bad.log slurm-names-*.log out/_slices/merge.out; do
    [ -f "$log" ] && { echo "--- $log"; tail -n 20 "$log"; }
  done
  tail -n 20 "$work/slurm/log/slurmctld.log"
fi
echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
