#!/usr/bin/env bash
# What the pads cost an idle game: a process that wakes every 30 ms (as the battle timer does),
# every 100 ms or every second, and on each wake polls the pad hub with no pad, one or two idle pads plugged in
# (SDL's virtual pads), beside the same wakes doing nothing, measured in the same run, modes
# interleaved in every round. Prints medians over the rounds.
# Usage: scripts/measure-pads.sh [build dir] [rounds] [seconds at 30 and 100 ms] [seconds at 1 s]
set -euo pipefail
BUILD=${1:-build}
ROUNDS=${2:-3}
SPAN_FAST=${3:-10}
SPAN_SLOW=${4:-30}
TOOL=$BUILD/zemblox_pad_idle
[ -x "$TOOL" ] || { echo "no $TOOL: build first" >&2; exit 1; }
export SDL_AUDIODRIVER=dummy

MODES=(timer hub hub-pad hub-2pads)
OUT=$(mktemp)
trap 'rm -f "$OUT"' EXIT

for ((r = 1; r <= ROUNDS; r++)); do
  for interval in 30 100 1000; do
    span=$SPAN_FAST
    [ "$interval" -eq 1000 ] && span=$SPAN_SLOW
    for mode in "${MODES[@]}"; do
      "$TOOL" "$mode" "$interval" "$span" >>"$OUT"
    done
  done
done

echo "$(nproc) cores, $ROUNDS rounds, $(date -u '+%Y-%m-%d %H:%M UTC'); load before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-10s %8s %12s %12s %14s %8s %10s\n' mode interval "core %" "us per wake" "over timer %" threads "start ms"
for interval in 30 100 1000; do
  base=$(awk -v i="$interval" '$1 == "timer" && $2 == i {print 100 * $5 / ($3 * 1e6)}' "$OUT" | sort -g |
    awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}')
  for mode in "${MODES[@]}"; do
    awk -v m="$mode" -v i="$interval" '$1 == m && $2 == i' "$OUT" | sort -k5,5n |
      awk -v base="$base" '{a[NR] = $0} END {
        split(a[int((NR + 1) / 2)], f, " ")
        pct = 100 * f[5] / (f[3] * 1e6)
        printf "%-10s %6s ms %12.4f %12.1f %14.4f %8d %10.1f\n", f[1], f[2], pct, f[5] / f[4], pct - base, f[6], f[7] / 1000
      }'
  done
done
