#!/usr/bin/env bash
# Times the start of the command line in one run on this machine: `help` and
# `-x` on a small simulated job log, for
#
#   FdatViewer          the program without the toolkit (its own profile reader),
#   FdatViewer-qtcore   the same with the profile read by QSettings (Qt Core only),
#   FdatViewer-desktop  the desktop program, which loads every Qt library,
#
# and prints the medians and the ratios to FdatViewer.
#
#   bash bench/run-start.sh [BUILD_DIR] [RECORDS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
records=${2:-2000}

if [ ! -x "$build/bin/FdatViewer" ] || [ ! -x "$build/bin/FdatViewer-qtcore" ] || [ ! -x "$build/bin/fdatgen" ]; then
  cmake --preset release >/dev/null
  flock /tmp/fdat-build.lock cmake --build "$build" --target FdatViewer FdatViewer-desktop FdatViewer-qtcore fdatgen
fi
command -v hyperfine >/dev/null || { echo "hyperfine is needed (scripts/install-deps.sh installs it)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
job="$work/day.fdat"
"$build/bin/fdatgen" --seed 7 --records "$records" --output "$job" >/dev/null
cp "$build/bin/FdatViewer" "$build/bin/FdatViewer-desktop" "$build/bin/FdatViewer-qtcore" \
   "$build/bin/DefaultLayout.flyx" "$work/"
cp "$build"/bin/ResourceDll*.so "$work/" 2>/dev/null || true
export XDG_CONFIG_HOME="$work/config"
# The first run writes the profile; the runs after it read it.
"$work/FdatViewer" -x "$job"
"$work/FdatViewer-qtcore" -x "$job"

for request in "help" "-x $job"; do
  name=$(echo "$request" | cut -d' ' -f1 | tr -d -)
  hyperfine --warmup 5 --runs 60 -N --export-csv "$work/$name.csv" \
    "$work/FdatViewer $request" "$work/FdatViewer-qtcore $request" "$work/FdatViewer-desktop $request" \
    >/dev/null 2>&1
  awk -F, -v request="$(echo "$request" | cut -d' ' -f1)" 'NR == 2 { own = $4 } NR == 3 { core = $4 } NR == 4 { desk = $4 }
    END { printf "%s, median: FdatViewer %.1f ms, with QSettings (Qt Core) %.1f ms, FdatViewer-desktop %.1f ms; ratios to FdatViewer %.2f and %.2f; share of the gain kept by Qt Core %.0f%%\n",
          request, own * 1000, core * 1000, desk * 1000, core / own, desk / own, 100 * (desk - core) / (desk - own) }' "$work/$name.csv"
done
