#!/usr/bin/env bash
# The last step of both recipes: checks that every slice of the season ran
# and succeeded, and merges the slices' season tables, in slice order, into
# one (OUT/season.csv, or the file FDAT_SEASON_CSV names).
#
#   finish.sh OUT SLICES
#
# Exits 0 only when every slice succeeded and the tables merged; the merged
# table holds the rows of the slices that wrote one even when others failed.
set -uo pipefail

if [ $# -ne 2 ]; then
  echo "usage: finish.sh OUT SLICES" >&2
  exit 2
fi
out=$1
slices=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
season=${FDAT_SEASON_CSV:-$out/season.csv}

parts=()
failed=()
for ((n = 1; n <= slices; n++)); do
  part=$(printf '%s/_slices/part-%04d' "$out" "$n")
  parts+=("$part.csv")
  if [ ! -f "$part.status" ]; then
    failed+=("slice $n did not finish")
  elif [ "$(cat "$part.status")" != 0 ]; then
    failed+=("slice $n failed with status $(cat "$part.status") (its messages: $part.log)")
  fi
done

status=0
python3 "$here/merge-season-csv.py" "$season" "${parts[@]}" || status=1
echo "season: $((slices - ${#failed[@]})) of $slices slices succeeded"
for reason in "${failed[@]}"; do echo "  $reason" >&2; done
[ ${#failed[@]} -eq 0 ] || status=1
exit "$status"
