#!/usr/bin/env bash
# Builds the loaders' fuzz targets with clang and libFuzzer (in build-asan, the sanitizer build
# scripts/test.sh --sanitize makes, apart from the g++ build) and runs each for a while from the
# seed inputs its fixture writers make.
#
#   scripts/fuzz.sh [--time=SECONDS] [--smoke] [target ...]
#
# --time: seconds per target (default 60). --smoke: CI's short run, leaving out the targets
# listed below. Targets are named without "fuzz_" (pod, codec_lzw, ...); none: all of them.
# Each target keeps its corpus in build-asan/corpus/<target>; an input that fails is written to
# build-asan/findings/ and shown with its log, and the run fails. To run one input again:
# build-asan/tests/fuzz/fuzz_<target> <file> (VELBIN_FUZZ_REPORT=1 shows the engine's report).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=60
smoke=0
targets=()
for a in "$@"; do
  case "$a" in
    --time=*) seconds="${a#--time=}" ;;
    --smoke) smoke=1 ;;
    -*) echo "unknown option $a" >&2; exit 2 ;;
    *) targets+=("$a") ;;
  esac
done

# Targets left out of the smoke run while a fault they find is being mended (none today).
smoke_skip=()

. scripts/sanitize_config.sh
configure_sanitize_build
build=$sanitize_build
cmake --build "$build" -j "$(nproc)" --target fuzz

if [ ${#targets[@]} -eq 0 ]; then
  for exe in "$build"/tests/fuzz/fuzz_*; do
    targets+=("${exe##*/fuzz_}")
  done
fi
run=()
for t in "${targets[@]}"; do
  [ -x "$build/tests/fuzz/fuzz_$t" ] || { echo "no fuzz target '$t'" >&2; exit 2; }
  if [ "$smoke" = 1 ] && [[ " ${smoke_skip[*]} " == *" $t "* ]]; then
    echo "skipped in the smoke run: $t"
    continue
  fi
  run+=("$t")
done

[ ${#run[@]} -gt 0 ] || exit 0
mkdir -p "$build/findings" "$build/logs"
fuzz_one() {
  local build=$1 seconds=$2 t=$3
  local exe="$build/tests/fuzz/fuzz_$t" corpus="$build/corpus/$t" seeds="$build/seeds/$t"
  mkdir -p "$corpus"
  "$exe" --seeds="$seeds" >/dev/null
  if "$exe" "$corpus" "$seeds" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=3072 -print_final_stats=1 \
    -artifact_prefix="$build/findings/$t-" >"$build/logs/$t.log" 2>&1; then
    echo "clean: $t ($(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/logs/$t.log" | grep -o '[0-9]*$') runs)"
  else
    echo "FINDING: $t"
    tail -n 60 "$build/logs/$t.log"
    return 1
  fi
}
export -f fuzz_one
printf '%s\n' "${run[@]}" | xargs -P "$(nproc)" -I{} bash -c 'fuzz_one "$@"' _ "$build" "$seconds" {}
