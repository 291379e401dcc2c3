#!/usr/bin/env bash
# The installers' settings editing: Language.Current is set in the viewer's
# settings file as the viewer writes it (CR LF lines sorted without regard to
# case, the value in Windows-1252), every other line is kept, and a file the
# viewer would not read is left alone.
#
#   installer_settings_test.sh BIN_DIR     (the folder holding "Setup English" ...)
set -u
bin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

check() {  # name, expected file, actual file
  if cmp -s "$2" "$3"; then
    echo "ok: $1"
  else
    echo "FAILED: $1"
    echo "  expected:"; od -c "$2" | sed 's/^/    /'
    echo "  got:"; od -c "$3" | sed 's/^/    /'
    failures=$((failures + 1))
  fi
}

# language, value as written in the file
languages=(
  "English|English"
  "Portuguese|Portuguese"
  "Spanish|Espa\\361ol"
)

# case name | file before (printf format; "-" for no file) | file after, without Language.Current
# (printf format; @ marks where the Language.Current line lands)
cases=(
  "no file|-|@"
  "empty file||@"
  "other keys kept, sorted in|Edit.Mode=1\r\nLayout.Default=/home/a b/x.flyx\r\nUnits.Area=2\r\n|Edit.Mode=1\r\n@Layout.Default=/home/a b/x.flyx\r\nUnits.Area=2\r\n"
  "an existing value replaced|Edit.Mode=0\r\nLanguage.Current=Portuguese\r\nZoom=3\r\n|Edit.Mode=0\r\n@Zoom=3\r\n"
  "key of another case and duplicates replaced|language.current=X\r\nA=1\r\nLANGUAGE.CURRENT=Y\r\n|A=1\r\n@"
  "keys that only contain the name kept|Old.Language.Current=1\r\nLanguage.CurrentX=2\r\nLanguage.Current=3\r\n|@Language.CurrentX=2\r\nOld.Language.Current=1\r\n"
  "LF and CR line ends and empty lines become CR LF|b=2\n\n\na=1\rc=3|a=1\r\nb=2\r\nc=3\r\n@"
  "no line break at the end|Zeta=9|@Zeta=9\r\n"
  "sorted with letters folded to lower case|_x=1\r\nM=2\r\nk=3\r\n|_x=1\r\nk=3\r\n@M=2\r\n"
  "8-bit values kept|Field.Name=Campo S\343o Jo\343o\r\n|Field.Name=Campo S\343o Jo\343o\r\n@"
)

for language_entry in "${languages[@]}"; do
  IFS='|' read -r language value <<<"$language_entry"
  installer="$bin/Setup $language"
  for entry in "${cases[@]}"; do
    IFS='|' read -r name before after <<<"$entry"
    dir="$work/$language/$name"
    mkdir -p "$dir/settings folder"
    file="$dir/settings folder/FdatViewer.ini"
    # The cases are printf formats, for their CR, LF and 8-bit bytes.
    # shellcheck disable=SC2059
    [ "$before" = "-" ] || printf "$before" >"$file"
    # shellcheck disable=SC2059
    printf "${after//@/Language.Current=$value\\r\\n}" >"$dir/expected"
    if ! out=$("$installer" --settings-only "$file" 2>&1); then
      echo "FAILED: $language, $name: the installer failed: $out"
      failures=$((failures + 1))
      continue
    fi
    check "$language, $name" "$dir/expected" "$file"
    if [ -n "$(find "$dir/settings folder" -name 'FdatViewer.ini.*' ! -name 'FdatViewer.ini.lock')" ]; then
      echo "FAILED: $language, $name: a temporary file was left behind"
      failures=$((failures + 1))
    fi
  done
done

# A missing folder is created.
file="$work/new/Talvo/FdatViewer.ini"
if "$bin/Setup Spanish" --settings-only "$file" >/dev/null; then
  printf 'Language.Current=Espa\361ol\r\n' >"$work/expected-new"
  check "a missing folder is created" "$work/expected-new" "$file"
else
  echo "FAILED: a missing folder is not created"
  failures=$((failures + 1))
fi

# The mode of an existing file is kept.
file="$work/mode/FdatViewer.ini"
mkdir -p "$work/mode"
printf 'A=1\r\n' >"$file"
chmod 0640 "$file"
"$bin/Setup English" --settings-only "$file" >/dev/null
if [ "$(stat -c %a "$file")" = 640 ]; then
  echo "ok: the mode of an existing file is kept"
else
  echo "FAILED: the mode became $(stat -c %a "$file")"
  failures=$((failures + 1))
fi

# Files the viewer would not read are left alone, with an error.
refuse() {  # name, file
  local before
  before=$(od -c "$2" 2>/dev/null || true)
  if "$bin/Setup English" --settings-only "$2" >/dev/null 2>"$work/err"; then
    echo "FAILED: $1: accepted"
    failures=$((failures + 1))
  elif [ "$(od -c "$2" 2>/dev/null || true)" != "$before" ] || [ ! -s "$work/err" ]; then
    echo "FAILED: $1: the file changed or no message was given"
    failures=$((failures + 1))
  else
    echo "ok: $1 is refused: $(cat "$work/err")"
  fi
}
mkdir -p "$work/refuse/a folder"
refuse "a folder in place of the file" "$work/refuse/a folder"
printf 'A=1\r\nB=\0x\r\n' >"$work/refuse/zero"
refuse "a file with a zero byte" "$work/refuse/zero"
head -c $((1024 * 1024 + 1)) /dev/zero | tr '\0' 'a' >"$work/refuse/large"
refuse "a file larger than the viewer reads" "$work/refuse/large"
if [ "$(id -u)" -ne 0 ]; then
  printf 'A=1\r\n' >"$work/refuse/read-only"
  chmod 0444 "$work/refuse/read-only"
  refuse "a read-only file" "$work/refuse/read-only"
fi

# A program that writes the settings at the same time, under the settings'
# lock (as the viewer does), loses nothing to the installer: the installer
# waits for the lock and then reads what that program wrote.
mkdir -p "$work/concurrent"
shared="$work/concurrent/FdatViewer.ini"
printf 'A=1\r\n' >"$shared"
flock "$shared.lock" sh -c "sleep 1; printf 'A=1\\r\\nWritten.Meanwhile=1\\r\\n' >'$shared.new' && mv '$shared.new' '$shared'" &
holder=$!
sleep 0.3
"$bin/Setup Spanish" --settings-only "$shared" >/dev/null 2>&1
wait "$holder"
if grep -q '^Written.Meanwhile=1' "$shared" && grep -q '^Language.Current=' "$shared"; then
  echo "ok: a concurrent writer's key and the language both stay"
else
  echo "FAILED: a concurrent writer's key or the language was lost:"
  od -c "$shared" | sed 's/^/    /'
  failures=$((failures + 1))
fi

# Arguments it does not know are refused.
if "$bin/Setup English" --settings-only >/dev/null 2>&1 || "$bin/Setup English" --bogus >/dev/null 2>&1; then
  echo "FAILED: wrong arguments are accepted"
  failures=$((failures + 1))
else
  echo "ok: wrong arguments are refused"
fi

[ "$failures" -eq 0 ]
