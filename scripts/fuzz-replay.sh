#!/usr/bin/env bash
# Fuzzes the replay reader with libFuzzer under ASan and UBSan, bounded in time and memory.
# Usage: scripts/fuzz-replay.sh [seconds, default 60] [build dir, default build-replay-fuzz]
# Exit status 0 means no crash, no hang, no broken check and no memory blow-up in that time.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
out="${2:-$root/build-replay-fuzz}"
mkdir -p "$out/corpus" "$out/seeds"

flags=(-std=c++20 -O1 -g -Wall -Wextra -fno-omit-frame-pointer -I "$root/replay" -I "$root/battle"
       -I "$root/tests/replay")
clang++ "${flags[@]}" -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  "$root/replay/fuzz/replay_fuzz.cpp" "$root/replay/replay_format.cpp" -o "$out/replay_fuzz"
clang++ "${flags[@]}" "$root/replay/fuzz/make_seeds.cpp" "$root/replay/replay_format.cpp" -o "$out/make_seeds"
"$out/make_seeds" "$out/seeds"

# A real replay is a few kilobytes a minute; 64 KiB inputs hold matches of many rounds. The
# memory limit is far below what a reader trusting the counts in a file would ask for.
"$out/replay_fuzz" "$out/corpus" "$out/seeds" \
  -dict="$root/replay/fuzz/replay.dict" \
  -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=512 \
  -print_final_stats=1 -artifact_prefix="$out/"
