#!/usr/bin/env bash
# FdatViewer over many job logs: a season folder of nested good and bad job
# logs run with -x -d --summary --pdf-dir --season-csv at once, against the
# one-job commands run one by one; the messages, the exit statuses, the
# summary's JSON and CSV read back, the progress on a terminal and in a log,
# and a run stopped half-way.
set -u
viewer=$(realpath "$1")
fdatgen=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$viewer" "$viewer-desktop" "$(dirname "$viewer")/DefaultLayout.flyx" "$work/"
# The GIS exports' module, when it is built, beside the program as installed.
cp "$(dirname "$viewer")/libfdat_gis.so" "$work/" 2>/dev/null || true
viewer="$work/$(basename "$viewer")"
unset DISPLAY WAYLAND_DISPLAY
export XDG_RUNTIME_DIR="$work" XDG_CONFIG_HOME="$work/config"
failures=0
passes=0
check() {  # description, command...
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; passes=$((passes + 1)); else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
cd "$work" || exit 1

# The season: good job logs at three depths, one damaged but readable, one
# that is not a job log, one whose XML cannot be written (a folder holds its
# name), and a file that is not a job log by its name.
season=season
mkdir -p "$season/north/2024" "$season/south" nothing-here
"$fdatgen" --seed 11 --records 4000 --output "$season/top.fdat"
"$fdatgen" --seed 12 --records 4000 --products 3 --chain --output "$season/north/a.fdat"
"$fdatgen" --seed 13 --records 4000 --old-lengths --output "$season/north/2024/b.fdat"
"$fdatgen" --seed 14 --records 4000 --damage garbage --damage-count 2 --output "$season/south/damaged.fdat"
"$fdatgen" --seed 15 --records 3000 --output "$season/south/locked.fdat"
mkdir "$season/south/locked.xml"
printf 'not a job log' > "$season/south/notes.fdat"
printf 'readme' > "$season/north/readme.txt"
good=("$season/north/2024/b.fdat" "$season/north/a.fdat" "$season/south/damaged.fdat" "$season/top.fdat")
all=("$season/north/2024/b.fdat" "$season/north/a.fdat" "$season/south/damaged.fdat" "$season/south/locked.fdat"
     "$season/south/notes.fdat" "$season/top.fdat")
# The first run writes the profile; the runs below then all read the same one.
"$viewer" -x "$season/top.fdat" && rm "$season/top.xml"
cp -a "$season" single

# The one-job commands, one by one, in a copy.
for job in "${all[@]}"; do
  one=single/${job#season/}
  "$viewer" -x "$one" 2>/dev/null
  "$viewer" -d "$one" 2>/dev/null
  "$viewer" --pdf "single/$(basename "${job%.fdat}").pdf" "$one" 2>/dev/null
done
for job in "${all[@]}"; do
  (cd single && "$work/FdatViewer" --summary --format json "${job#season/}" 2>/dev/null)
done > single.json

# The season at once, four at a time, into the original.
"$viewer" -x -d --summary --format json --pdf-dir pdfs --season-csv season.csv -j 2 "$season" nothing-here \
  > many.json 2> many.err
status=$?
check "a season with failures ends with status 1" test "$status" -eq 1
check "every job log is named in the count" grep -q "^6 job logs: 4 done, 2 failed.$" many.err
check "the log has one line per job log" test "$(grep -c '^\[[0-9]/6\] ' many.err)" -eq 6
check "the job log that is not one is named with its reason" \
  grep -q "^  season/south/notes.fdat: .*The file is not a job log." many.err
check "the XML that could not be written is named with its reason" \
  grep -q "^  season/south/locked.fdat: .*XML" many.err
check "the folder without job logs is named" grep -q "No job logs (\*.fdat) were found in nothing-here." many.err
check "the damaged job log went on" grep -q "done: season/south/damaged.fdat" many.err

same_outputs() {  # every file the one-job runs wrote, byte for byte
  local file rel bad=0
  while IFS= read -r -d '' file; do
    rel=${file#single/}
    case "$rel" in *.pdf) continue ;; esac
    cmp -s "$file" "season/$rel" || { echo "differs: $rel"; bad=1; }
  done < <(find single -type f -print0)
  [ "$bad" = 0 ] && [ "$(find single -type f ! -name '*.pdf' | wc -l)" = "$(find season -type f | wc -l)" ]
}
check "the exports are byte for byte those of the one-job commands" same_outputs
# Two --pdf runs of one job log differ in the PDF's creation time and its
# font subsets' names; the pages' text is the same.
same_pdfs() {  # the PDFs mirror the season's folders
  local job rel base bad=0
  for job in "${all[@]}"; do
    rel=${job#season/}
    base=$(basename "${job%.fdat}")
    [ -f "single/$base.pdf" ] || continue
    [ -f "pdfs/${rel%.fdat}.pdf" ] || { echo "missing: pdfs/${rel%.fdat}.pdf"; bad=1; continue; }
    cmp -s <(pdftotext -layout "single/$base.pdf" -) <(pdftotext -layout "pdfs/${rel%.fdat}.pdf" -) ||
      { echo "differs: $base.pdf"; bad=1; }
  done
  [ "$bad" = 0 ]
}
check "one PDF a job log, as --pdf writes it" same_pdfs
check "a PDF for every job log that --pdf writes one for" \
  test "$(find pdfs -name '*.pdf' | wc -l)" -eq "$(ls single/*.pdf | wc -l)"
# Two job logs of the same name in two folders given apart would write the
# same PDF: the first writes it, the second fails and says why.
mkdir -p twins/one twins/two
"$fdatgen" --seed 21 --records 800 --output twins/one/day.fdat
"$fdatgen" --seed 22 --records 800 --output twins/two/day.fdat
"$viewer" --pdf-dir twin-pdfs twins/one twins/two 2> twins.err
status=$?
check "a PDF another job log of the run takes fails that job log" test "$status" -eq 1
check "and says which and why" grep -q "twins/two/day.fdat.*same name" twins.err
check "the first one's PDF is written, nothing else" \
  sh -c '[ "$(find twin-pdfs -type f)" = "twin-pdfs/day.pdf" ] && pdftotext twin-pdfs/day.pdf - >/dev/null'
check "the summaries come in job order, as the one-job runs print them" cmp -s <(sed 's#"season/#"#' many.json) single.json

python3 - "$work" <<'EOF' && passes=$((passes + 1)) || failures=$((failures + 1))
import csv, json, sys
work = sys.argv[1]
lines = open(f"{work}/many.json", encoding="utf-8").read().splitlines()
jobs = [json.loads(line) for line in lines]
names = [j["job"]["job_log"] for j in jobs]
assert names == ["season/north/2024/b.fdat", "season/north/a.fdat", "season/south/damaged.fdat",
                 "season/south/locked.fdat", "season/top.fdat"], names
keys = ["index", "name", "swath_area_m2", "net_area_m2", "overlap_area_m2", "hole_count", "hole_area_m2",
        "share_low", "share_ok", "share_high", "share_within_5", "share_within_10"]
for j in jobs:
    assert j["job"]["gps"] is True
    assert j["products"], j["job"]["job_log"]
    for n, p in enumerate(j["products"], 1):
        assert all(k in p for k in keys), p.keys()
        assert p["index"] == n
        assert abs(p["overlap_area_m2"] - (p["swath_area_m2"] - p["net_area_m2"])) < 1e-3
        assert abs(p["share_low"] + p["share_ok"] + p["share_high"] - 1) < 1e-6
        assert p["share_within_5"] <= p["share_within_10"] + 1e-12
    assert j["job"]["working_s"] > 0 and j["job"]["net_area_m2"] > 0
a = jobs[1]
assert len(a["products"]) >= 2
rows = list(csv.DictReader(open(f"{work}/season.csv", encoding="utf-8", newline="")))
assert len(rows) == sum(len(j["products"]) for j in jobs), len(rows)
for row, (j, p) in zip(rows, [(j, p) for j in jobs for p in j["products"]]):
    assert row["job_log"] == j["job"]["job_log"]
    assert row["product"] == p["name"]
    assert row["field"] == j["job"]["field"] and row["customer"] == j["job"]["customer"]
    assert abs(float(row["net_area_ac"]) * 4046.8564224 - p["net_area_m2"]) < 1e-3 * max(1, p["net_area_m2"])
    assert abs(float(row["on_target_percent"]) - 100 * p["share_ok"]) < 1e-6
for column in ["start", "end", "crop", "operator", "licence", "manufacturer", "epa_registration_number",
               "target_pests", "tip_size", "temperature", "wind_speed", "wind_direction", "humidity",
               "logged_area_ac", "logged_volume", "overlap_percent"]:
    assert column in rows[0], column
print("ok: the summary's JSON and the season table read back, row for row")
EOF

# The CSV of the summary: a header once, then every job log's products; the
# same rows as the one-job runs.
"$viewer" --summary --format csv -j 3 "${good[@]}" > many.csv 2>/dev/null
check "a season that all succeeds ends with status 0" test $? -eq 0
for job in "${good[@]}"; do "$viewer" --summary --format csv "$job"; done > single.csv 2>/dev/null
check "the CSV rows are those of the one-job runs, under one header" \
  cmp -s many.csv <(head -1 single.csv; grep -v '^job_log,' single.csv)
python3 -c "
import csv, sys
rows = list(csv.reader(open('many.csv', newline='', encoding='utf-8')))
assert rows[0][0] == 'job_log' and 'net_area_ac' in rows[0], rows[0]
assert all(len(r) == len(rows[0]) for r in rows), 'ragged'
assert [r[0] for r in rows[1:]] == sorted([r[0] for r in rows[1:]], key=sys.argv[1:].index)
" "${good[@]}"
check "the summary's CSV reads back with a column for each header name" test $? -eq 0
"$viewer" --summary "$season/top.fdat" > table.txt
check "the table names the job log and its products in the user's units" \
  sh -c "grep -q '^Job log: *season/top.fdat$' table.txt && grep -q '^Product 1$' table.txt && grep -q 'Net area: .* Acres' table.txt"

# Progress on a terminal: a bar redrawn in place; none of the per-job lines.
python3 - "$viewer" "${good[@]}" > tty.out <<'EOF'
import os, pty, sys
pid, fd = pty.fork()
if pid == 0:
    os.execv(sys.argv[1], [sys.argv[1], "-x", "-j", "2"] + sys.argv[2:])
out = b""
while True:
    try:
        chunk = os.read(fd, 4096)
    except OSError:
        break
    if not chunk:
        break
    out += chunk
_, status = os.waitpid(pid, 0)
sys.stdout.write(out.decode("utf-8", "replace"))
sys.exit(os.waitstatus_to_exitcode(status))
EOF
check "on a terminal the run succeeds" test $? -eq 0
check "on a terminal a bar counts the jobs done" grep -q $'\r\\[#*-*\\] [0-9]/4  .* elapsed' tty.out
check "on a terminal the bar reaches the end" grep -q '\[########################\] 4/4' tty.out
check "on a terminal no per-job lines" sh -c "! grep -q 'done: season' tty.out"
check "on a terminal the count at the end" grep -q '4 job logs: 4 done, 0 failed.' tty.out

# Stopped half-way: the children stop, nothing half-written stays behind.
mkdir stop
"$fdatgen" --seed 21 --records 20000 --output stop/job00.fdat
for n in $(seq 1 39); do cp stop/job00.fdat "stop/job$n.fdat"; done
"$viewer" -x -d -j 2 stop > /dev/null 2> stop.err &
runner=$!
# Stopped once the first job logs are done, with others under way.
for _ in $(seq 1 600); do grep -q '^\[2/40\]' stop.err && break; sleep 0.05; done
kill -INT "$runner"
wait "$runner"
status=$?
check "a stopped run ends with 130" test "$status" -eq 130
check "a stopped run says so, before the end" grep -q '^Stopped: \([2-9]\|[1-3][0-9]\) of 40 ' stop.err
check "and says what is true of the files it leaves" \
  grep -q '^Stopped: [0-9]* of 40 job logs were done, [0-9][0-9]* were not finished; every file written is whole, none is partial.$' stop.err
check "no child stays behind" sh -c "! pgrep -P $runner >/dev/null"
complete_outputs() {  # every XML whole; no file but the job logs and their outputs
  local xml
  for xml in stop/*.xml; do [ -e "$xml" ] || continue; xmllint --noout "$xml" || return 1; done
  ! ls stop | grep -v -E '^job[0-9]+(\.fdat|\.xml|[^.]*\.(shp|shx|dbf|prj|cpg))$'
}
check "every XML left is whole, and no temporary file" complete_outputs

# Stopped while the desktop program writes PDFs: each worker stops its
# desktop program and waits for it, the parent waits for the workers; no
# desktop program of the run is left, running or dead and unreaped.
rm -f stop/*.xml stop/*.shp stop/*.shx stop/*.dbf stop/*.prj stop/*.cpg
"$viewer" --pdf-dir stop-pdfs -j 3 stop > /dev/null 2> stop-pdf.err &
runner=$!
desktops=""
for _ in $(seq 1 600); do
  desktops=$(pgrep -f "^$work/FdatViewer-desktop --pdf" | tr '\n' ' ')
  [ -n "$desktops" ] && break
  sleep 0.05
done
sleep 0.3
desktops="$desktops $(pgrep -f "^$work/FdatViewer-desktop --pdf" | tr '\n' ' ')"
kill -INT "$runner"
wait "$runner"
status=$?
check "a run stopped during its PDFs ends with 130" test "$status" -eq 130
check "desktop programs were running when it was stopped" test -n "${desktops// /}"
left_behind() {  # any desktop program seen during the run still there, or any of the run
  local pid
  for pid in $desktops; do [ -e "/proc/$pid" ] && { ps -o pid,stat,args -p "$pid"; return 0; }; done
  pgrep -f "^$work/FdatViewer-desktop" && return 0
  return 1
}
check "no desktop program of the run is left, running or unreaped" test -z "$(left_behind)"
check "no PDF half-written" sh -c '! find stop-pdfs -type f ! -name "job*.pdf" | grep -q .'

# A worker killed in the middle of a job log: that one fails with the
# reason, a new worker takes the rest.
rm -f stop/*.xml stop/*.shp stop/*.shx stop/*.dbf stop/*.prj stop/*.cpg
"$viewer" -x -d -j 2 stop > /dev/null 2> killed.err &
runner=$!
for _ in $(seq 1 600); do grep -q '^\[2/40\]' killed.err && break; sleep 0.05; done
worker=$(pgrep -P "$runner" | head -1)
kill -KILL "$worker"
wait "$runner"
status=$?
check "a run with a killed worker ends with 1" test "$status" -eq 1
check "the job log of the killed worker fails with the signal" \
  grep -q "^\[[0-9]*/40\] failed: stop/job[0-9]*.fdat: The job's process ended with signal 9.$" killed.err
check "the others are done" grep -q "^40 job logs: 39 done, 1 failed.$" killed.err

# A season table that would replace a file of the run is refused before any
# work: nothing is written, the job log keeps its bytes.
mkdir clash
"$fdatgen" --seed 31 --records 800 --output clash/a.fdat
"$fdatgen" --seed 32 --records 800 --output clash/b.fdat
printf 'older' > clash/aGPS.shp
ln -s clash/a.fdat link-to-a.fdat
cp clash/a.fdat a.orig
season_clash() {  # table, options...: refused, nothing written
  local table=$1 out
  shift
  # Each case from the same files, whatever an earlier one did.
  rm -rf clash-pdfs clash/a.xml
  cp -p a.orig clash/a.fdat
  printf 'older' > clash/aGPS.shp
  touch -r a.orig clash/aGPS.shp
  out=$("$viewer" "$@" --season-csv "$table" clash/a.fdat clash/a.fdat clash/b.fdat 2>&1)
  [ $? -eq 1 ] && printf '%s' "$out" | grep -q "^The season table $table would replace .*nothing was done.$" &&
    cmp -s clash/a.fdat a.orig && [ "$(cat clash/aGPS.shp)" = older ] &&
    [ -z "$(find clash clash-pdfs -newer a.orig ! -type d 2>/dev/null)" ] || { printf '%s\n' "$out"; return 1; }
}
while IFS='|' read -r what table options; do
  # shellcheck disable=SC2086
  check "a season table that is $what is refused" season_clash "$table" $options
done <<'CASES'
a job log of the run|clash/a.fdat|--summary
a job log by another path|./clash/../clash/a.fdat|--summary
a link to a job log of the run|link-to-a.fdat|--summary
the XML the run writes|clash/a.xml|-x
one of the shapefiles the run writes|clash/aGPS.shp|-d
one of the shapefiles by another case of its extension|clash/aPoint.DBF|-d
a PDF the run writes|clash-pdfs/b.pdf|--pdf-dir clash-pdfs
CASES
"$viewer" --summary --season-csv clash/a.xml clash/a.fdat clash/b.fdat > /dev/null 2>&1
check "the XML's name is the season table's when the run writes no XML" test -s clash/a.xml
rm -f clash/a.xml

# Names that are not UTF-8, that hold a line break or escape sequences: the
# JSON and the season table are UTF-8 (the other bytes as Windows-1252) and
# read back; the terminal sees every control character written out.
mkdir names
"$fdatgen" --seed 41 --records 800 --output $'names/caf\351.fdat'
"$fdatgen" --seed 42 --records 800 --output $'names/new\nline.fdat'
"$fdatgen" --seed 43 --records 800 --output $'names/x\033]0;PWNED\007\033[2Jy.fdat'
printf 'not a job log' > $'names/bad\033[2J\r.fdat'
"$viewer" --summary --format json --season-csv names.csv names > names.json 2> names.err
check "a season with odd names runs, the one that is not a job log fails" test $? -eq 1
python3 - "$work" <<'EOF2' && passes=$((passes + 1)) || failures=$((failures + 1))
import csv, json, sys
work = sys.argv[1]
jobs = [json.loads(line) for line in open(f"{work}/names.json", encoding="utf-8")]
names = sorted(j["job"]["job_log"] for j in jobs)
want = sorted(["names/caf\u00e9.fdat", "names/new\nline.fdat", "names/x\x1b]0;PWNED\x07\x1b[2Jy.fdat"])
assert names == want, names
rows = list(csv.DictReader(open(f"{work}/names.csv", encoding="utf-8", newline="")))
assert sorted(r["job_log"] for r in rows) == sorted(j["job"]["job_log"] for j in jobs for _ in j["products"])
print("ok: names that are not UTF-8 or hold controls read back from the JSON and the season table")
EOF2
no_raw_controls() {  # file: no escape or bell, every line one of the program's
  ! grep -q $'[\033\007\r]' "$1" && ! grep -v -E '^(\[[0-9]+/[0-9]+\] |  |[0-9]+ job logs?: )' "$1" | grep -q .
}
check "without a terminal the lines show control characters written out" no_raw_controls names.err
check "a name's line break is shown, its line not broken" grep -q '^\[[0-9]/4\] done: names/new\\nline.fdat' names.err
check "a name's escape sequences are shown" grep -q 'names/x\\x1b\]0;PWNED\\x07\\x1b\[2Jy.fdat' names.err
check "the failure at the end names it written out" grep -q '^  names/bad\\x1b\[2J\\r.fdat: ' names.err
check "a name that is not UTF-8 is shown as UTF-8" grep -q $'names/caf\303\251.fdat' names.err
"$viewer" --summary $'names/x\033]0;PWNED\007\033[2Jy.fdat' > names-table.txt
check "the table shows a name's escape sequences written out" \
  sh -c "grep -q '^Job log: *names/x.x1b\]0;PWNED.x07.x1b\[2Jy.fdat$' names-table.txt && ! grep -q \$(printf '\033') names-table.txt"
python3 - "$viewer" > names-tty.out <<'EOF2'
import os, pty, sys
pid, fd = pty.fork()
if pid == 0:
    os.execv(sys.argv[1], [sys.argv[1], "-x", "-j", "2", "names"])
out = b""
while True:
    try:
        chunk = os.read(fd, 4096)
    except OSError:
        break
    if not chunk:
        break
    out += chunk
os.waitpid(pid, 0)
# The bar's own controls: a carriage return and the erase to the line's end.
rest = out.replace(b"\r\x1b[K", b"").replace(b"\x1b[K", b"").replace(b"\r\n", b"\n").replace(b"\r", b"")
sys.stdout.buffer.write(rest)
sys.exit(1 if b"\x1b" in rest or b"\x07" in rest else 0)
EOF2
check "on a terminal no name's control character reaches it" test $? -eq 0
check "on a terminal the failure is named written out" grep -q 'names/bad\\x1b\[2J\\r.fdat' names-tty.out

# What cannot be done is said with its path and the system's reason.
printf 'a file' > plain-file
out=$("$viewer" --pdf-dir plain-file/pdfs clash/a.fdat clash/b.fdat 2>&1)
check "a PDF folder that cannot be made says why, and nothing runs" \
  sh -c '[ "$1" = "The folder plain-file/pdfs cannot be made: Not a directory" ]' _ "$out"
ln -s loop loop
out=$("$viewer" -x loop clash/b.fdat 2>&1)
check "a link loop is named with the system's reason" \
  sh -c 'printf "%s" "$1" | grep -q "^  loop: loop cannot be read: Too many levels of symbolic links$"' _ "$out"
out=$("$viewer" --summary loop 2>&1)
check "and so is one given alone" sh -c '[ "$1" = "Error: loop cannot be read: Too many levels of symbolic links" ]' _ "$out"
mkdir one
cp clash/b.fdat one/
out=$("$viewer" -x -j 1 one 2>&1)
check "one job log is counted as one" sh -c '[ "$(printf "%s" "$1" | tail -1)" = "1 job log: 1 done, 0 failed." ]' _ "$out"

# The arguments: a value that does not fit and an option of nobody's.
out=$("$viewer" --summary --format yaml "$season/top.fdat" 2>&1)
check "an unknown format is refused with the usage" sh -c "[ $? -ne 0 ] && printf '%s' \"\$1\" | grep -q 'does not take the value \"yaml\"'" _ "$out"
out=$("$viewer" -x --frobnicate "$season/top.fdat" 2>&1)
check "an unknown option is refused" sh -c "printf '%s' \"\$1\" | grep -q 'The option --frobnicate is not understood.'" _ "$out"

# Runs that make the same --pdf-dir at the same moment (slices of one
# season on a cluster): none fails for the folder another one just made.
mkdir -p race
"$fdatgen" --seed 41 --records 400 --output race/a.fdat
"$fdatgen" --seed 42 --records 400 --output race/b.fdat
race_ok=0
for round in 1 2 3 4 5; do
  rm -rf race-pdfs
  pids=()
  for k in 1 2 3 4; do "$viewer" --pdf-dir race-pdfs/ race >/dev/null 2>"race-$k.err" & pids+=($!); done
  all=0
  for pid in "${pids[@]}"; do wait "$pid" || all=1; done
  [ "$all" = 0 ] && race_ok=$((race_ok + 1))
done
check "runs that make the same PDF folder at once all succeed" test "$race_ok" -eq 5

# The GIS exports over many job logs: each beside its job log, as the
# one-job commands write them (the same layers, features and values; a
# GeoPackage records when it was written, so the files are compared by what
# GDAL reads from them).
mkdir -p gis/a/b gis-one/a/b
"$fdatgen" --seed 31 --records 1500 --output gis/a/first.fdat
"$fdatgen" --seed 32 --records 1500 --products 2 --output gis/a/b/second.fdat
cp gis/a/first.fdat gis-one/a/ && cp gis/a/b/second.fdat gis-one/a/b/
"$viewer" --gis gpkg,geojson,kmz -j 2 gis > gis.out 2> gis.err
check "the GIS exports of a season end with 0" test $? -eq 0
for job in a/first a/b/second; do
  "$viewer" --gpkg "gis-one/$job.gpkg" "gis-one/$job.fdat"
  "$viewer" --kmz "gis-one/$job.kmz" "gis-one/$job.fdat"
  "$viewer" --geojson "$(dirname "gis-one/$job")" "gis-one/$job.fdat"
done
same_gis() {
  local file rel bad=0
  while IFS= read -r -d '' file; do
    rel=${file#gis-one/}
    case "$rel" in *.fdat) continue ;; esac
    [ -e "gis/$rel" ] || { echo "missing: gis/$rel"; bad=1; continue; }
    cmp -s <(ogrinfo -ro -al "$file" 2>&1 | grep -v -E '^INFO: Open of|using driver') \
           <(ogrinfo -ro -al "gis/$rel" 2>&1 | grep -v -E '^INFO: Open of|using driver') ||
      { echo "differs: $rel"; bad=1; }
  done < <(find gis-one -type f -print0)
  [ "$bad" = 0 ] && [ "$(find gis -type f | wc -l)" = "$(find gis-one -type f | wc -l)" ] &&
    [ "$(find gis -name '*.gpkg' | wc -l)" = 2 ] && [ "$(find gis -name '*.kmz' | wc -l)" = 2 ] &&
    [ "$(find gis -name '*.geojson' | wc -l)" -ge 2 ]
}
check "the GIS exports are those of the one-job commands" same_gis
out=$("$viewer" --gis shp "gis" 2>&1)
check "a GIS format of nobody's is refused" sh -c "printf '%s' \"\$1\" | grep -q 'does not take the value \"shp\"'" _ "$out"

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
