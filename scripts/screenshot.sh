#!/usr/bin/env bash
# Starts the built workbench on a virtual display and saves what the screen
# shows after a few seconds as a PNG: a look at the program as a user meets
# it, on a machine without a display.
#   scripts/screenshot.sh <out.png> [seconds] [program arguments...]
# KAVRIO_SHOT_SIZE=WxH keeps only the top left corner (the window).
set -euo pipefail
cd "$(dirname "$0")/.."

out=${1:?usage: scripts/screenshot.sh out.png [seconds] [arguments...]}
wait=${2:-5}
shift $(( $# >= 2 ? 2 : 1 ))
program=${KAVRIO_PROGRAM:-build/release/bin/kavrio}
framebuffer=$(mktemp -d)
trap 'rm -rf "$framebuffer"' EXIT

xvfb-run -a -s "-screen 0 1280x800x24 -fbdir $framebuffer" bash -c '
  "$0" "${@:3}" &
  sleep "$2"
  cp "$1/Xvfb_screen0" "$1/screen.xwd"
  kill %1' "$program" "$framebuffer" "$wait" "$@"
python3 scripts/xwd2png.py "$framebuffer/screen.xwd" "$out" ${KAVRIO_SHOT_SIZE:-}
