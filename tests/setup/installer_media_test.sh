#!/usr/bin/env bash
# The installers on installation media other users may have written to: run
# as root, an installer installs only a package named fdatviewer that
# matches its SHA-256 sum and that, with its sum and its folder, belongs to
# root or the installing user and is closed to other users' writing (a
# stand-in apt-get records what it is given and installs nothing); run as an
# ordinary user, it installs the program files with fixed modes, whatever
# their modes on the media, and registers the installed program with the
# desktop in place of an entry naming a copy elsewhere. Under root the home
# installation runs as the user nobody (uid 65534).
#
#   installer_media_test.sh BIN_DIR     (the build's bin/: the installers and the program files)
set -u
bin=$1
program_files=(FdatViewer FdatViewer-desktop ResourceDll.so ResourceDllESP.so ResourceDllPTB.so DefaultLayout.flyx DefaultLayout.es.flyx
  DefaultLayout.pt_BR.flyx)
# Under the working folder (the build folder), whose folders only their
# owners may change: below the system's temporary folder, which everybody
# may write, no program may be registered.
work=$(mktemp -d -p "$PWD" installer-media.XXXXXX)
work=$(cd "$work" && pwd -P)
chmod 0755 "$work"
trap 'rm -rf "$work"' EXIT
failures=0

ok() { echo "ok: $1"; }
failed() {
  echo "FAILED: $1"
  failures=$((failures + 1))
}

# Whether the folder $1 and every folder above it are closed to other users.
closed_to_others() {
  local folder=$1 owner mode
  while :; do
    owner=$(stat -c %u "$folder") && mode=$(stat -c %a "$folder") || return 1
    if { [ "$owner" != 0 ] && [ "$owner" != "$(id -u)" ]; } || (((8#$mode & 8#022) != 0)); then return 1; fi
    [ "$folder" = / ] && return 0
    folder=$(dirname "$folder")
  done
}

# ---- the package beside an installer run as root ------------------------------

# A package with the name $2 in its control file, as $1.
make_package() {
  local tree
  tree=$(mktemp -d -p "$work")
  mkdir -p "$tree/DEBIAN"
  printf 'Package: %s\nVersion: 1.0\nArchitecture: all\nMaintainer: t <t@example.org>\nDescription: t\n' "$2" \
    >"$tree/DEBIAN/control"
  dpkg-deb --root-owner-group --build "$tree" "$1" >/dev/null
  rm -rf "$tree"
}

# A stand-in for apt-get: keeps its arguments and a copy of the package it
# was given, and installs nothing.
mkdir -p "$work/fakebin"
cat >"$work/fakebin/apt-get" <<'FAKE'
#!/bin/sh
for last in "$@"; do :; done
printf '%s\n' "$last" >"$APT_RECORD"
cp -- "$last" "$APT_RECORD.deb"
exit 1
FAKE
chmod 0755 "$work/fakebin/apt-get"

# case name | what is done to the media | accepted | what the refusal says
package_cases=(
  "a package of root, closed to others, with its sum|-|yes|"
  "a package of the user who ran sudo|sudo user|yes|"
  "another name in the control file|name evil|no|is the package 'evil', not fdatviewer"
  "no sum beside it|no sum|no|.sha256' is missing"
  "a sum of other bytes|other sum|no|does not match its SHA-256 sum"
  "a sum of another file|sum names other.deb|no|is the sum of 'other.deb'"
  "a sum file that is not sha256sum's|sum garbage|no|is not one line of sha256sum"
  "the package open to its group|chmod 0664 package|no|other users may change"
  "the sum open to everybody|chmod 0666 sum|no|other users may change"
  "the folder open to everybody|chmod 0777 folder|no|other users may change the folder"
  "the folder open to everybody, sticky|chmod 1777 folder|no|other users may change the folder"
  "the package another user's|chown package|no|belongs to another user (uid 65534)"
  "the folder another user's|chown folder|no|belongs to another user (uid 65534)"
)

if [ "$(id -u)" -ne 0 ]; then
  echo "ok: the package checks need root; skipped"
else
  n=0
  for entry in "${package_cases[@]}"; do
    IFS='|' read -r name change accepted message <<<"$entry"
    n=$((n + 1))
    media=$work/package-$n
    mkdir -p "$media"
    chmod 0755 "$media"
    cp "$bin/Setup English" "$media/"
    deb=$media/fdatviewer_1.0_amd64.deb
    make_package "$deb" "$([ "$change" = "name evil" ] && echo evil || echo fdatviewer)"
    chmod 0644 "$deb"
    (cd "$media" && sha256sum fdatviewer_1.0_amd64.deb >fdatviewer_1.0_amd64.deb.sha256)
    sudo_uid=
    case "$change" in
      "sudo user") chown -R 65534:65534 "$media"; sudo_uid=65534 ;;
      "no sum") rm "$deb.sha256" ;;
      "other sum") printf '%064d  fdatviewer_1.0_amd64.deb\n' 0 >"$deb.sha256" ;;
      "sum names other.deb") sed -i 's/fdatviewer_1.0_amd64.deb$/other.deb/' "$deb.sha256" ;;
      "sum garbage") echo "not a sum" >"$deb.sha256" ;;
      "chmod 0664 package") chmod 0664 "$deb" ;;
      "chmod 0666 sum") chmod 0666 "$deb.sha256" ;;
      "chmod 0777 folder") chmod 0777 "$media" ;;
      "chmod 1777 folder") chmod 1777 "$media" ;;
      "chown package") chown 65534:65534 "$deb" ;;
      "chown folder") chown 65534:65534 "$media" ;;
    esac
    record=$work/apt-record-$n
    env -u SUDO_USER -u SUDO_UID ${sudo_uid:+SUDO_UID=$sudo_uid} APT_RECORD="$record" PATH="$work/fakebin:$PATH" \
      "$media/Setup English" >"$work/out" 2>"$work/err"
    status=$?
    if [ "$accepted" = yes ]; then
      if [ ! -f "$record" ]; then
        failed "$name: not given to apt-get: $(cat "$work/err")"
      elif ! cmp -s "$record.deb" "$deb"; then
        failed "$name: apt-get was given other bytes"
      elif [ "$(dirname "$(cat "$record")")" = "$media" ]; then
        failed "$name: apt-get was given the file on the media itself, not the checked copy"
      else
        ok "$name: given to apt-get"
      fi
    else
      if [ -f "$record" ]; then
        failed "$name: given to apt-get"
      elif [ "$status" -eq 0 ] || ! grep -qF -- "$message" "$work/err"; then
        failed "$name: status $status, message: $(cat "$work/err")"
      else
        ok "$name: refused: $(cat "$work/err")"
      fi
    fi
  done
  if [ -n "$(find "${TMPDIR:-/tmp}" -maxdepth 1 -name 'fdatviewer-install.*' -newer "$work/fakebin/apt-get" 2>/dev/null)" ]; then
    failed "a temporary folder of the installer was left behind"
  fi
