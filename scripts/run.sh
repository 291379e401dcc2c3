#!/usr/bin/env bash
# Installs what is missing, builds the release build, writes a sample job log
# with the simulator and lists its records.
#
#   bash scripts/run.sh [FILE]     list FILE instead of the sample
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
bin=build/release/bin
job=${1:-build/release/sample.fdat}
if [ $# -eq 0 ]; then
  "$bin/fdatgen" --seed 1 --duration 120 --output "$job"
fi
"$bin/fdatdump" "$job"
echo
"$bin/fdatdump" --summary "$job"
