#!/usr/bin/env bash
# What the pads cost the real game left idle in its menu: the game with no pad, the game with one
# (virtual) pad plugged in that wakes the game when it changes, as a pad's event device does
# (pad), the same pad without that, looked at on the timer (polledpad), and, as the baseline of
# the same run, a build of the game without pads given as the second argument. Each mode runs its own game under one private Xvfb, waits
# for the menu and a quiet moment, then counts the CPU time of all the game's threads (the
# scheduler's nanoseconds) over the span. Modes are interleaved in every round; medians printed.
# Usage: scripts/measure-idle-pads.sh BUILD_DIR [BASELINE_BINARY] [rounds] [seconds]
set -euo pipefail
BUILD=${1:-build}
BASELINE=${2:-}
ROUNDS=${3:-3}
SPAN=${4:-30}
PADGAME=$BUILD/tests/e2e/zemblox_e2e_pad
[ -x "$PADGAME" ] || { echo "no $PADGAME: build first" >&2; exit 1; }
. "$(dirname "$0")/../tests/e2e/lib.sh"
export SDL_AUDIODRIVER=dummy

# All threads of a process, in nanoseconds on a CPU.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {print s}'; }

# run MODE BINARY [env...]: one idle game measured; prints "MODE percent-of-a-core".
run() {
  local mode=$1 bin=$2; shift 2
  local copy="$E2E_TMP/game-$mode"
  mkdir -p "$copy/data"; cp "$bin" "$copy/zemblox"
  start_game "$copy/zemblox" "$@"
  wait_for 20 window_by_name "Zemblox v.1.2" || fail "no game window ($mode)"
  local win; win=$(window_by_name "Zemblox v.1.2")
  wait_for 10 pixel_is "$win" 155 120 "$FRAME_RED" || fail "no menu ($mode)"
  focus "$win"
  if [ "$mode" != nopad ] && [ "$mode" != baseline ]; then
    echo plug >"$PIPE"
    wait_for 5 grep -q "virtual pad: taken" "$E2E_TMP/game.log" || fail "the game did not take the pad"
  fi
  sleep 2  # start-up work (sounds, the update check) out of the way
  local c0 t0 c1 t1
  c0=$(cpu_ns "$GAME_PID"); t0=$(date +%s%N)
  sleep "$SPAN"
  c1=$(cpu_ns "$GAME_PID"); t1=$(date +%s%N)
  kill "$GAME_PID"; wait "$GAME_PID" 2>/dev/null || true; GAME_PID=""
  awk -v m="$mode" -v c=$((c1 - c0)) -v t=$((t1 - t0)) 'BEGIN { printf "%s %.4f\n", m, 100 * c / t }'
}

PIPE="$E2E_TMP/pad"
mkfifo "$PIPE"
start_xvfb
OUT="$E2E_TMP/results"
for ((r = 1; r <= ROUNDS; r++)); do
  [ -n "$BASELINE" ] && run baseline "$BASELINE" >>"$OUT"
  run nopad "$PADGAME" >>"$OUT"
  run pad "$PADGAME" ZEMBLOX_E2E_PAD_PIPE="$PIPE" >>"$OUT"
  run polledpad "$PADGAME" ZEMBLOX_E2E_PAD_PIPE="$PIPE" ZEMBLOX_E2E_PAD_NO_WAKE=1 >>"$OUT"
done
echo "$(nproc) cores, $ROUNDS rounds of $SPAN s, $(date -u '+%Y-%m-%d %H:%M UTC'); load: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-9s %14s %s\n' mode "core % median" "(every round)"
for mode in baseline nopad pad polledpad; do
  grep -q "^$mode " "$OUT" || continue
  all=$(awk -v m="$mode" '$1 == m {print $2}' "$OUT" | sort -g | tr '\n' ' ')
  median=$(awk -v m="$mode" '$1 == m {print $2}' "$OUT" | sort -g | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}')
  printf '%-9s %14s (%s)\n' "$mode" "$median" "${all% }"
done
