#!/usr/bin/env bash
# Builds the game and the sample disc (build/disc, written from data/sample_src) and runs the
# game on that disc. Extra words are program settings, for example:
#   scripts/run.sh --region=noa --frames=600 --time=virtual
# --disc=DIR runs on another disc directory.
# On a desktop (DISPLAY set) the game opens its window and plays sound; elsewhere it is headless.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
region=noe
args=()
for a in "$@"; do
  case "$a" in
    --region=*) region="${a#--region=}" ;;
    *) args+=("$a") ;;
  esac
done
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target "velbin_${region}"
exec "build/app/velbin_${region}" "${args[@]}"
