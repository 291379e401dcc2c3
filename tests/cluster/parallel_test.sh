#!/usr/bin/env bash
# scripts/cluster/parallel.sh on a season of simulated job logs: slices run
# by GNU parallel on this machine and over ssh to localhost give every file
# a run of the program over the whole list gives, the merged season table
# holds the rows in list order, and a failing job log fails the run without
# stopping the other slices. Job log names are bytes: one that is not UTF-8,
# absolute, with "..", named twice or holding a line break (in a NUL list)
# runs, and the season table names every job as one run over the same list
# does. Ctrl-C or SIGTERM stops the slices, leaves no process behind and exits
# 130 or 143.
#
#   parallel_test.sh FdatViewer fdatgen
set -u
viewer=$(realpath "$1")
fdatgen=$(realpath "$2")
work=$(mktemp -d)
sshd_pid=""
cleanup() {
  [ -n "$sshd_pid" ] && kill "$sshd_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
. "$(dirname "$0")/common.sh"

if ! command -v parallel >/dev/null; then
  echo "GNU parallel is not installed (scripts/install-deps.sh installs it)"
  exit 1
fi
choose_viewer "$viewer" "$fdatgen"
# The PDF reports go to a folder of their own inside the output folder.
export FDAT_OPTIONS="-x -d --pdf-dir reports"
make_season "$fdatgen" "$work" 23 1500 || exit 1
reference_run "$work" "$work/ref" || { cat "$work/reference.log"; exit 1; }
cd "$work"

# Slices of 2 make 12 slices: more than 9, so a merge in name order rather
# than slice order shows; 23 job logs leave the last slice short.
bash "$scripts/parallel.sh" --slice 2 --slots 4 list out-local >local.log 2>&1
check "the local run succeeds" test $? -eq 0
check "the local run gives the reference's files, byte for byte" same_outputs ref out-local
check "the merged table has the rows in list order" table_in_list_order out-local/season.csv list
check "every slice left its status" test "$(ls out-local/_slices/*.status | wc -l)" -eq 12

# A run into the same folder again replaces what the first one left.
bash "$scripts/parallel.sh" --slice 5 list out-local >again.log 2>&1
check "a second run into the same folder succeeds" test $? -eq 0
check "and its table is the reference's" cmp -s ref/season.csv out-local/season.csv

# A job log that is not one, and a list entry that names no file: the run
# fails and says which slices, the other slices' jobs are all done, and the
# table holds every job that succeeded.
printf 'not a job log' >"season/broken.fdat"
{ head -n 3 list; echo "season/broken.fdat"; echo "season/missing.fdat"; tail -n +4 list; } >list-bad
bash "$scripts/parallel.sh" --slice 4 list-bad out-bad >bad.log 2>&1
check "a failing job log fails the run" test $? -eq 1
check "the failing slices are named" grep -q "slice 1 failed" bad.log
check "the missing job log is named" grep -q "season/missing.fdat: no such job log" bad.log
check "the jobs of other slices are done" cmp -s "ref/season/job 23.xml" "out-bad/season/job 23.xml"
check "and their reports written" test -s "out-bad/reports/job 23.pdf"
check "the table holds every job that succeeded" table_in_list_order out-bad/season.csv list

# Names as bytes. Each case's list is run by parallel.sh and, from the same
# folder, by the program once; the two season tables must be the same bytes.
mkdir -p names/y
for name in a $'caf\xe9' 'x,"q"' y/j2 $'two\nlines'; do
  "$fdatgen" --seed 7 --records 300 --output "names/$name.fdat" || exit 1
done
line_names=(names/a.fdat $'names/caf\xe9.fdat' "$work/names/../names/y/j2.fdat"
  "../$(basename "$work")/names/y/j2.fdat" ./names//a.fdat './names/x,"q".fdat')
printf '%s\n' "${line_names[@]}" >list-names
printf '%s\0' "${line_names[@]}" $'names/two\nlines.fdat' >list-names0
# case: list, parallel.sh options, job logs it holds
name_cases=(
  "list-names|--slice 2|6"
  "list-names|--slice 6|6"
  "list-names0|--null --slice 3|7"
)
case_number=0
for name_case in "${name_cases[@]}"; do
  IFS='|' read -r names_list names_options names_count <<<"$name_case"
  case_number=$((case_number + 1))
  what="$names_list $names_options"
  FDAT_OPTIONS=-x bash "$scripts/parallel.sh" $names_options "$names_list" "out-names-$case_number" \
    >"names-$case_number.log" 2>&1
  check "$what: the run succeeds" test $? -eq 0
  check "$what: it counts every job log" grep -q "season: $names_count job logs" "names-$case_number.log"
  check "$what: the job log whose name is not UTF-8 is exported" test -s "out-names-$case_number/names/caf"$'\xe9'".xml"
  if [[ $names_options == *--null* ]]; then
    mapfile -d '' -t names_jobs <"$names_list"
  else
    mapfile -t names_jobs <"$names_list"
  fi
  "$FDAT_VIEWER" --season-csv "names-ref-$case_number.csv" "${names_jobs[@]}" >>"names-$case_number.log" 2>&1
  check "$what: the table names the jobs as one run over the list does" \
    cmp "names-ref-$case_number.csv" "out-names-$case_number/season.csv"
done

# Stopped while the slices run: by Ctrl-C, which a terminal sends to the
# whole process group, and by SIGTERM to the script alone. interrupt.py
# names any process that was not waited for.
if [ "$FDAT_VIEWER" = "$viewer" ]; then
  mkdir -p long
  for ((i = 1; i <= 8; i++)); do
    "$fdatgen" --seed "$i" --records 80000 --output "long/job $i.fdat" || exit 1
  done
  find long -name '*.fdat' | LC_ALL=C sort >list-long
  # case: signal, where it goes, the status the script exits with
  stop_cases=("INT group 130" "TERM process 143")
  for stop_case in "${stop_cases[@]}"; do
    read -r stop_signal stop_target stop_status <<<"$stop_case"
    stopped_out="out-stop-$stop_signal"
    FDAT_OPTIONS=-x FDAT_JOBS=1 python3 "$(dirname "$stand_in")/interrupt.py" \
      "$stopped_out/_slices/part-0001.log" "$stop_signal" "$stop_target" \
      bash "$scripts/parallel.sh" --slice 4 --slots 2 list-long "$stopped_out" >"stop-$stop_signal.log" 2>&1
    left=$?
    what="SIG$stop_signal to the $stop_target"
    check "$what: the script exits $stop_status" grep -qx "status $stop_status" "stop-$stop_signal.log"
    check "$what: no process is left behind, running or a zombie" test "$left" -eq 0
    check "$what: nothing is merged" test ! -e "$stopped_out/season.csv"
    check "$what: the slices were stopped" grep -qxE '130|143' "$stopped_out/_slices/part-0001.status"
  done
else
  echo "skipped: stopping a run (the stand-in does not stop on a signal)"
fi

# Over ssh: an sshd of the test's own on a port of its own, with a key of
# the test's own, and parallel sending every slice through it to localhost.
start_sshd() {
  local dir="$work/ssh" port
  [ -x /usr/sbin/sshd ] && command -v ssh >/dev/null || { echo "openssh-server is not installed"; return 1; }
  mkdir -p "$dir"
  [ "$(id -u)" -eq 0 ] && mkdir -p /run/sshd
  ssh-keygen -q -t ed25519 -N '' -f "$dir/host_key" && ssh-keygen -q -t ed25519 -N '' -f "$dir/key" || return 1
  cp "$dir/key.pub" "$dir/authorized_keys"
  port=$(free_port)
  cat >"$dir/sshd_config" <<CONF
Port $port
ListenAddress 127.0.0.1
HostKey $dir/host_key
PidFile $dir/sshd.pid
AuthorizedKeysFile $dir/authorized_keys
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
StrictModes no
UsePAM no
LogLevel INFO
CONF
  /usr/sbin/sshd -D -f "$dir/sshd_config" -E "$dir/sshd.log" &
  sshd_pid=$!
  export PARALLEL_SSH="ssh -F /dev/null -p $port -i $dir/key -o IdentitiesOnly=yes -o BatchMode=yes \
-o StrictHostKeyChecking=no -o UserKnownHostsFile=$dir/known_hosts -o LogLevel=ERROR"
  local tries
  for tries in $(seq 50); do
    $PARALLEL_SSH localhost true 2>/dev/null && return 0
    kill -0 "$sshd_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "sshd did not start: $(tail -n 3 "$dir/sshd.log" 2>/dev/null)"
  return 1
}
if start_sshd; then
  export FDAT_PASS_ENV="XDG_CONFIG_HOME XDG_RUNTIME_DIR FDAT_STAND_IN_VIEWER"
  bash "$scripts/parallel.sh" --sshlogin 2/localhost --slice 3 list out-ssh >ssh.log 2>&1
  check "the run over ssh succeeds" test $? -eq 0
  check "its slices went through ssh" test "$(grep -c 'Accepted publickey' ssh/sshd.log)" -ge 8
  check "the run over ssh gives the reference's files, byte for byte" same_outputs ref out-ssh
  unset FDAT_PASS_ENV
else
  echo "skipped: the run over ssh (no sshd could be started here)"
fi

for log in local.log again.log bad.log names-*.log stop-*.log ssh.log; do
  [ "$failures" -gt 0 ] && [ -f "$log" ] && { echo "--- $log"; tail -n 20 "$log"; }
done
echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
