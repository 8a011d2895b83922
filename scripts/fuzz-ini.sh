#!/usr/bin/env bash
# Fuzzes the settings-file text rules (controls/profile_ini.cpp) with libFuzzer, bounded in time.
#   scripts/fuzz-ini.sh [seconds]      default 60
# Builds with Debian's clang into build-controls-fuzz/, seeds a corpus there (huge lines, NULs,
# CRLF and LF, no final newline) and runs with AddressSanitizer and UBSan. Exit status 0 means
# no crash, no hang and no broken check in that time.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
out=build-controls-fuzz
mkdir -p "$out/corpus"

clang++ -std=c++20 -g -O1 -Wall -Wextra \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I. controls/profile_ini.cpp controls/fuzz/ini_fuzz.cpp -o "$out/ini_fuzz"

seed() { printf '%b' "$2" > "$out/corpus/seed-$1"; }
seed default '[notloc]\nb1up=T\nb1upb=84\nb1down=G\nb1downb=71\nb2bomb=Num +\nb2bombb=107\n'
seed crlf '; mine\r\n[other]\r\nb1up=x\r\n[NOTLOC]\r\n B1UPB = 0x54 \r\nb2upb=$26\r\n\r\n'
seed no-final-newline '[notloc]\nb1up="Up"\nb1upb=-1'
seed bom '\xEF\xBB\xBF[notloc]\r\nb1up=T\r\nb1upb=84\r\n'
seed nuls '[notloc]\nb1up=a\0b\n\0[notloc\0]\nb1downb=65620\0\n'
seed odd-sections '[notloc\nb1up=1\n[ notloc ]x]\nb1up=2\n[]\n=\n==\n[notloc]\nb1upb=2147483648\n'
head -c 100000 /dev/zero | tr '\0' 'a' | { printf '[notloc]\nb1up='; cat; printf '\nb1upb=84\n'; } \
  > "$out/corpus/seed-huge-line"

"$out/ini_fuzz" "$out/corpus" -max_total_time="$seconds" -max_len=131072 -timeout=10 \
  -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$out/"
