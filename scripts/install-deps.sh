#!/usr/bin/env bash
# Installs every Debian package the project builds, tests and benchmarks with.
# Only installs what is missing, so a second run is quick.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ clang libclang-rt-14-dev
  qt6-base-dev qt6-translations-l10n
  libshp-dev libtinyxml-dev libjemalloc-dev libgdal-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-liberation xvfb dpkg-dev
  gdal-bin libxml2-utils hyperfine python3-shapely
  shared-mime-info desktop-file-utils
  cups cups-client printer-driver-cups-pdf
  parallel openssh-server openssh-client slurm-wlm munge
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
