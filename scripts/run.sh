#!/usr/bin/env bash
# Builds the game and the sample disc (build/disc, written from data/sample_src) and runs the
# game on that disc. Extra words are program settings, for example:
#   scripts/run.sh --region=noa --frames=600 --time=virtual
# --disc=DIR runs on another disc directory. --revision=release|interim|early|prerelease builds
# that revision (prerelease is the 0.8 build, early) in a build directory of its own,
# build-<revision>, and runs it on the sample disc written there.
# On a desktop (DISPLAY set) the game opens its window and plays sound; elsewhere it is headless.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
region=noe
revision=release
disc_given=0
args=()
for a in "$@"; do
  case "$a" in
    --region=*) region="${a#--region=}" ;;
    --revision=*) revision="${a#--revision=}" ;;
    --disc=*)
      disc_given=1
      args+=("$a")
      ;;
    *) args+=("$a") ;;
  esac
done
case "$revision" in
  release | interim | early | prerelease) ;;
  *)
    echo "run.sh: --revision must be release, interim, early or prerelease, not '$revision'" >&2
    exit 2
    ;;
esac
build=build
if [ "$revision" != release ]; then
  build="build-$revision"
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELBIN_REVISION="$revision" >/dev/null
cmake --build "$build" -j "$(nproc)" --target "velbin_${region}"
# That build's own sample disc, unless another one was named.
if [ "$build" != build ] && [ "$disc_given" = 0 ]; then
  args=("--disc=$build/disc" "${args[@]}")
fi
exec "$build/app/velbin_${region}" "${args[@]}"
