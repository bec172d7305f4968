#!/usr/bin/env bash
# Runs the whole suite on an oversubscribed machine, to show that no test
# depends on how fast the machine is: builds as scripts/test.sh does, then
# runs ctest with three times as many jobs as cores, every test repeated
# until it fails (at most --repeat times). --runs runs the suite that many
# times in a row; --busy keeps one busy process per core running beside the
# tests.
#
#   bash scripts/test-loaded.sh                     # one run
#   bash scripts/test-loaded.sh --runs 3            # three runs in a row
#   bash scripts/test-loaded.sh --busy              # one run beside busy cores
set -euo pipefail
cd "$(dirname "$0")/.."

runs=1
repeat=3
busy=0
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --repeat) repeat="$2"; shift 2 ;;
    --busy) busy=1; shift ;;
    *) echo "usage: $0 [--runs N] [--repeat N] [--busy]" >&2; exit 2 ;;
  esac
done

bash scripts/build-tests.sh

cores=$(nproc)
busyPids=()
stopBusy() {
  if [ ${#busyPids[@]} -gt 0 ]; then
    kill "${busyPids[@]}" 2>/dev/null || true
    wait "${busyPids[@]}" 2>/dev/null || true
  fi
}
trap stopBusy EXIT
if [ "$busy" = 1 ]; then
  for _ in $(seq 1 "$cores"); do
    sh -c 'while :; do :; done' &
    busyPids+=($!)
  done
fi

export QT_QPA_PLATFORM=offscreen
status=0
for run in $(seq 1 "$runs"); do
  echo "== run $run of $runs: ctest -j $((3 * cores)) --repeat until-fail:$repeat$([ "$busy" = 1 ] && echo ", $cores busy processes" || true)"
  if ! ctest --test-dir build/test --output-on-failure -j "$((3 * cores))" --repeat "until-fail:$repeat"; then
    status=1
  fi
done
exit "$status"
