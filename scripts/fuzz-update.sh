#!/usr/bin/env bash
# Fuzzes the update page rules with libFuzzer under ASan and UBSan.
# Usage: scripts/fuzz-update.sh [seconds, default 60] [build dir, default build-update-fuzz]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
out="${2:-$root/build-update-fuzz}"
mkdir -p "$out/corpus"

clang++ -std=c++20 -O1 -g -Wall -Wextra -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I "$root" \
  "$root/update/fuzz/update_page_fuzz.cpp" "$root/update/update_page.cpp" \
  -o "$out/update_page_fuzz"

# The seeds stay in the tree; what the fuzzer finds goes to the build dir's corpus.
"$out/update_page_fuzz" "$out/corpus" "$root/update/fuzz/seeds" \
  -dict="$root/update/fuzz/update_page.dict" \
  -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
  -artifact_prefix="$out/"
