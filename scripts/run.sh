#!/usr/bin/env bash
# Installs what is needed, builds the workbench in Release and starts it with
# the sample project. Without a display it runs on a virtual one (Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKAVRIO_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"

program="$build/bin/kavrio"
sample="$PWD/resources/sample/sample.Kavrio"
args=()
if [ -f "$sample" ]; then
  args+=(-f "$sample")
fi
args+=("$@")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a "$program" "${args[@]}"
fi
exec "$program" "${args[@]}"
