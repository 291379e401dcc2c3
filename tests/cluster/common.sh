# Shared by the cluster recipe tests: a season of simulated job logs, the
# program to run on it, the reference run and the comparison of outputs.
# Sourced with $work set to the test's temporary folder.

scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../scripts/cluster" && pwd)
stand_in=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/one_job_stand_in.sh
failures=0
passes=0
check() {  # description, command...
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; passes=$((passes + 1)); else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

# The viewer's profile stays in the test's folder, and no display is used.
unset DISPLAY WAYLAND_DISPLAY
export XDG_RUNTIME_DIR="$work"
export XDG_CONFIG_HOME="$work/config"

# Sets FDAT_VIEWER to the program itself when it takes many job logs and a
# season table in one run, and to the stand-in over its one-job commands
# otherwise.
choose_viewer() {  # program, fdatgen
  local program=$1 fdatgen=$2 probe="$work/probe"
  mkdir -p "$probe"
  "$fdatgen" --seed 99 --records 300 --output "$probe/a.fdat"
  cp "$probe/a.fdat" "$probe/b.fdat"
  if (cd "$probe" && "$program" -x -j 2 --season-csv season.csv a.fdat b.fdat) >/dev/null 2>&1 &&
    [ -s "$probe/season.csv" ] && [ -s "$probe/b.xml" ]; then
    export FDAT_VIEWER=$program
    echo "running the program's many-job command line"
  else
    export FDAT_VIEWER=$stand_in FDAT_STAND_IN_VIEWER=$program
    echo "running the stand-in over the program's one-job commands"
  fi
  rm -rf "$probe"
}

# COUNT simulated job logs in nested folders, some names with spaces, and a
# list of them in `find | sort` order, relative to DIR.
make_season() {  # fdatgen, dir, count, records
  local fdatgen=$1 dir=$2 count=$3 records=$4 i folder
  for ((i = 1; i <= count; i++)); do
    case $((i % 3)) in
      0) folder="season/north farm" ;;
      1) folder="season/south/field 7" ;;
      2) folder="season" ;;
    esac
    mkdir -p "$dir/$folder"
    "$fdatgen" --seed "$i" --records "$records" --products $((1 + i % 3)) --output "$dir/$folder/job $i.fdat" || return 1
  done
  (cd "$dir" && find season -name '*.fdat' | LC_ALL=C sort >list)
}

# The same season run by the program in one call on this machine, in a copy
# of its own: REF/season.csv and the exports beside the job logs.
reference_run() {  # season dir, ref dir
  local dir=$1 ref=$2
  mkdir -p "$ref"
  cp -r "$dir/season" "$ref/"
  local jobs=()
  mapfile -t jobs <"$dir/list"
  (cd "$ref" && "$FDAT_VIEWER" ${FDAT_OPTIONS:--x -d} -j 2 --season-csv season.csv "${jobs[@]}") >"$work/reference.log" 2>&1
}

# Every file of the reference run is in OUT with the same sha256, and OUT
# holds no other file outside the recipes' own _slices folder. A PDF
# report only has to be there and be a PDF: two runs of the program on one
# job log write it with another creation time and its font objects in
# another order.
tree_digest() {  # dir, find options...
  local dir=$1
  shift
  (cd "$dir" && find . "$@" -type f -print0 | LC_ALL=C sort -z |
    while IFS= read -r -d '' file; do
      case $file in
        *.pdf) [ "$(head -c 5 "$file")" = "%PDF-" ] && echo "a PDF  $file" || echo "not a PDF  $file" ;;
        *) sha256sum "$file" ;;
      esac
    done)
}
same_outputs() {  # ref dir, out dir
  diff <(tree_digest "$1") <(tree_digest "$2" -path ./_slices -prune -o)
}

# The merged table read back by a CSV reader: a header, and rows of the same
# width that name the job logs of the list (by path or by file name) in list
# order, a job's rows together (a job has a row per product).
table_in_list_order() {  # table, list
  python3 - "$1" "$2" <<'PY'
import csv, sys
with open(sys.argv[1], encoding="utf-8", newline="") as f:
    rows = list(csv.reader(f, strict=True))
with open(sys.argv[2], encoding="utf-8") as f:
    jobs = [line.rstrip("\n") for line in f if line.strip()]
header, body = rows[0], rows[1:]
named = []
for row in body:
    if not named or named[-1] != row[0]:
        named.append(row[0])
def names(cell, job):
    return cell == job or job.endswith("/" + cell)
if len(named) != len(jobs) or not all(names(c, j) for c, j in zip(named, jobs)) \
        or any(len(row) != len(header) for row in body):
    print("table names:", named[:4], "... list:", jobs[:4], file=sys.stderr)
    sys.exit(1)
PY
}

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
