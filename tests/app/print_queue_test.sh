#!/usr/bin/env bash
# Printing through a real print queue: CUPS with its PDF printer, which
# writes every job it prints as a PDF file. /pt to the PDF printer prints
# there; /pt to a printer CUPS does not know prints nothing anywhere (Qt
# would take the default printer for it), says which printer, and ends with
# status 1. The scheduler is started when it is not running, and stopped
# again; a PDF queue the test adds goes again at the end. The default
# printer of these runs is the PDF printer (LPDEST): a machine's own default
# printer is never printed on.
set -u
viewer=$1
sample=$2
skip() {
  echo "SKIP: $*"
  exit 77
}
command -v lpadmin >/dev/null 2>&1 || skip "lpadmin is missing (install cups, cups-client and printer-driver-cups-pdf)"
command -v lpstat >/dev/null 2>&1 || skip "lpstat is missing (install cups-client)"
ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
conf=/etc/cups/cups-pdf.conf
[ -r "$ppd" ] && [ -r "$conf" ] || skip "the CUPS PDF printer is missing (install printer-driver-cups-pdf)"

work=$(mktemp -d)
started=""
added=""
finish() {
  [ -n "$added" ] && lpadmin -x PDF 2>/dev/null
  if [ -n "$started" ]; then
    kill "$started" 2>/dev/null
    wait "$started" 2>/dev/null
  fi
  rm -rf "$work"
}
trap finish EXIT

running() { lpstat -r 2>/dev/null | grep -q 'is running'; }
if ! running; then
  cupsd=$(command -v cupsd || echo /usr/sbin/cupsd)
  [ -x "$cupsd" ] || skip "the CUPS scheduler is not running and cupsd is missing (install cups)"
  [ "$(id -u)" -eq 0 ] || skip "the CUPS scheduler is not running, and only root may start it"
  mkdir -p /run/cups
  "$cupsd" -f &
  started=$!
  for _ in $(seq 300); do
    running && break
    kill -0 "$started" 2>/dev/null || break
    sleep 0.1
  done
  running || skip "the CUPS scheduler did not start"
fi
if ! lpstat -p PDF >/dev/null 2>&1; then
  lpadmin -p PDF -E -v cups-pdf:/ -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd 2>/dev/null ||
    skip "no PDF print queue, and this user may not add one"
  added=1
fi
lpstat -v PDF 2>/dev/null | grep -q 'cups-pdf:/' || skip "the print queue PDF is not the CUPS PDF printer"

# Where the PDF printer writes: its Out folder for the user, or the folder of
# anonymous jobs.
user=$(id -un)
home=$(getent passwd "$user" | cut -d: -f6)
out=$(sed -n 's/^[[:space:]]*Out[[:space:]]\{1,\}//p' "$conf" | tail -n 1)
[ -n "$out" ] || out='${HOME}/PDF'
out=${out//\$\{HOME\}/$home}
out=${out//\$\{USER\}/$user}
anonymous=$(sed -n 's/^[[:space:]]*AnonDirName[[:space:]]\{1,\}//p' "$conf" | tail -n 1)
[ -n "$anonymous" ] || anonymous=/var/spool/cups-pdf/ANONYMOUS
pdfs() { find "$out" "$anonymous" -maxdepth 1 -type f -name '*.pdf' 2>/dev/null | sort; }
drained() {  # true once the queue has printed everything it was given
  for _ in $(seq 3000); do
    [ -z "$(lpstat -o PDF 2>/dev/null)" ] && return 0
    sleep 0.1
  done
  return 1
}

# The program in a folder of its own, without a display and away from a
# viewer that runs, with its profile in the test's folder.
cp "$viewer" "$viewer-desktop" "$(dirname "$viewer")/DefaultLayout.flyx" "$work/"
viewer="$work/$(basename "$viewer")"
cp "$sample" "$work/job.fdat"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM PRINTER
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
export XDG_CONFIG_HOME="$work/config"
export XDG_DATA_HOME="$work/data"
export LPDEST=PDF

failures=0
passes=0
check() {  # description, command...
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; passes=$((passes + 1)); else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

drained || { echo "FAILED: the PDF queue does not finish the jobs it had before the test"; exit 1; }
before=$(pdfs)

output=$("$viewer" /pt "$work/job.fdat" NoSuchPrinter x y 2>&1)
status=$?
check "/pt to a printer CUPS does not know ends with status 1 (status $status)" test "$status" -eq 1
check "/pt to a printer CUPS does not know says which printer: $output" \
  sh -c 'printf "%s" "$1" | grep -qF "The printer \"NoSuchPrinter\" is not known here."' sh "$output"
"$viewer" /pt "$work/job.fdat" PDF x y
check "/pt to the PDF printer ends with status 0" test $? -eq 0
# The default printer takes a print too: a printer that is not there would
# have had somewhere to go.
"$viewer" /p "$work/job.fdat"
check "/p on the default printer ends with status 0" test $? -eq 0

check "the PDF queue finishes its jobs" drained
new=$(comm -13 <(printf '%s\n' "$before") <(pdfs) | sed '/^$/d')
count=$(printf '%s' "$new" | grep -c . || true)
check "two jobs were printed, none for the printer that is not there (new files: ${new:-none})" test "$count" -eq 2
while IFS= read -r file; do
  [ -n "$file" ] || continue
  check "$(basename "$file") is a PDF" sh -c 'head -c 5 "$1" | grep -q "%PDF-"' sh "$file"
  rm -f "$file"
done <<<"$new"

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
