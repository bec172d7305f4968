#!/usr/bin/env bash
# The fuzz script's refusals: each bad argument ends the script at once with
# exit status 2 and a line that names the fault, before anything is
# installed, built or run. Also --help and --list, which exit 0.
#   bash tests/scripts/tst_FuzzOptions.sh scripts/fuzz.sh
set -uo pipefail
script=$1

failures=0
# arguments | exit status | text the output must hold
cases=(
  "--jobs 0|2|--jobs needs a whole number of at least 1, not '0'"
  "--jobs|2|--jobs needs a number"
  "--jobs -3|2|--jobs needs a whole number of at least 1, not '-3'"
  "--build-jobs|2|--build-jobs needs a number"
  "--build-jobs two|2|--build-jobs needs a whole number of at least 1, not 'two'"
  "fuzz_kesto fuzz_kestoo|2|no such target: fuzz_kestoo"
  "fuzz_kestoo fuzz_kesto|2|no such target: fuzz_kestoo"
  "--bulid-only|2|no such option: --bulid-only"
  "0|2|SECONDS needs a whole number of at least 1, not '0'"
  "12x|2|SECONDS needs a whole number of at least 1, not '12x'"
  "--help|0|--build-only"
  "--list|0|fuzz_projectfile"
)
check() {
  local status=$1 text=$2
  shift 2
  local output got
  output=$(timeout 60 bash "$script" "$@" 2>&1)
  got=$?
  if [ "$got" -ne "$status" ] || [[ "$output" != *"$text"* ]]; then
    echo "FAILED: fuzz.sh $*: exit $got (expected $status), output:"
    echo "$output"
    failures=$((failures + 1))
  fi
}
for entry in "${cases[@]}"; do
  IFS='|' read -r arguments status text <<<"$entry"
  # shellcheck disable=SC2086
  check "$status" "$text" $arguments
done
# Two names, or a part of a name, in one argument name no target.
quoted=(
  "fuzz_bblink fuzz_kesto"
  "fuzz_kesto fuzz_muxdemux"
  "fuzz_kes"
  "uzz_kesto"
  " fuzz_kesto"
)
for argument in "${quoted[@]}"; do
  check 2 "no such target: $argument" "$argument"
done
echo "$((${#cases[@]} + ${#quoted[@]})) cases, $failures failed"
[ "$failures" -eq 0 ]
