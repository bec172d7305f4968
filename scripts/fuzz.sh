#!/usr/bin/env bash
# Builds every libFuzzer target of the tests with clang (libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs each for a given
# time, then prints one line per target: seconds run, executions, corpus
# units, findings.
#
#   bash scripts/fuzz.sh [--build-only] [--jobs N] [--build-jobs N] [SECONDS] [TARGET...]
#
# SECONDS is each target's time (default 120); TARGETs (fuzz_dragpayload,
# fuzz_kesto, ...) limit the run to those named. --jobs runs that many
# targets at once (default 2), --build-jobs is the build's parallelism
# (default: every core). Everything lands below build/fuzz: one build folder
# per fuzz project, and per target its corpus (corpus/<target>, seeded at the
# first run and grown by every run after), what it found (findings/<target>:
# crash-*, leak-*, timeout-*, oom-*, each an input that replays the finding
# when given to the target alone) and its output (logs/<target>.log).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

seconds=120
jobs=2
build_jobs=$(nproc)
build_only=0
wanted=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build-only) build_only=1 ;;
    --jobs) jobs=$2; shift ;;
    --build-jobs) build_jobs=$2; shift ;;
    -h|--help) sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    [0-9]*) seconds=$1 ;;
    *) wanted+=("$1") ;;
  esac
  shift
done

# clang with its libFuzzer and sanitizer runtimes, beside the usual packages.
bash scripts/install-deps.sh clang libclang-rt-dev

out=build/fuzz
# target | fuzz project | build folder | program in it | extra build targets | libFuzzer options
targets=(
  "fuzz_dragpayload|tests/core/gui/fuzz|payload|fuzz_dragpayload||-max_len=65536"
  "fuzz_xmldomparser|tests/libs/xmlstore/fuzz|xml|fuzz_xmldomparser||-max_len=65536"
  "fuzz_lineassembler|tests/plugins/protocol/fuzz|protocol|fuzz_lineassembler||"
  "fuzz_bblink|tests/plugins/protocol/fuzz|protocol|fuzz_bblink||"
  "fuzz_kesto|tests/plugins/protocol/fuzz/kesto|kesto|bin/fuzz_kesto|PProtocol_Basic|"
  "fuzz_muxdemux|tests/plugins/guiitem/controls/fuzz|muxdemux|bin/fuzz_muxdemux|PGuiItem_Basic|"
  "fuzz_oscilloscope|tests/plugins/guiitem/instruments/fuzz|instruments|fuzz_oscilloscope||"
  "fuzz_radarmap|tests/plugins/guiitem/instruments/fuzz|instruments|fuzz_radarmap||"
  "fuzz_imagebuffer|tests/plugins/guiitem/instruments/fuzz|instruments|fuzz_imagebuffer||-max_len=65536"
)

chosen=()
for entry in "${targets[@]}"; do
  name=${entry%%|*}
  if [ ${#wanted[@]} -gt 0 ] && [[ ! " ${wanted[*]} " == *" $name "* ]]; then continue; fi
  chosen+=("$entry")
done
if [ ${#chosen[@]} -eq 0 ]; then
  echo "no such target: ${wanted[*]}" >&2
  exit 2
fi

# Builds: each fuzz project once, with the targets asked of it.
declare -A configured
for entry in "${chosen[@]}"; do
  IFS='|' read -r name project folder program extra options <<<"$entry"
  build="$out/build/$folder"
  if [ -z "${configured[$folder]:-}" ]; then
    echo "== configuring $project"
    # The projects that build the whole tree are built as their headers say.
    type=()
    if [ -n "$extra" ]; then type=(-DCMAKE_BUILD_TYPE=RelWithDebInfo); fi
    mkdir -p "$out"
    cmake -S "$project" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ "${type[@]}" \
      >"$out/configure.log" 2>&1 || { cat "$out/configure.log"; exit 1; }
    configured[$folder]=1
  fi
  echo "== building $name"
  cmake --build "$build" -j "$build_jobs" --target "$name" $extra
done
if [ "$build_only" -eq 1 ]; then exit 0; fi

mkdir -p "$out/corpus" "$out/findings" "$out/logs"
summary="$out/summary.txt"
: >"$summary"

# Runs one target for the time given and appends its line to the summary.
run() {
  local name=$1 folder=$2 program=$3 options=$4
  local binary="$root/$out/build/$folder/$program"
  local corpus="$root/$out/corpus/$name" findings="$root/$out/findings/$name" log="$root/$out/logs/$name.log"
  mkdir -p "$corpus" "$findings"
  if [ -z "$(ls -A "$corpus")" ]; then
    case "$name" in
      fuzz_dragpayload) "$binary" -seed_corpus="$corpus" >/dev/null 2>&1 ;;
      fuzz_xmldomparser) cp tests/data/xml/* "$corpus"/ ;;
    esac
  fi
  local started ended status=0
  started=$(date +%s)
  # The suppressions the test suite uses: what Qt and fontconfig keep until
  # the process ends is none of the targets' own.
  LSAN_OPTIONS="suppressions=$root/tests/support/lsan.supp:print_suppressions=0" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  QT_QPA_PLATFORM=offscreen \
    "$binary" "$corpus" -max_total_time="$seconds" -rss_limit_mb=4096 -timeout=60 \
      -artifact_prefix="$findings/" -print_final_stats=1 $options >"$log" 2>&1 || status=$?
  ended=$(date +%s)
  local executions units found
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  units=$(find "$corpus" -type f | wc -l)
  found=$(find "$findings" -type f | wc -l)
  printf '%-20s %6ss %12s executions %7s corpus units %3s findings%s\n' "$name" "$((ended - started))" \
    "${executions:-?}" "$units" "$found" "$([ "$status" -ne 0 ] && echo " (exit $status, see $log)")" >>"$summary"
}

for entry in "${chosen[@]}"; do
  IFS='|' read -r name project folder program extra options <<<"$entry"
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  echo "== running $name for ${seconds}s"
  run "$name" "$folder" "$program" "$options" &
done
wait

echo "== results (logs in $out/logs, findings in $out/findings)"
sort "$summary"