fi

# ---- the installation in the home folder --------------------------------------

if ! closed_to_others "$work"; then
  echo "ok: a folder above $work is open to other users, so no program in it may be registered; the home installation skipped"
  [ "$failures" -eq 0 ]
  exit
fi

# The installer runs as an ordinary user: under root, as nobody.
as_user=()
user=$(id -u)
if [ "$user" -eq 0 ]; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  user=65534
fi

# The media: the program files and the installer, closed to other users'
# writing, with modes of their own (read-only, as on a pressed disc).
media=$work/media
mkdir -p "$media"
for name in "${program_files[@]}" "Setup English"; do cp "$bin/$name" "$media/"; done
chmod 0555 "$media"/*
chmod 0444 "$media"/*.flyx
chmod 0755 "$media"

# A home folder with a menu entry that a run of a copy elsewhere wrote.
# $1 the home folder, $2 its mode.
make_home() {
  mkdir -p "$1/.local/share/applications"
  printf '[Desktop Entry]\nType=Application\nName=FDat Viewer\nExec="%s" %%f\nMimeType=application/x-fdat;\n' \
    "$work/gone/FdatViewer" >"$1/.local/share/applications/FdatViewer.desktop"
  chown -R "$user" "$1"
  chmod "$2" "$1"
}

install_home() {  # home folder [media]; the installer's output in $work/out and $work/err
  "${as_user[@]}" env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
    HOME="$1" "${2:-$media}/Setup English" >"$work/out" 2>"$work/err"
}

# Media other users may change, or with a program file that is a link (to
# a file of the user's, say): nothing is installed from them.
for kind in open link; do
  bad=$work/media-$kind
  cp -a "$media" "$bad"
  if [ "$kind" = open ]; then
    chmod 0777 "$bad"
    expected="other users may change"
  else
    chmod u+w "$bad"
    rm -f "$bad/DefaultLayout.flyx"
    ln -s "$work/secret" "$bad/DefaultLayout.flyx"
    expected="is a link"
  fi
  bad_home=$work/home-$kind
  mkdir -p "$bad_home"
  chown "$user" "$bad_home"
  if install_home "$bad_home" "$bad"; then
    failed "installed from media that are $kind"
  elif ! grep -qF "$expected" "$work/err" || [ -e "$bad_home/.local/lib/fdatviewer/FdatViewer" ]; then
    failed "media that are $kind: $(cat "$work/err")"
  else
    ok "media that are $kind are refused: $(cat "$work/err")"
  fi
done

home=$work/home
make_home "$home" 0755
if ! install_home "$home"; then
  failed "the home installation failed: $(cat "$work/out" "$work/err")"
else
  target=$home/.local/lib/fdatviewer
  modes=
  for name in "${program_files[@]}"; do modes+="$name $(stat -c %a "$target/$name"), "; done
  modes+="the folder $(stat -c %a "$target")"
  expected="FdatViewer 755, FdatViewer-desktop 755, ResourceDll.so 755, ResourceDllESP.so 755, ResourceDllPTB.so 755, DefaultLayout.flyx 644, DefaultLayout.es.flyx 644, DefaultLayout.pt_BR.flyx 644, the folder 755"
  if [ "$modes" = "$expected" ]; then
    ok "the program files have fixed modes"
  else
    failed "the program files' modes are $modes"
  fi
  entry=$home/.local/share/applications/FdatViewer.desktop
  if grep -qxF "Exec=\"$target/FdatViewer\" %f" "$entry" && ! grep -qF "$work/gone" "$entry"; then
    ok "the menu entry names the installed program"
  else
    failed "the menu entry: $(cat "$entry")"
  fi
fi

# A home folder others may write: the installed program is not registered,
# and the installer says so.
open_home=$work/open-home
make_home "$open_home" 0777
if install_home "$open_home"; then
  failed "the installation in a home folder others may write succeeded"
elif ! grep -qF "not registered with the desktop" "$work/err" ||
  grep -qF "$open_home/.local/lib" "$open_home/.local/share/applications/FdatViewer.desktop"; then
  failed "a home folder others may write: $(cat "$work/err")"
else
  ok "a home folder others may write is refused: $(cat "$work/err")"
fi

[ "$failures" -eq 0 ]
