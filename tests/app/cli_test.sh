#!/usr/bin/env bash
# FdatViewer from the command line, as a user runs it without a display: the
# exports and the PDF of simulated jobs, and the failures with their
# messages and statuses.
set -u
viewer=$1
fdatgen=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The program, and the desktop program it starts for the desktop window, the
# PDF and the first run.
cp "$viewer" "$viewer-desktop" "$(dirname "$viewer")/DefaultLayout.flyx" "$work/"
viewer="$work/$(basename "$viewer")"
unset DISPLAY WAYLAND_DISPLAY
export XDG_RUNTIME_DIR="$work"
# The viewer's profile stays in the test's folder.
export XDG_CONFIG_HOME="$work/config"
failures=0
passes=0
check() {  # description, command...
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; passes=$((passes + 1)); else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

for seed in 1 2 3; do
  job="$work/job$seed.fdat"
  extra=()
  [ "$seed" = 2 ] && extra=(--old-lengths --chain --products 4)
  [ "$seed" = 3 ] && extra=(--damage garbage --damage-count 3 --hz 10)
  "$fdatgen" --seed "$seed" --records 20000 --output "$job" "${extra[@]}"
  check "job $seed: -x writes the XML" "$viewer" -x "$job"
  check "job $seed: XML is well-formed" xmllint --noout "$work/job$seed.xml"
  check "job $seed: -d writes the shapefiles" "$viewer" -d "$job"
  check "job $seed: GPS layer opens in GDAL" sh -c "ogrinfo -so '$work/job${seed}GPS.shp' >/dev/null"
  check "job $seed: --pdf writes the report" "$viewer" --pdf "$work/job$seed.pdf" "$job"
  check "job $seed: the PDF is a PDF" sh -c "head -c 5 '$work/job$seed.pdf' | grep -q '%PDF-'"
done

# The profile is written when a setting changes, not with every run: an
# export that changes nothing leaves the file as it is (a rewrite would
# replace it with a new file).
profile="$work/config/Talvo/FdatViewer.conf"
check "the first run writes the profile" test -s "$profile"
before=$(stat -c '%i %Y' "$profile" 2>/dev/null)
"$viewer" -x "$work/job1.fdat"
check "an export that changes no setting leaves the profile alone" test "$(stat -c '%i %Y' "$profile" 2>/dev/null)" = "$before"

expect_failure() {  # description, expected message, args...
  local what=$1 message=$2
  shift 2
  local output status
  output=$("$viewer" "$@" 2>&1)
  status=$?
  if [ "$status" -ne 0 ] && printf '%s' "$output" | grep -qF "$message"; then
    echo "ok: $what"
    passes=$((passes + 1))
  else
    echo "FAILED: $what (status $status): $output"
    failures=$((failures + 1))
  fi
}
printf 'not a job log' > "$work/notes.fdat"
expect_failure "wrong extension" "Incorrect file type" -x "$work/job1.FDAT"
expect_failure "missing file" "Failed to open document." -d "$work/missing.fdat"
expect_failure "not a job log" "The XML file cannot be exported." -x "$work/notes.fdat"
expect_failure "no positions" "The Shape File cannot be exported." -d "$work/notes.fdat"
expect_failure "not a command-line request" "desktop window" "$work/job1.fdat"
mkdir "$work/folder.fdat"
expect_failure "a folder named like a job log" "Failed to open document." -d "$work/folder.fdat"
# A FIFO is no job log: refused at once, not waited on for a writer.
mkfifo "$work/pipe.fdat"
for option in -x -d --summary; do
  output=$(timeout 20 "$viewer" "$option" "$work/pipe.fdat" 2>&1)
  status=$?
  check "a FIFO named like a job log is refused at once ($option)" \
    sh -c '[ "$1" -ne 0 ] && [ "$1" -ne 124 ] && printf "%s" "$2" | grep -qF "Failed to open document."' _ "$status" "$output"
done

# A file name is bytes: a job log whose name holds a Latin-1 byte is the file
# every command reads and names its output after, beside a decoy named as a
# UTF-8 reading of that name spells it (U+FFFD for the byte).
latin=$'campo_a\xf1o' decoy=$'campo_a\xef\xbf\xbdo'
"$fdatgen" --seed 5 --records 2000 --output "$work/$latin.fdat"
"$fdatgen" --seed 6 --records 500 --output "$work/$decoy.fdat"
writes_beside() {  # output suffix, args...
  local suffix=$1
  shift
  rm -f "$work/$latin$suffix" "$work/$decoy$suffix"
  "$viewer" "$@" && test -s "$work/$latin$suffix" && test ! -e "$work/$decoy$suffix"
}
check "-x of a name that is not UTF-8" writes_beside .xml -x "$work/$latin.fdat"
check "-d of a name that is not UTF-8" writes_beside GPS.shp -d "$work/$latin.fdat"
check "/es of a name that is not UTF-8" writes_beside GPS.shp /es "$work/$latin.fdat"
check "--pdf of a name that is not UTF-8" writes_beside .pdf --pdf "$work/$latin.pdf" "$work/$latin.fdat"
# Printing opens that file (and only then finds no such printer).
cp "$work/$latin.fdat" "$work/solo_"$'\xe9'".fdat"
expect_failure "/pt of a name that is not UTF-8" 'The printer "NoSuchPrinter-7f3a" is not known here.' \
  /pt "$work/solo_"$'\xe9'".fdat" NoSuchPrinter-7f3a drv port

# A write that fails half-way (here: beyond a file size limit) fails the
# export with status 1 and a message, and leaves the earlier export as it was.
big="$work/big.fdat"
"$fdatgen" --seed 4 --records 200000 --output "$big"
"$viewer" -d "$big" && "$viewer" -x "$big" || { echo "FAILED: full exports of the big job"; failures=$((failures + 1)); }
sums() { (cd "$work" && md5sum big*.shp big*.shx big*.dbf big*.prj big*.cpg big.xml 2>/dev/null); }
before=$(sums)
for option in -d -x; do
  output=$(ulimit -f 2000; "$viewer" $option "$big" 2>&1)
  status=$?
  check "$option beyond the file size limit fails and says why" sh -c \
    "[ $status -ne 0 ] && printf '%s' \"\$1\" | grep -q 'File too large' || { echo \"status $status: \$1\"; false; }" _ "$output"
  check "$option failure keeps the earlier export" test "$(sums)" = "$before"
  check "$option failure leaves no partial files" sh -c "! ls '$work' | grep -q '\.part\$'"
done
# Run from cron or over ssh (no session folder), a good run says nothing.
check "--pdf without XDG_RUNTIME_DIR writes nothing on standard error" sh -c \
  "env -u XDG_RUNTIME_DIR '$viewer' --pdf '$work/quiet.pdf' '$work/job1.fdat' 2>'$work/quiet.err' && [ ! -s '$work/quiet.err' ] || { cat '$work/quiet.err'; false; }"
check "help shows the usage" sh -c "'$viewer' help 2>&1 | grep -q 'Command parameters'"

# With the profile written, the exports and the usage run in the program
# itself, which links none of the desktop libraries (Qt Core only, for the
# profile) and no XML library: without the desktop program beside it they
# still work, and give the same files as the desktop program.
check "the program links no desktop library" sh -c "! ldd '$viewer' | grep -E -q 'libQt6(Gui|Widgets|PrintSupport|Network)|libtinyxml'"
mkdir "$work/alone" "$work/desktop"
cp "$viewer" "$work/DefaultLayout.flyx" "$work/FdatViewer.ini" "$work/job2.fdat" "$work/alone/"
cp "$viewer-desktop" "$work/DefaultLayout.flyx" "$work/FdatViewer.ini" "$work/job2.fdat" "$work/desktop/"
# The layout the profile names is the one beside the program in $work.
alone="$work/alone/$(basename "$viewer")"
check "-x runs without the desktop program" "$alone" -x "$work/alone/job2.fdat"
check "-d runs without the desktop program" "$alone" -d "$work/alone/job2.fdat"
check "help runs without the desktop program" sh -c "'$alone' help 2>&1 | grep -q 'Command parameters'"
"$viewer-desktop" -x "$work/desktop/job2.fdat" && "$viewer-desktop" -d "$work/desktop/job2.fdat"
check "the exports of the program and of the desktop program are the same files" sh -c \
  "cd '$work/alone' && ls job2* | grep -v '\.fdat\$' >'$work/names' && [ \$(wc -l <'$work/names') -gt 5 ] && \
   while read -r f; do cmp \"\$f\" \"../desktop/\$f\" || exit 1; done <'$work/names'"
rm "$work/alone/job2.xml"
expect_failure_alone() {  # description, expected message, args...
  local what=$1 message=$2 output status
  shift 2
  output=$("$alone" "$@" 2>&1)
  status=$?
  check "$what" sh -c "[ $status -ne 0 ] && printf '%s' \"\$1\" | grep -qF '$message'" _ "$output"
}
expect_failure_alone "the window without the desktop program fails and says why" "desktop program" "$work/alone/job2.fdat"
# The program reads the profile as the desktop program does, a quoted value
# too.
printf '[Layout]\nDefault="%s"\n[Units]\nDefault=0\n' "$work/DefaultLayout.flyx" >"$profile"
check "a quoted profile value is read by the program itself" "$alone" -x "$work/alone/job2.fdat"
check "and the profile is left as it was" grep -qF "Default=\"$work/DefaultLayout.flyx\"" "$profile"

# The GeoPackage, GeoJSON and KMZ exports, through the GDAL module beside
# the program, which nothing else loads.
cp "$(dirname "$1")/libfdat_gis.so" "$work/"
check "--gpkg writes the GeoPackage" "$viewer" --gpkg "$work/job1.gpkg" "$work/job1.fdat"
check "the GeoPackage has the GPS layer" sh -c "ogrinfo -ro -so '$work/job1.gpkg' GPS | grep -q 'Feature Count: [1-9]'"
check "--geojson writes one file a layer" sh -c \
  "'$viewer' --geojson '$work/json' '$work/job1.fdat' && [ \$(ls '$work/json' | grep -c '\.geojson\$') -eq \$(ls '$work' | grep -c '^job1.*\.shp\$') ]"
check "--kmz writes the KMZ" sh -c "'$viewer' --kmz '$work/job1.kmz' '$work/job1.fdat' && ogrinfo -ro -so '$work/job1.kmz' | grep -q Legend"
check "the program links no GDAL" sh -c "! ldd '$viewer' | grep -q libgdal"
for request in "-x $work/job1.fdat" "-d $work/job1.fdat" "help"; do
  check "$request loads no GDAL" sh -c "! LD_DEBUG=libs '$viewer' $request 2>&1 | grep -q 'calling init: .*libgdal'"
done
check "--gpkg loads GDAL" sh -c "LD_DEBUG=libs '$viewer' --gpkg '$work/job1.gpkg' '$work/job1.fdat' 2>&1 | grep -q 'calling init: .*libgdal'"
expect_failure "--kmz into a missing folder" "No temporary folder can be made in" --kmz "$work/none/job1.kmz" "$work/job1.fdat"
expect_failure_alone "--gpkg without the module says so" "exports are not available" --gpkg "$work/alone/job2.gpkg" "$work/alone/job2.fdat"
check "and writes nothing" test ! -e "$work/alone/job2.gpkg"
for format in gpkg kmz geojson; do
  expect_failure "--$format of a job without positions" "The GIS files cannot be exported." \
    --$format "$work/notes-gis.$format" "$work/notes.fdat"
done
check "--kmz under a size limit fails with the reason and keeps the earlier KMZ" sh -c \
  "cp '$work/job1.kmz' '$work/job1-before.kmz' && ! prlimit --fsize=50000 '$viewer' --kmz '$work/job1.kmz' '$work/job1.fdat' 2>'$work/kmz.err' && grep -q 'File too large' '$work/kmz.err' && cmp -s '$work/job1-before.kmz' '$work/job1.kmz'"

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
