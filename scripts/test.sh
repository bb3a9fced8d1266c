#!/usr/bin/env bash
# Builds and runs all tests. With --sanitize: the AddressSanitizer + UBSan build of clang
# (scripts/sanitize_config.sh), which also builds the loaders' fuzz targets for scripts/fuzz.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
sanitize=0
[ "${1:-}" = "--sanitize" ] && sanitize=1
jobs=$(nproc)
# Unformatted code fails the run before anything is built: in the normal build's run, which CI
# makes first (the sanitizers' run checks the same tree), the files in batches on every core.
if [ "$sanitize" = 0 ]; then
  find app bench engine game platform tests tools \( -name '*.cpp' -o -name '*.h' \) -print0 |
    xargs -0 -n 64 -P "$jobs" clang-format --dry-run -Werror
fi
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
else
  # Under the sanitizers each program runs whole once (the tree's checks ran in the normal
  # build): what a test leaves behind is caught by the normal build's second round, while the
  # sanitizers' round still reaches every test. Through ctest, as many at a time as there are
  # cores: all at once, the sanitizers' processes cost a third more CPU in each other's way.
  VELBIN_WHOLE_ROUNDS=1 VELBIN_SHUFFLE_SEED=$seed ctest --test-dir "$build" -R '^test_' --output-on-failure \
    -j "$jobs" || { echo "VELBIN_SHUFFLE_SEED=$seed $0 $* repeats this order"; exit 1; }
  echo "Whole runs under the sanitizers: every test program passed"
fi
