#!/usr/bin/env bash
# Fuzzes the network packet parser (net/protocol.cpp) with libFuzzer, bounded in time.
#   scripts/fuzz-net.sh [seconds]      default 180
# Builds with Debian's clang into build-net-fuzz/, seeds a corpus there with one packet of each
# kind and runs with AddressSanitizer and UBSan. Exit status 0 means no crash, no hang and no
# broken check in that time.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-180}"
out=build-net-fuzz
mkdir -p "$out/corpus"

clang++ -std=c++20 -g -O1 -Wall -Wextra \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -Inet net/protocol.cpp net/fuzz/packet_fuzz.cpp -o "$out/packet_fuzz"

seed() { printf '%b' "$2" > "$out/corpus/seed-$1"; }
token='\xa0\xa1\xa2\xa3\xa4\xa5\xa6\xa7\xa8\xa9\xaa\xab\xac\xad\xae\xaf'
seed hello '\x01\x0dZemblox v.1.2'
seed welcome "\\x02\\x03v.1${token}\\x01\\x02\\x03\\x04\\x05\\x06\\x07\\x08"
seed refuse '\x03\x01\x03v.2'
seed inputs "\\x04${token}\\x01\\x00\\x05\\x00\\x00\\x00\\x09\\x00\\x00\\x00\\x04\\x00\\x00\\x00\\x05\\x01\\x02\\x04\\x08\\x10"
seed round "\\x05${token}\\x02\\x00\\x01\\x02\\x03\\x04\\x05\\x06\\x07\\x08"
seed pause "\\x06${token}\\x01\\x02\\x00\\x10\\x00\\x00\\x00"
seed resume "\\x07${token}\\x00\\x02\\x00\\x10\\x00\\x00\\x00"
seed checksum "\\x08${token}\\x02\\x00\\x21\\x00\\x00\\x00\\x01\\x02\\x03\\x04\\x05\\x06\\x07\\x08"
seed leave "\\x09${token}\\x01"

"$out/packet_fuzz" "$out/corpus" -max_total_time="$seconds" -max_len=256 -timeout=10 \
  -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$out/"
