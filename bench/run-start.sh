#!/usr/bin/env bash
# Times the start of the command line in one run on this machine: `help` and
# `-x` on a small simulated job log, for
#
#   FdatViewer          the program users run (Qt Core only, for the profile),
#   FdatViewer-desktop  the desktop program, which loads every Qt library,
#   true                a program that does nothing (the floor),
#
# and prints the medians and how much of the desktop program's extra start
# FdatViewer avoids.
#
#   bash bench/run-start.sh [BUILD_DIR] [RECORDS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
records=${2:-2000}

if [ ! -x "$build/bin/FdatViewer" ] || [ ! -x "$build/bin/fdatgen" ]; then
  cmake --preset release >/dev/null
  cmake --build "$build" --target FdatViewer FdatViewer-desktop fdatgen
fi
command -v hyperfine >/dev/null || { echo "hyperfine is needed (scripts/install-deps.sh installs it)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
job="$work/day.fdat"
"$build/bin/fdatgen" --seed 7 --records "$records" --output "$job" >/dev/null
cp "$build/bin/FdatViewer" "$build/bin/FdatViewer-desktop" \
   "$build/bin/DefaultLayout.flyx" "$work/"
cp "$build"/bin/ResourceDll*.so "$work/" 2>/dev/null || true
export XDG_CONFIG_HOME="$work/config"
# The first run writes the profile; the runs after it read it.
"$work/FdatViewer" -x "$job"

floor=$(command -v true)
for request in "help" "-x $job"; do
  name=$(echo "$request" | cut -d' ' -f1 | tr -d -)
  hyperfine --warmup 5 --runs 60 -N --export-csv "$work/$name.csv" \
    "$work/FdatViewer $request" "$work/FdatViewer-desktop $request" "$floor" >/dev/null 2>&1
  awk -F, -v request="$(echo "$request" | cut -d' ' -f1)" 'NR == 2 { own = $4 } NR == 3 { desk = $4 } NR == 4 { none = $4 }
    END { printf "%s, median: FdatViewer %.1f ms, FdatViewer-desktop %.1f ms, an empty program %.1f ms; ratio %.2f; share of the desktop start avoided %.0f%%\n",
          request, own * 1000, desk * 1000, none * 1000, own / desk, 100 * (desk - own) / (desk - none) }' "$work/$name.csv"
done
