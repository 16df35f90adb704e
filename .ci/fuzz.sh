#!/usr/bin/env bash
# Fuzzing: builds the libFuzzer targets (preset "fuzz": clang with
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs each for a
# bounded time on a copy of its seed corpus, so that the repository is never
# changed. Fails on any crash, leak, sanitizer report or timeout, and shows
# the input that found it.
#
#   FUZZ_SECONDS   seconds per target (default 60)
#   FUZZ_TARGETS   the targets to run, separated by spaces (default: all eight)
#   FUZZ_KEEP      a directory to copy the grown corpora and any findings into
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

seconds=${FUZZ_SECONDS:-60}
read -r -a targets <<<"${FUZZ_TARGETS:-langfile lookup stream interactive cmdline text glossary service}"

# clang and its sanitizer and fuzzer runtimes, and utf8proc for the core.
# shellcheck source=.ci/packages.sh
source .ci/packages.sh
install_missing clang libclang-rt-14-dev libutf8proc-dev libpugixml-dev nlohmann-json3-dev \
  libcpp-httplib-dev

cmake --preset fuzz
cmake --build --preset fuzz --target kez_fuzzers

# In memory where there is room: the language-file writes sync to the disk.
scratch=${TMPDIR:-/tmp}
if [ -d /dev/shm ] && [ -w /dev/shm ]; then scratch=/dev/shm; fi
work=$(mktemp -d "$scratch/kez-fuzz-ci-XXXXXX")
trap 'rm -rf "$work"' EXIT
# The targets make their scratch directories here too.
export TMPDIR="$work"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

failed=()
summary=()
for target in "${targets[@]}"; do
  binary="$root/build/fuzz/fuzz/fuzz_$target"
  corpus="$work/corpus/$target"
  mkdir -p "$corpus" "$work/found/$target"
  cp "$root/fuzz/corpus/$target/"* "$corpus/"
  seeds=$(find "$corpus" -type f | wc -l)
  log="$work/$target.log"
  echo "== fuzz_$target: ${seconds}s from $seeds seeds"
  status=0
  (cd "$work" && "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$work/found/$target/" "$corpus") \
    >"$log" 2>&1 || status=$?
  # A report the fuzzer did not count as a failure still is one.
  if [ "$status" -eq 0 ] &&
    grep -qE 'ERROR: (Address|Leak|UndefinedBehavior)Sanitizer|runtime error:|kez fuzz:' "$log"; then
    status=99
  fi
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  size=$(find "$corpus" -type f | wc -l)
  summary+=("$(printf '%-12s %10s executions  corpus %4s files (%s seeds)  status %s' \
    "$target" "${execs:-?}" "$size" "$seeds" "$status")")
  if [ "$status" -ne 0 ]; then
    failed+=("$target")
    echo "-- fuzz_$target failed (status $status); the end of its log:"
    tail -n 60 "$log"
    for found in "$work/found/$target/"*; do
      [ -f "$found" ] || continue
      echo "-- input $(basename "$found"), base64:"
      base64 -w 0 "$found"
      echo
    done
  fi
  if [ -n "${FUZZ_KEEP:-}" ]; then
    mkdir -p "$FUZZ_KEEP/$target"
    cp -r "$corpus" "$FUZZ_KEEP/$target/corpus"
    cp -r "$work/found/$target" "$FUZZ_KEEP/$target/found"
    cp "$log" "$FUZZ_KEEP/$target/"
  fi
done

echo "== fuzzing summary"
printf '%s\n' "${summary[@]}"
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found faults in: ${failed[*]}"
  exit 1
fi
