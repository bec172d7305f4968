#!/usr/bin/env bash
# Builds every libFuzzer target of the tests with clang (libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs each for a given
# time, then prints one line per target: seconds run, executions, executions
# per second, corpus units, findings.
#
#   bash scripts/fuzz.sh [--build-only] [--jobs N] [--build-jobs N] [SECONDS] [TARGET...]
#
#   SECONDS         each target's time (default 120)
#   TARGET...       only the targets named (default: all; --list names them)
#   --jobs N        targets run at once, one core each (default 2)
#   --build-jobs N  the build's parallelism (default: every core)
#   --build-only    builds what a run of the same targets uses, runs nothing
#   --list          names the targets and exits
#
# Everything lands below build/fuzz: one build folder per fuzz project, and
# per target its corpus (corpus/<target>, seeded at the first run and grown
# by every run after), what it found (findings/<target>: crash-*, leak-*,
# timeout-*, oom-*, each an input that replays the finding when given to the
# target alone) and its output (logs/<target>.log). A finding of this run is
# named in the summary with its file and the top frame of its report; those
# of earlier runs are named as old. The script exits 1 when a target found
# something new or failed, 2 when its arguments are refused.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

# target | fuzz project | build folder | program in it | extra build targets | libFuzzer options
targets=(
  "fuzz_dragpayload|tests/core/gui/fuzz|payload|fuzz_dragpayload||-max_len=65536"
  "fuzz_xmldomparser|tests/libs/xmlstore/fuzz|xml|fuzz_xmldomparser||-max_len=65536"
  "fuzz_lineassembler|tests/plugins/protocol/fuzz|protocol|fuzz_lineassembler||"
  "fuzz_bblink|tests/plugins/protocol/fuzz|protocol|fuzz_bblink||"
  "fuzz_kesto|tests/fuzz|workbench|bin/fuzz_kesto||"
  "fuzz_muxdemux|tests/fuzz|workbench|bin/fuzz_muxdemux||"
  "fuzz_oscilloscope|tests/plugins/guiitem/instruments/fuzz|instruments|fuzz_oscilloscope||"
  "fuzz_radarmap|tests/plugins/guiitem/instruments/fuzz|instruments|fuzz_radarmap||"
  "fuzz_imagebuffer|tests/plugins/guiitem/instruments/fuzz|instruments|fuzz_imagebuffer||-max_len=65536"
  "fuzz_projectfile|tests/fuzz|workbench|bin/fuzz_projectfile||-max_len=65536"
  "fuzz_datamessage|tests/fuzz|workbench|bin/fuzz_datamessage||-max_len=4096"
  "fuzz_genericdecoder|tests/fuzz|workbench|bin/fuzz_genericdecoder||-max_len=4096"
  "fuzz_bbcore|tests/fuzz|workbench|bin/fuzz_bbcore||-max_len=4096"
  "fuzz_script|tests/fuzz|workbench|bin/fuzz_script||-max_len=4096"
  "fuzz_namedpipe|tests/fuzz|workbench|bin/fuzz_namedpipe||-max_len=65536"
)
names=()
for entry in "${targets[@]}"; do names+=("${entry%%|*}"); done

# Whether the first word is one of the others, compared whole: never a part
# of a name, nor two names in one argument.
is_one_of() {
  local word=$1 other
  shift
  for other in "$@"; do [ "$word" == "$other" ] && return 0; done
  return 1
}

