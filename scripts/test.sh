#!/usr/bin/env bash
# Installs what is needed, builds every test with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs them all with ctest (arguments go on
# to ctest). The benchmarks are compiled too (not run), so that they keep
# building.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build-tests.sh

export QT_QPA_PLATFORM=offscreen
ctest --test-dir build/test --output-on-failure -j "$(nproc)" "$@"
