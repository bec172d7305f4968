#!/usr/bin/env bash
# Installs every Debian package that building, testing and benchmarking the
# workbench needs, and any further packages named as arguments (the fuzz
# script's compiler). Idempotent: when everything is present it says nothing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  qtbase5-dev qtbase5-dev-tools libqt5serialport5-dev libqt5serialbus5-dev
  libqt5serialbus5-plugins libqt5xml5 libqt5network5 libqt5sql5
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libqt5x11extras5-dev libxcb1-dev libxcb-shape0-dev socat xvfb xauth xdotool fonts-dejavu-core xdg-utils
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
