#!/usr/bin/env bash
# Rewrites the golden pictures (tests/sample/golden/*.png) from the sample runs after a deliberate
# change to what they show: builds, then runs the sample runs' program with VELBIN_UPDATE_GOLDEN=1,
# which writes each reference from the frame it would have been compared with. Words after the
# command choose the runs (a GoogleTest filter): scripts/update_golden.sh 'SampleTowerRun.*'
# Look at the rewritten pictures (git diff shows which) before committing them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target test_sample
cd build/tests
VELBIN_UPDATE_GOLDEN=1 DISPLAY= ./test_sample --gtest_filter="${1:-*}"
git -C ../.. status --short tests/sample/golden
