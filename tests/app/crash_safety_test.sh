#!/usr/bin/env bash
# What the command line leaves when a write cannot finish: on a full disk
# (a file size limit) the PDF and the exports fail with a message and status
# 1 and the earlier files stay byte for byte; killed at any moment, each
# output is either the earlier file or a whole new one, and no temporary
# file stays behind.
set -u
viewer=$1
fdatgen=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$viewer" "$viewer-desktop" "$(dirname "$viewer")/DefaultLayout.flyx" "$work/"
viewer="$work/$(basename "$viewer")"
unset DISPLAY WAYLAND_DISPLAY
export XDG_RUNTIME_DIR="$work" XDG_CONFIG_HOME="$work/config"
failures=0
check() {  # description, command...
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
# Temporary files in the output folder.
strays() { find "$out" -mindepth 1 \( -name '*.part' -o -name '*.tmp' -o -name '*~' \) -printf '%f\n'; }
whole_pdf() { tail -c 32 "$1" | grep -q '%%EOF'; }

out="$work/out"
mkdir -p "$out"
"$fdatgen" --seed 4 --records 60000 --output "$out/job.fdat"
check "the first PDF" "$viewer" --pdf "$out/job.pdf" "$out/job.fdat"
check "the first XML" "$viewer" -x "$out/job.fdat"
check "the first shapefiles" "$viewer" -d "$out/job.fdat"
for f in "$out"/job.pdf "$out"/job.xml "$out"/jobGPS.shp "$out"/jobGPS.dbf; do cp "$f" "$f.earlier"; done

# A full disk: writes beyond 16 KiB fail.
for run in "--pdf $out/job.pdf" "-x" "-d"; do
  # shellcheck disable=SC2086
  (ulimit -f 16; exec "$viewer" $run "$out/job.fdat") 2>"$work/err"
  status=$?
  check "full disk, $run: status 1" test "$status" = 1
  check "full disk, $run: says why" grep -qi "File too large\|no space\|not written" "$work/err"
  for f in "$out"/job.pdf "$out"/job.xml "$out"/jobGPS.shp "$out"/jobGPS.dbf; do
    check "full disk, $run: $(basename "$f") as it was" cmp -s "$f" "$f.earlier"
  done
  check "full disk, $run: nothing left behind" test -z "$(strays)"
done

# Killed at random moments while writing.
for i in $(seq 1 12); do
  case $((i % 3)) in
    0) run=(--pdf "$out/job.pdf") ;;
    1) run=(-x) ;;
    2) run=(-d) ;;
  esac
  "$viewer" "${run[@]}" "$out/job.fdat" 2>/dev/null &
  pid=$!
  sleep "0.$((RANDOM % 40 + 2))"
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  check "killed ($i, ${run[0]}): the PDF is whole" whole_pdf "$out/job.pdf"
  check "killed ($i, ${run[0]}): the XML is the earlier one or whole" \
    sh -c "cmp -s '$out/job.xml' '$out/job.xml.earlier' || xmllint --noout '$out/job.xml'"
  # Killed between naming its finished file and renaming it, a run leaves
  # that one name ("NAME.<pid>-<random>.part") behind, which the next write
  # of the same file removes; nothing else.
  check "killed ($i, ${run[0]}): nothing left but finished files of killed runs" \
    test -z "$(strays | grep -v '\.[0-9]*-[0-9a-f]*\.part$')"
done
"$viewer" -x "$out/job.fdat" && "$viewer" -d "$out/job.fdat" && "$viewer" --pdf "$out/job.pdf" "$out/job.fdat"
check "after the kills, the next runs leave nothing behind" test -z "$(strays)"

# A settings file that is not text is kept aside and the run says so.
settings="$work/FdatViewer.ini"
printf 'Units.Area=2\r\n\0Zoom=3\r\n' >"$settings"
cp "$settings" "$work/settings.bytes"
"$viewer" -x "$out/job.fdat" 2>"$work/err"
check "damaged settings: the run goes on" test $? = 0
check "damaged settings: says where they were kept" grep -q "kept as $settings.damaged-" "$work/err"
check "damaged settings: kept byte for byte" sh -c "cmp -s '$work/settings.bytes' '$settings'.damaged-*"
check "damaged settings: said once" sh -c "! '$viewer' -x '$out/job.fdat' 2>&1 | grep -q 'kept as'"

echo "$failures failed"
[ "$failures" -eq 0 ]
