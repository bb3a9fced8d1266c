#!/usr/bin/env bash
# Builds and runs all tests. With --sanitize: the AddressSanitizer + UBSan configuration.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
build=build
flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
sanitize=0
if [ "${1:-}" = "--sanitize" ]; then
  sanitize=1
  build=build-asan
  flags=(-DCMAKE_BUILD_TYPE=Debug -DVELBIN_SANITIZE=ON)
fi
jobs=$(nproc)
# Unformatted code fails the run before anything is built.
find app bench engine game platform tests \( -name '*.cpp' -o -name '*.h' \) -print0 |
  xargs -0 clang-format --dry-run -Werror
cmake -S . -B "$build" -G Ninja "${flags[@]}" >/dev/null
cmake --build "$build" -j "$jobs"
# Under the sanitizers every test runs in the whole runs below only: a process per test costs
# more there than the tests themselves, and the whole runs reach every test twice.
if [ "$sanitize" = 0 ]; then
  ctest --test-dir "$build" --output-on-failure -j "$jobs"
fi
# Each test program once more as a whole, shuffled and twice over: a test that leans on what an
# earlier one left behind, or leaves something behind, fails here. A run passes only when it
# exits 0, GoogleTest reports both rounds passed (an early exit with status 0 reports none) and
# no sanitizer report appears (a death test's child may print one and still end as expected).
# Every run takes a new seed (VELBIN_SHUFFLE_SEED, default 0); a failure names its seed, and
# setting VELBIN_SHUFFLE_SEED to it repeats that order exactly.
whole_run() {
  local program=$1 log
  log=$(mktemp)
  if "$program" --gtest_shuffle --gtest_random_seed="${VELBIN_SHUFFLE_SEED:-0}" --gtest_repeat=2 \
    --gtest_brief=1 >"$log" 2>&1 &&
    [ "$(grep -cE '^\[  PASSED  \] [0-9]+ tests?\.$' "$log")" = 2 ] &&
    ! grep -qE 'ERROR: [A-Za-z]+Sanitizer|runtime error:' "$log"; then
    rm -f "$log"
    return 0
  fi
  echo "whole run of $program failed ($(grep -m1 -o 'seed of [0-9]*' "$log")):"
  grep -E '^\[  FAILED  \]' "$log" || tail -n 40 "$log"
  rm -f "$log"
  return 1
}
failed=0
programs=0
for program in "$build"/tests/test_*; do
  [ -f "$program" ] && [ -x "$program" ] || continue
  whole_run "$program" &
  programs=$((programs + 1))
done
for job in $(jobs -p); do
  wait "$job" || failed=1
done
[ "$failed" = 0 ] || exit 1
echo "Whole runs, shuffled and repeated: all $programs test programs passed"
