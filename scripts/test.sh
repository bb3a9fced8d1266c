#!/usr/bin/env bash
# Builds and runs all tests. With --sanitize: the AddressSanitizer + UBSan build of clang
# (scripts/sanitize_config.sh), which also builds the loaders' fuzz targets for scripts/fuzz.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
sanitize=0
[ "${1:-}" = "--sanitize" ] && sanitize=1
jobs=$(nproc)
# Unformatted code fails the run before anything is built.
find app bench engine game platform tests tools \( -name '*.cpp' -o -name '*.h' \) -print0 |
  xargs -0 clang-format --dry-run -Werror
if [ "$sanitize" = 1 ]; then
  . scripts/sanitize_config.sh
  configure_sanitize_build
  build=$sanitize_build
else
  build=build
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j "$jobs"
# Whole runs: each test program as a whole, shuffled and repeated, all in one seed's order
# (scripts/whole_run.sh): a failure names the seed, and VELBIN_SHUFFLE_SEED=<seed> repeats it.
# llvmpipe draws on the calling thread: the programs already run side by side, and its own
# threads cost a fifth more CPU in waking each other than they save.
export LP_NUM_THREADS=0
. scripts/whole_run.sh
seed=$(pick_seed)
echo "Whole runs in the order of seed $seed"
if [ "$sanitize" = 0 ]; then
  # ctest runs every program whole, twice over (tests/CMakeLists.txt), and the tree's checks.
  VELBIN_SHUFFLE_SEED=$seed ctest --test-dir "$build" --output-on-failure -j "$jobs" ||
    { echo "VELBIN_SHUFFLE_SEED=$seed $0 $* repeats this order"; exit 1; }
  echo "Whole runs, shuffled and repeated: every test program passed"
  exit 0
fi
# Under the sanitizers each program runs whole once: what a test leaves behind is caught by the
# normal build's second round, while the sanitizers' round still reaches every test.
failed=0
programs=0
for program in "$build"/tests/test_*; do
  [ -f "$program" ] && [ -x "$program" ] || continue
  whole_run "$program" "$seed" 1 &
  programs=$((programs + 1))
done
for job in $(jobs -p); do
  wait "$job" || failed=1
done
[ "$failed" = 0 ] || { echo "VELBIN_SHUFFLE_SEED=$seed $0 $* repeats this order"; exit 1; }
echo "Whole runs under the sanitizers: all $programs test programs passed"
