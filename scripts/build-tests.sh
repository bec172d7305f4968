#!/usr/bin/env bash
# Installs what is needed and builds every test with AddressSanitizer and
# UndefinedBehaviorSanitizer into build/test. The benchmarks are compiled too
# (not run), so that they keep building.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=build/test
cmake -S . -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug \
  -DKAVRIO_BUILD_TESTS=ON \
  -DKAVRIO_BUILD_BENCH=ON \
  -DKAVRIO_SANITIZE=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