refuse() {
  echo "fuzz.sh: $1" >&2
  echo "usage: bash scripts/fuzz.sh [--build-only] [--jobs N] [--build-jobs N] [SECONDS] [TARGET...] (--help)" >&2
  exit 2
}
# A count the script can use: a whole number of at least 1.
count() {
  local option=$1
  shift
  [ $# -gt 0 ] || refuse "$option needs a number"
  [[ "$1" =~ ^[1-9][0-9]*$ ]] || refuse "$option needs a whole number of at least 1, not '$1'"
}

seconds=120
jobs=2
build_jobs=$(nproc)
build_only=0
wanted=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build-only) build_only=1 ;;
    --jobs) shift; count --jobs "$@"; jobs=$1 ;;
    --build-jobs) shift; count --build-jobs "$@"; build_jobs=$1 ;;
    --list) printf '%s\n' "${names[@]}"; exit 0 ;;
    -h|--help) sed -n '2,23p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) refuse "no such option: $1" ;;
    [0-9]*) count SECONDS "$1"; seconds=$1 ;;
    *)
      is_one_of "$1" "${names[@]}" || refuse "no such target: $1 (the targets: ${names[*]})"
      wanted+=("$1")
      ;;
  esac
  shift
done

chosen=()
for entry in "${targets[@]}"; do
  name=${entry%%|*}
  if [ ${#wanted[@]} -gt 0 ] && ! is_one_of "$name" "${wanted[@]}"; then continue; fi
  chosen+=("$entry")
done

# clang with its libFuzzer and sanitizer runtimes, beside the usual packages.
bash scripts/install-deps.sh clang libclang-rt-dev

out=build/fuzz
# Builds: each fuzz project configured once, then built with every target
# of it that the run uses, so that --build-only leaves nothing to build.
declare -A configured
declare -A build_targets
folders=()
for entry in "${chosen[@]}"; do
  IFS='|' read -r name project folder program extra options <<<"$entry"
  build="$out/build/$folder"
  if [ -z "${configured[$folder]:-}" ]; then
    echo "== configuring $project"
    # The projects that build the whole tree are built as their headers say.
    type=()
    if [[ "$program" == bin/* ]]; then
      type=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
    fi
    mkdir -p "$out"
    cmake -S "$project" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ "${type[@]}" \
      >"$out/configure-$folder.log" 2>&1 || { cat "$out/configure-$folder.log"; exit 1; }
    configured[$folder]=1
    folders+=("$folder")
  fi
  build_targets[$folder]="${build_targets[$folder]:-} $name $extra"
done
for folder in "${folders[@]}"; do
  echo "== building${build_targets[$folder]}"
  # shellcheck disable=SC2086
  cmake --build "$out/build/$folder" -j "$build_jobs" --target ${build_targets[$folder]}
done
if [ "$build_only" -eq 1 ]; then exit 0; fi

mkdir -p "$out/corpus" "$out/findings" "$out/logs" "$out/results"
rm -f "$out"/results/*

# The first frame of the first report in a log that is the code's own (not
# the sanitizers', libFuzzer's or the C library's), as "function file:line",
# or the sanitizer's own line when no frame is given.
top_frame() {
  local log=$1
  awk -v root="$root/" '
    !started && /ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|==ERROR|ALARM:|deadly signal/ {
      started = 1
      if ($0 ~ /runtime error:/) { line = $0; sub(root, "", line); first = line }
    }
    started && /^ *#[0-9]+ 0x[0-9a-f]+ in / {
      frame = $0
      sub(/^ *#[0-9]+ 0x[0-9a-f]+ in /, "", frame)
      if (frame ~ /^(__|fuzzer::|std::|abort|raise|malloc|calloc|realloc|free|operator new|operator delete|memcpy|memmove|memset|strlen|LLVMFuzzerRunDriver)/) next
      if (frame ~ /(libc\.so|libpthread|libstdc\+\+|compiler-rt)/) next
      gsub(root, "", frame)
      print frame
      found = 1
      exit
    }
    END { if (!found && first != "") print first }
  ' "$log"
}

# Runs one target for the time given and writes its lines of the summary.
run() {
  local name=$1 folder=$2 program=$3 options=$4
  local binary="$root/$out/build/$folder/$program"
  local corpus="$root/$out/corpus/$name" findings="$root/$out/findings/$name" log="$root/$out/logs/$name.log"
  local result="$root/$out/results/$name"
  mkdir -p "$corpus" "$findings"
  if [ -z "$(ls -A "$corpus")" ]; then
    case "$name" in
      fuzz_dragpayload) "$binary" -seed_corpus="$corpus" >/dev/null 2>&1 ;;
      fuzz_xmldomparser) cp tests/data/xml/* "$corpus"/ ;;
      *) if [ -d "tests/fuzz/corpus/$name" ]; then cp "tests/fuzz/corpus/$name"/* "$corpus"/; fi ;;
    esac
  fi
  local old=() file
  for file in "$findings"/*; do [ -e "$file" ] && old+=("$file"); done
  local started ended status=0 marker="$root/$out/results/$name.started"
  touch "$marker"
  started=$(date +%s)
  # The suppressions the test suite uses: what Qt and fontconfig keep until
  # the process ends is none of the targets' own.
  LSAN_OPTIONS="suppressions=$root/tests/support/lsan.supp:print_suppressions=0" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  QT_QPA_PLATFORM=offscreen \
    "$binary" "$corpus" -max_total_time="$seconds" -rss_limit_mb=4096 -timeout=60 \
      -artifact_prefix="$findings/" -print_final_stats=1 $options >"$log" 2>&1 || status=$?
  ended=$(date +%s)
  local executions units elapsed rate
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  units=$(find "$corpus" -type f | wc -l)
  elapsed=$((ended - started))
  rate="?"
  if [ -n "$executions" ]; then rate=$((executions / (elapsed > 0 ? elapsed : 1))); fi
  # New: a file this run wrote, also one that an earlier run wrote for the
  # same input (libFuzzer names a finding after its input's hash).
  local new=() again=()
  for file in "$findings"/*; do
    [ -e "$file" ] || continue
    if [[ " ${old[*]:-} " != *" $file "* ]]; then
      new+=("${file#"$root"/}")
    elif [ "$file" -nt "$marker" ]; then
      new+=("${file#"$root"/}")
      again+=("$file")
    fi
  done
  local file_old kept=()
  for file_old in "${old[@]}"; do
    [[ " ${again[*]:-} " == *" $file_old "* ]] || kept+=("$file_old")
  done
  old=("${kept[@]}")
  local verdict="0 new findings"
  if [ ${#new[@]} -gt 0 ]; then
    verdict="${#new[@]} new findings: ${new[*]} at $(top_frame "$log")"
  elif [ "$status" -ne 0 ]; then
    verdict="failed without a finding: $(top_frame "$log")"
  fi
  {
    printf '%-20s %5ss %11s executions %7s/s %7s corpus units  %s' "$name" "$elapsed" \
      "${executions:-?}" "$rate" "$units" "$verdict"
    if [ "$status" -ne 0 ]; then printf ' (exit %s, see %s)' "$status" "${log#"$root"/}"; fi
    printf '\n'
    if [ ${#old[@]} -gt 0 ]; then
      printf '%-20s old findings of earlier runs: %s\n' "" "$(printf '%s ' "${old[@]#"$root"/}")"
    fi
  } >"$result"
  if [ ${#new[@]} -gt 0 ] || [ "$status" -ne 0 ]; then echo failed >"$result.failed"; fi
}

for entry in "${chosen[@]}"; do
  IFS='|' read -r name project folder program extra options <<<"$entry"
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  echo "== running $name for ${seconds}s"
  run "$name" "$folder" "$program" "$options" &
done
wait

summary="$out/summary.txt"
for entry in "${chosen[@]}"; do
  name=${entry%%|*}
  if [ -f "$out/results/$name" ]; then cat "$out/results/$name"; else
    printf '%-20s gave no result (see %s)\n' "$name" "$out/logs/$name.log"
    echo failed >"$out/results/$name.failed"
  fi
done >"$summary"
echo "== results (logs in $out/logs, findings in $out/findings)"
cat "$summary"
if compgen -G "$out/results/*.failed" >/dev/null; then
  echo "== a target found something new or failed" >&2
  exit 1
fi
