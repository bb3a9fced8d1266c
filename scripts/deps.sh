#!/usr/bin/env bash
# Installs the Debian packages the build needs, where they are missing. With "fuzz": also clang
# and its libFuzzer and sanitizer runtimes, for scripts/fuzz.sh.
set -euo pipefail
needed=(g++ cmake ninja-build clang-format xvfb libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev libbz2-dev liblua5.4-dev
        nlohmann-json3-dev lld libsndfile1-dev libtinyobjloader-dev libfreetype-dev fonts-dejavu-core
        libegl-dev libgl-dev libopengl-dev libegl-mesa0 libgl1-mesa-dri libpng-dev
        libjpeg62-turbo-dev libcal3d12-dev librecast-dev libsdl2-dev libopenal-dev libbullet-dev python3
        universal-ctags libmimalloc2.0)
if [ "${1:-}" = "fuzz" ]; then
  needed+=(clang libclang-rt-dev)
fi
missing=()
for p in "${needed[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
