#!/usr/bin/env bash
# CPU of a network match beside a match at one keyboard, measured in the same run, with both
# players walking all the time; then the bytes each way and how deep the corrections went, as the
# two games print them when the match ends. The network match goes through the impairment relay
# on the loopback interface (by default 50 ms each way, 20 ms jitter, 5% loss).
# Usage: scripts/measure-net.sh [build dir] [seconds] [delay ms] [jitter ms] [loss]
set -euo pipefail
BUILD=$(cd "${1:-build}" && pwd)
SPAN=${2:-30}
DELAY=${3:-50}
JITTER=${4:-20}
LOSS=${5:-0.05}
. "$(dirname "$0")/../tests/e2e/lib.sh"
GAME=$(game_copy "$BUILD/zemblox")
HZ=$(getconf CLK_TCK)
OTHER=()
trap 'for p in "${OTHER[@]}"; do kill "$p" 2>/dev/null || true; done; cleanup' EXIT

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
window_of() { xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -n 1 | grep .; }

# walk WINDOW LEFTKEY RIGHTKEY ...: players walking left and right in turn, until killed.
walk() {
  while true; do
    while [ $# -ge 3 ]; do
      focus "$1"; xdotool keydown "$2"; sleep 0.3; xdotool keyup "$2"
      xdotool keydown "$3"; sleep 0.3; xdotool keyup "$3"
      shift 3
    done
    set -- "${WALK[@]}"
  done
}

# cpu PID...: percent of one core used by each process over SPAN seconds.
cpu() {
  local before=() after=() t0 t1 i
  for p in "$@"; do before+=("$(ticks "$p")"); done
  t0=$(date +%s%N); sleep "$SPAN"; t1=$(date +%s%N)
  for p in "$@"; do after+=("$(ticks "$p")"); done
  for i in "${!before[@]}"; do
    awk -v d=$((after[i] - before[i])) -v hz="$HZ" -v ns=$((t1 - t0)) 'BEGIN { printf "%.2f%% ", 100 * d / hz / (ns / 1e9) }'
  done
  echo
}

start_xvfb

note "local match, $SPAN s"
start_game "$GAME"
wait_for 20 window_by_name "Zemblox v.1.2" || fail "no game window"
WIN=$(window_by_name "Zemblox v.1.2")
wait_for 10 pixel_is "$WIN" 155 120 "$FRAME_RED" || fail "no menu"
key "$WIN" Return
wait_for 5 pixel_is "$WIN" 120 2 "$STRIP_BLUE" || fail "no battle"
WALK=("$WIN" f h "$WIN" Left Right)
walk "${WALK[@]}" & WALKER=$!
echo "local match CPU: $(cpu "$GAME_PID")"
kill "$WALKER"; wait "$WALKER" 2>/dev/null || true
kill "$GAME_PID"; wait "$GAME_PID" 2>/dev/null || true; GAME_PID=""

note "network match through the relay (${DELAY} ms each way, ${JITTER} ms jitter, loss $LOSS), $SPAN s"
PORT=$(python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
env SDL_AUDIODRIVER=dummy "$GAME" --host "$PORT" >"$E2E_TMP/host.log" 2>&1 & HOST=$!; OTHER+=("$HOST")
"$BUILD/zemblox_netrelay" --listen 127.0.0.1:0 --target "127.0.0.1:$PORT" --delay "$DELAY" --jitter "$JITTER" \
  --loss "$LOSS" --seed 3 --seconds $((SPAN + 60)) >"$E2E_TMP/relay.log" 2>&1 & OTHER+=("$!")
wait_for 10 grep -q "listening on" "$E2E_TMP/relay.log" || fail "no relay"
RPORT=$(sed -n 's/.*listening on .*:\([0-9]*\)$/\1/p' "$E2E_TMP/relay.log")
# The joiner starts once the host listens: a relay that forwards into a closed port loses track.
wait_for 20 grep -q "hosting a network match" "$E2E_TMP/host.log" || fail "the host does not listen"
env SDL_AUDIODRIVER=dummy "$GAME" --join "127.0.0.1:$RPORT" >"$E2E_TMP/join.log" 2>&1 & JOIN=$!; OTHER+=("$JOIN")
wait_for 20 grep -q "network round 1" "$E2E_TMP/join.log" || { cat "$E2E_TMP"/*.log; fail "no network match"; }
HW=$(window_of "$HOST"); JW=$(window_of "$JOIN")
xdotool windowmove "$HW" 0 0; xdotool windowmove "$JW" 400 0
WALK=("$HW" f h "$JW" Left Right)
walk "${WALK[@]}" & WALKER=$!
echo "network match CPU (host, joiner): $(cpu "$HOST" "$JOIN")"
kill "$WALKER"; wait "$WALKER" 2>/dev/null || true
key "$HW" Escape
sleep 0.5
key "$HW" F10
wait_for 10 grep -q "network match:" "$E2E_TMP/join.log" || fail "the joiner did not report"
wait_for 10 grep -q "network match:" "$E2E_TMP/host.log" || fail "the host did not report"
for side in host join; do
  line=$(grep "network match:" "$E2E_TMP/$side.log")
  echo "$side: ${line#zemblox: }"
  echo "$line" | awk -v side="$side" '{
    for (i = 1; i <= NF; ++i) { if ($(i+1) == "s,") s = $i; if ($i == "sent") out = $(i+1); if ($i == "received") inb = $(i+1) }
    printf "%s: %.0f bytes/s out, %.0f bytes/s in\n", side, out / s, inb / s }'
done
