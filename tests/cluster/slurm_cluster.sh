# A single-node Slurm of a test's own, sourced by slurm_test.sh: munged with
# a key of its own, slurmctld and slurmd with a slurm.conf in the test's
# folder and ports of their own. start_slurm sets SLURM_CONF for the
# clients (sbatch, squeue, sinfo); stop_slurm ends the daemons it started.

slurm_pids=()

start_slurm() {  # folder, cpus
  local dir=$1 cpus=$2 host
  host=$(hostname -s)
  for program in munged mungekey slurmctld slurmd sbatch; do
    command -v "$program" >/dev/null || { echo "$program is not installed (Debian's slurm-wlm and munge)"; return 1; }
  done
  mkdir -p "$dir/munge" "$dir/state" "$dir/spool" "$dir/log"
  chmod 700 "$dir/munge"
  mungekey --create --keyfile="$dir/munge/munge.key" || return 1
  chmod 400 "$dir/munge/munge.key"
  munged --foreground --socket="$dir/munge/socket" --key-file="$dir/munge/munge.key" \
    --pid-file="$dir/munge/munged.pid" --log-file="$dir/log/munged.log" \
    --seed-file="$dir/munge/seed" --force >/dev/null 2>&1 &
  slurm_pids+=($!)
  local tries
  for tries in $(seq 50); do
    [ -S "$dir/munge/socket" ] && break
    sleep 0.1
  done
  [ -S "$dir/munge/socket" ] || { echo "munged did not start: $(tail -n 3 "$dir/log/munged.log")"; return 1; }

  local controller_port daemon_port
  controller_port=$(free_port)
  daemon_port=$(free_port)
  cat >"$dir/slurm.conf" <<CONF
ClusterName=fdat-test
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$controller_port
SlurmdPort=$daemon_port
SlurmUser=$(id -un)
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$dir/munge/socket
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/log/slurmctld.log
SlurmdLogFile=$dir/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SchedulerType=sched/backfill
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
ReturnToService=2
SlurmdParameters=config_overrides
NodeName=$host NodeAddr=127.0.0.1 CPUs=$cpus RealMemory=1024 State=UNKNOWN
PartitionName=season Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
  export SLURM_CONF="$dir/slurm.conf"
  slurmctld -D -i -f "$SLURM_CONF" >"$dir/log/slurmctld.out" 2>&1 &
  slurm_pids+=($!)
  slurmd -D -f "$SLURM_CONF" -N "$host" >"$dir/log/slurmd.out" 2>&1 &
  slurm_pids+=($!)
  for tries in $(seq 100); do
    if sinfo -h -N -o '%T' 2>/dev/null | grep -qE '^(idle|mixed)'; then return 0; fi
    sleep 0.2
  done
  echo "the Slurm node did not come up:"
  sinfo -N 2>&1 | tail -n 3
  tail -n 5 "$dir/log/slurmctld.log" "$dir/log/slurmd.log" 2>/dev/null
  return 1
}

stop_slurm() {
  local pid
  # slurmd and slurmctld first, munged last: they sign their last words.
  for ((i = ${#slurm_pids[@]} - 1; i >= 0; i--)); do
    pid=${slurm_pids[i]}
    kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  done
  slurm_pids=()
}
