#!/usr/bin/env bash
# CPU cost of a running battle, the game and the X server together, over a fixed span,
# beside a plain Qt window that repaints the same size every 30 ms, measured in the same run.
# Usage: scripts/measure-cpu.sh [build dir] [seconds]
set -euo pipefail
BUILD=${1:-build}
SPAN=${2:-20}
GAME=$BUILD/zemblox
BASE=$BUILD/zemblox_repaint_baseline
. "$(dirname "$0")/../tests/e2e/lib.sh"
HZ=$(getconf CLK_TCK)

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# measure PID: prints the percentage of one core used by PID and the X server over SPAN seconds.
measure() {
  local p=$1 g0 x0 g1 x1 t0 t1
  g0=$(ticks "$p"); x0=$(ticks "$XVFB_PID"); t0=$(date +%s%N)
  sleep "$SPAN"
  g1=$(ticks "$p"); x1=$(ticks "$XVFB_PID"); t1=$(date +%s%N)
  awk -v g=$((g1 - g0)) -v x=$((x1 - x0)) -v hz="$HZ" -v ns=$((t1 - t0)) \
    'BEGIN { s = ns / 1e9; printf "%.2f%% (process %.2f%%, X server %.2f%%)\n", 100*(g+x)/hz/s, 100*g/hz/s, 100*x/hz/s }'
}

start_xvfb
start_game "$GAME"
wait_for 20 window_by_name "Zemblox v.1.2" || fail "no game window"
WIN=$(window_by_name "Zemblox v.1.2")
sleep 1
key "$WIN" Return   # first menu line: a match starts
sleep 1
echo "battle running, $SPAN s: $(measure "$GAME_PID")"
kill "$GAME_PID"; wait "$GAME_PID" 2>/dev/null || true; GAME_PID=""

"$BASE" >/dev/null 2>&1 &
GAME_PID=$!
wait_for 20 window_by_name "repaint baseline" || fail "no baseline window"
sleep 1
echo "baseline repaint, $SPAN s: $(measure "$GAME_PID")"
