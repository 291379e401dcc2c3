#!/usr/bin/env bash
# Times the job log reader as a whole command (fdatdump --summary: one pass,
# a count per identifier) against reading the same file in 128 KiB blocks with
# dd, in one run on this machine, and prints the ratio of the medians.
#
#   bash bench/run-reader.sh [BUILD_DIR] [RECORDS]
#
# BUILD_DIR defaults to build/release (built here with the release preset when
# missing); RECORDS to one million.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
records=${2:-1000000}

if [ ! -x "$build/bin/fdatdump" ] || [ ! -x "$build/bin/fdatgen" ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release --target fdatgen fdatdump
fi
command -v hyperfine >/dev/null || { echo "hyperfine is needed (scripts/install-deps.sh installs it)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
job="$work/day.fdat"
"$build/bin/fdatgen" --seed 7 --records "$records" --output "$job"
echo "job log: $records records, $(stat -c %s "$job") bytes"

# dd copies every block through user space, as the reader does (cat may hand
# the copy to the kernel).
hyperfine --warmup 3 --runs 30 -N --export-csv "$work/times.csv" \
  "dd if=$job of=/dev/null bs=128k" "$build/bin/fdatdump --summary $job" >&2

# CSV columns: command,mean,stddev,median,user,system,min,max
awk -F, 'NR == 2 { ref = $4 } NR == 3 { me = $4 }
  END { printf "median: dd %.2f ms, fdatdump --summary %.2f ms; ratio %.2f\n", ref * 1000, me * 1000, me / ref }' \
  "$work/times.csv"
