#!/usr/bin/env bash
# Installs what is missing, then configures and builds everything into ./build.
# Extra arguments go to CMake's configure step (e.g. -DZEMBLOX_UPDATE_HOST=updates.example.org).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build build -j"$(nproc)"
