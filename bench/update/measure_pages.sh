#!/usr/bin/env bash
# Each page in a process of its own, so that the peak resident size is that page's alone.
# Page 0 is the ordinary update page, the baseline; 1 is a same-version page (no question).
# Usage: bench/update/measure_pages.sh [build-dir]
set -euo pipefail
build=${1:-build}
for page in 0 1 2 3 4 5 6 7; do
  "$build/zemblox_update_bench" --benchmark_filter="BM_ResponseToQuestion/page:$page/" \
    --benchmark_format=console 2>/dev/null | grep '^BM_'
done
