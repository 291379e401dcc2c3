#!/usr/bin/env bash
# Writes the fuzz corpus: small job logs from the simulator in many shapes,
# plus the hand-made seeds for the text parsers.
set -euo pipefail
fdatgen=$1
out=$2
seeds=$3
rm -rf "$out"
mkdir -p "$out/input_file" "$out/config_file" "$out/parse_string" "$out/layout_loader" "$out/xml_export" "$out/shapefile" \
  "$out/history_file" "$out/shell_command" "$out/job_report" "$out/page_draw"
n=0
gen() {
  n=$((n + 1))
  "$fdatgen" --output "$out/input_file/job$n.fdat" "$@"
}
gen --seed 1 --records 60
gen --seed 2 --records 200 --products 5 --booms 16 --chain
gen --seed 3 --records 120 --old-lengths
gen --seed 4 --records 150 --program-version 1.9
gen --seed 5 --records 150 --damage garbage --damage-count 3
gen --seed 6 --records 150 --damage cut
gen --seed 7 --records 300 --hz 10 --no-pauses
gen --seed 8 --records 100 --format-version 0.1 --no-scouting
gen --seed 9 --records 400 --products 3 --booms 5 --damage both --damage-count 2
gen --seed 10 --records 3
cp "$out"/input_file/* "$out/xml_export/"
cp "$out"/input_file/* "$out/shapefile/"
cp "$out"/input_file/* "$out/job_report/"
cp "$out"/input_file/* "$out/page_draw/"
cp "$seeds"/config_file/* "$out/config_file/"
cp "$seeds"/parse_string/* "$out/parse_string/"
cp "$seeds"/layout_loader/* "$out/layout_loader/"
cp "$seeds"/history_file/* "$out/history_file/"
cp "$seeds"/shell_command/* "$out/shell_command/"
cp "$seeds"/../../resources/*.flyx "$out/layout_loader/" 2>/dev/null || true
echo "corpus: $n job logs in $out"
