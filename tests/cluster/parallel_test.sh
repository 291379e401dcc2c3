#!/usr/bin/env bash
# scripts/cluster/parallel.sh on a season of simulated job logs: slices run
# by GNU parallel on this machine and over ssh to localhost give every file
# a run of the program over the whole list gives, the merged season table
# holds the rows in list order, and a failing job log fails the run without
# stopping the other slices.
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

for log in local.log again.log bad.log ssh.log; do
  [ "$failures" -gt 0 ] && [ -f "$log" ] && { echo "--- $log"; tail -n 20 "$log"; }
done
echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
