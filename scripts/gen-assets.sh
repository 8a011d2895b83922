#!/usr/bin/env bash
# Rebuilds the asset generator and rewrites the pictures, sounds and icon in assets/.
# The output is the same byte for byte on every run; commit the files it changes.
#   scripts/gen-assets.sh [BUILD_DIR] [--contact FILE.png]
# BUILD_DIR defaults to ./build; --contact also writes every picture at 3x onto one sheet
# (outside the repository) for looking at the art.
set -euo pipefail
cd "$(dirname "$0")/.."
build="build"
if [ $# -gt 0 ] && [ "$1" != "--contact" ]; then
  build="$1"
  shift
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" --target zemblox_assetgen -j2
"$build/zemblox_assetgen" assets/art assets "$@"
