#!/usr/bin/env bash
# CPU cost of a battle at zoom 3 beside the same battle at zoom 1, the game and the X server
# together, measured in turns in one run; both players walk to and fro the whole time.
# Usage: scripts/measure-zoom-cpu.sh [build dir] [seconds per measurement] [rounds]
set -euo pipefail
BUILD=${1:-build}
SPAN=${2:-15}
ROUNDS=${3:-3}
export XVFB_SCREEN=1280x1200x24
. "$(dirname "$0")/../tests/e2e/lib.sh"
GAME=$(game_copy "$BUILD/zemblox")
HZ=$(getconf CLK_TCK)
WALKER=""

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# Both players step left and right, turn about, for as long as the measurement lasts.
walk() {
  local end=$(( $(date +%s) + SPAN + 3 ))
  while [ "$(date +%s)" -lt "$end" ]; do
    xdotool keydown h keydown Right; sleep 0.4; xdotool keyup h keyup Right
    xdotool keydown f keydown Left; sleep 0.4; xdotool keyup f keyup Left
  done
}

# battle ZOOM: prints the percentage of one core used by the game and the X server.
battle() {
  start_game_args "$GAME" --zoom "$1" >/dev/null
  wait_for 20 window_by_name "Zemblox v.1.2" || fail "no game window"
  local win k=$1
  win=$(window_by_name "Zemblox v.1.2")
  wait_for 10 pixel_is "$win" $((155 * k)) $((120 * k)) "$FRAME_RED" || fail "no menu"
  key "$win" Return
  wait_for 5 pixel_is "$win" 2 2 "$STRIP_BLUE" || fail "no battle"
  walk & WALKER=$!
  sleep 1
  local g0 x0 g1 x1 t0 t1
  g0=$(ticks "$GAME_PID"); x0=$(ticks "$XVFB_PID"); t0=$(date +%s%N)
  sleep "$SPAN"
  g1=$(ticks "$GAME_PID"); x1=$(ticks "$XVFB_PID"); t1=$(date +%s%N)
  kill "$WALKER" 2>/dev/null || true; wait "$WALKER" 2>/dev/null || true; WALKER=""
  xdotool keyup h keyup f keyup Left keyup Right
  kill "$GAME_PID"; wait "$GAME_PID" 2>/dev/null || true; GAME_PID=""
  awk -v g=$((g1 - g0)) -v x=$((x1 - x0)) -v hz="$HZ" -v ns=$((t1 - t0)) \
    'BEGIN { s = ns / 1e9; printf "%.2f %.2f %.2f\n", 100*(g+x)/hz/s, 100*g/hz/s, 100*x/hz/s }'
}

start_xvfb >/dev/null
one=() three=()
for ((r = 1; r <= ROUNDS; r++)); do
  read -r a ag ax < <(battle 1); one+=("$a")
  read -r b bg bx < <(battle 3); three+=("$b")
  printf 'round %d: zoom 1 %.2f%% (game %.2f%%, X %.2f%%)   zoom 3 %.2f%% (game %.2f%%, X %.2f%%)\n' \
    "$r" "$a" "$ag" "$ax" "$b" "$bg" "$bx"
done
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
m1=$(median "${one[@]}"); m3=$(median "${three[@]}")
awk -v a="$m1" -v b="$m3" -v n="$ROUNDS" -v s="$SPAN" \
  'BEGIN { printf "median of %d x %d s: zoom 1 %.2f%%, zoom 3 %.2f%% of a core: zoom 3 costs %.2fx zoom 1\n", n, s, a, b, b/a }'
