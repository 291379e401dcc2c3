#!/usr/bin/env bash
# One task of a season's Slurm job array: slice number SLURM_ARRAY_TASK_ID
# (from 1) of the list, run by run-slice.sh into the shared output folder.
# Submitted by slurm-submit.sh, which sets:
#   FDAT_CLUSTER  the folder of these scripts
#   FDAT_OUT      the shared output folder (its _slices/list is the list,
#                 a NUL after each job log)
#   FDAT_SLICE    job logs per task
# and passes FDAT_VIEWER, FDAT_OPTIONS and FDAT_BASE on. The program runs
# the slice's jobs on the task's CPUs (-j SLURM_CPUS_PER_TASK) unless
# FDAT_JOBS says otherwise.
#SBATCH --job-name=fdat-season
#SBATCH --cpus-per-task=1
set -uo pipefail
task=${SLURM_ARRAY_TASK_ID:?this script runs as a task of a job array}
first=$(((task - 1) * FDAT_SLICE + 1))
last=$((task * FDAT_SLICE))
mapfile -d '' -t jobs < <(LC_ALL=C sed -z -n "${first},${last}p" "$FDAT_OUT/_slices/list")
if [ ${#jobs[@]} -eq 0 ]; then
  echo "task $task: no job logs in entries $first-$last of the list" >&2
  exit 1
fi
export FDAT_JOBS=${FDAT_JOBS:-${SLURM_CPUS_PER_TASK:-1}}
echo "task $task on $(hostname): ${#jobs[@]} job logs, $FDAT_JOBS at once"
exec bash "$FDAT_CLUSTER/run-slice.sh" "$FDAT_OUT" "$task" "${jobs[@]}"
