#!/usr/bin/env bash
# Builds the game and runs the whole test suite, end-to-end tests under Xvfb included.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh "$@"
ctest --test-dir build --output-on-failure -j"$(nproc)"
