#!/usr/bin/env bash
# Times a season in one run on two cores (taskset -c 0-1): 500 simulated job
# logs of 20,000 records, `FdatViewer -x -d --summary -j 2 FOLDER` against
# the same work one job log after another, one process each
# (`FdatViewer -x -d --summary JOB`, which runs in its own process), and
# prints the medians and the ratio; then the per-job overhead on 2,000-record
# jobs: the many-job run's time per job against one single-job run's, both at
# -j 1 on one core, minus the work itself (`-x -d --summary` of one job in
# one process).
#
# The job logs are made once and kept in CACHE (default /tmp/fdat-season-cache).
#
#   bash bench/run-season.sh [BUILD_DIR] [JOBS] [CACHE]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
jobs=${2:-500}
cache=${3:-/tmp/fdat-season-cache}

if [ ! -x "$build/bin/FdatViewer" ] || [ ! -x "$build/bin/fdatgen" ]; then
  cmake --preset release >/dev/null
  flock /tmp/fdat-build.lock cmake --build "$build" --target FdatViewer FdatViewer-desktop fdatgen
fi
command -v hyperfine >/dev/null || { echo "hyperfine is needed (scripts/install-deps.sh installs it)" >&2; exit 1; }

make_jobs() {  # folder, count, records
  local folder=$1 count=$2 records=$3 n
  [ -f "$folder/.complete-$count" ] && return
  rm -rf "$folder"
  mkdir -p "$folder"
  for n in $(seq 1 "$count"); do
    # Ten machines' folders, as a season arrives.
    mkdir -p "$folder/machine$((n % 10))"
    "$build/bin/fdatgen" --seed "$n" --records "$records" --output "$folder/machine$((n % 10))/job$n.fdat" &
    [ $((n % 16)) -eq 0 ] && wait
  done
  wait
  touch "$folder/.complete-$count"
}
make_jobs "$cache/big" "$jobs" 20000
make_jobs "$cache/small" 200 2000

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build/bin/FdatViewer" "$build/bin/FdatViewer-desktop" "$build/bin/DefaultLayout.flyx" "$work/"
export XDG_CONFIG_HOME="$work/config"
viewer="$work/FdatViewer"
# The outputs go to a copy of the job logs, cleared before each run.
mkdir "$work/season"
cp -r "$cache/big/." "$work/season/"
"$viewer" -x "$(find "$work/season" -name '*.fdat' | head -1)"
clean="find $work/season -type f ! -name '*.fdat' -delete"
cat > "$work/one-by-one.sh" <<SH
find "$work/season" -name '*.fdat' | sort | while IFS= read -r job; do
  "$viewer" -x -d --summary "\$job"
done >/dev/null
SH
hyperfine --warmup 0 --runs 3 -N --export-csv "$work/season.csv" --prepare "bash -c \"$clean\"" \
  "taskset -c 0-1 bash $work/one-by-one.sh" \
  "taskset -c 0-1 $viewer -x -d --summary -j 2 $work/season" >&2
awk -F, -v n="$jobs" 'NR == 2 { a = $4 } NR == 3 { b = $4 }
  END { printf "median over %d job logs on 2 cores: one by one %.1f s, -j 2 %.1f s; ratio %.2f\n", n, a, b, b / a }' \
  "$work/season.csv"

# The overhead per job: 2,000-record jobs on one core, one job at a time.
rm -rf "$work/season"
mkdir "$work/season"
cp -r "$cache/small/." "$work/season/"
one=$(find "$work/season" -name '*.fdat' | sort | head -1)
cat > "$work/singles.sh" <<SH
find "$work/season" -name '*.fdat' | sort | while IFS= read -r job; do
  "$viewer" -x -d --summary "\$job"
done >/dev/null
SH
hyperfine --warmup 1 --runs 5 -N --export-csv "$work/small.csv" --prepare "bash -c \"$clean\"" \
  "taskset -c 0 bash $work/singles.sh" \
  "taskset -c 0 $viewer -x -d --summary -j 1 $work/season" >&2
awk -F, 'NR == 2 { a = $4 } NR == 3 { b = $4 }
  END { printf "per 2,000-record job on 1 core: one process each %.1f ms, in the many-job run %.1f ms; ratio %.2f\n", a / 200 * 1000, b / 200 * 1000, b / a }' \
  "$work/small.csv"
