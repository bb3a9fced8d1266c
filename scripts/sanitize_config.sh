#!/usr/bin/env bash
# The one clang build under AddressSanitizer and UBSan (build-asan), sourced by scripts/test.sh
# (--sanitize) and scripts/fuzz.sh: the engine's and the game's objects carry the fuzzer's
# coverage (the loaders live there), so the same objects make both the test programs and the
# loaders' fuzz targets, and -O1 runs them fast enough to run whole. No benchmarks here: they
# measure nothing under the sanitizers.
sanitize_build=build-asan

configure_sanitize_build() {
  scripts/deps.sh fuzz
  CXX=clang++ cmake -S . -B "$sanitize_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
    -DVELBIN_SANITIZE=ON -DVELBIN_FUZZ=ON -DVELBIN_BENCH=OFF >/dev/null
  grep -q "VELBIN_HAVE_LIBFUZZER:INTERNAL=1" "$sanitize_build/CMakeCache.txt" ||
    { echo "clang++ cannot build libFuzzer programs" >&2; return 1; }
}
