#!/usr/bin/env bash
# Two games on one display, a network match between them through the impairment relay, played
# with real key presses on each window: each window shows the other's figure move, a pause shows
# one picture on both, F10 leaves both. Then (IPv4 run) a match set up from the game's own screens
# whose joiner is killed mid-round: the host says why and is back in the menu.
#   net_test.sh GAME RELAY 4|6
. "$(dirname "$0")/lib.sh"
GAME=$(game_copy "$1")
RELAY=$2
FAMILY=${3:-4}
if [ "$FAMILY" = 6 ]; then LOOP="[::1]"; else LOOP="127.0.0.1"; fi
JOIN_PID=""
RELAY_PID=""
stop_ours() {
  for p in $JOIN_PID $RELAY_PID; do kill "$p" 2>/dev/null && wait "$p" 2>/dev/null || true; done
  cleanup
}
trap stop_ours EXIT

free_udp_port() {
  python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
window_of() { xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -n 1 | grep .; }
in_log() { grep -q "$2" "$1"; }
alive_or_fail() { kill -0 "$1" 2>/dev/null || { cat "$E2E_TMP"/*.log >&2; fail "$2 exited"; }; }
# arenas_same A B: the arenas of both windows, pixel for pixel, right now.
arenas_same() {
  shot "$1" "$E2E_TMP/ha.png" && shot "$2" "$E2E_TMP/ja.png" &&
    same_area "$E2E_TMP/ha.png" "$E2E_TMP/ja.png" 304x304+0+30
}
moved() { shot "$1" "$E2E_TMP/now.png" && ! same_area "$2" "$E2E_TMP/now.png" "$3"; }
P1_AREA=17x22+15+39
P2_AREA=17x22+271+295

start_xvfb
PORT=$(free_udp_port)
HOST_LOG="$E2E_TMP/game.log"
env SDL_AUDIODRIVER=dummy "$GAME" --host "$PORT" >"$HOST_LOG" 2>&1 &
GAME_PID=$!
HOST_PID=$GAME_PID

"$RELAY" --listen "$LOOP:0" --target "$LOOP:$PORT" --delay 25 --jitter 10 --loss 0.05 --reorder 0.05 \
  --seed 7 --seconds 170 >"$E2E_TMP/relay.log" 2>&1 &
RELAY_PID=$!
wait_for 10 in_log "$E2E_TMP/relay.log" "listening on" || fail "the relay did not start"
RELAY_PORT=$(sed -n 's/.*listening on .*:\([0-9]*\)$/\1/p' "$E2E_TMP/relay.log" | head -n 1)
note "host on port $PORT, relay on $LOOP:$RELAY_PORT"

wait_for 20 in_log "$HOST_LOG" "hosting a network match on UDP port $PORT" || fail "the host does not listen"
env SDL_AUDIODRIVER=dummy "$GAME" --join "$LOOP:$RELAY_PORT" >"$E2E_TMP/join.log" 2>&1 &
JOIN_PID=$!

wait_for 20 in_log "$HOST_LOG" "network round 1, you are player 1" || { cat "$E2E_TMP"/*.log; fail "host: no round"; }
wait_for 20 in_log "$E2E_TMP/join.log" "network round 1, you are player 2" || { cat "$E2E_TMP"/*.log; fail "joiner: no round"; }
HW=$(wait_for 10 window_of "$HOST_PID" && window_of "$HOST_PID")
JW=$(wait_for 10 window_of "$JOIN_PID" && window_of "$JOIN_PID")
# Side by side, so that neither hides the other on screen or in a screenshot.
xdotool windowmove --sync "$HW" 0 0 2>/dev/null || xdotool windowmove "$HW" 0 0
xdotool windowmove --sync "$JW" 400 0 2>/dev/null || xdotool windowmove "$JW" 400 0
wait_for 10 pixel_is "$HW" 120 2 "$STRIP_BLUE" || fail "host: no battle header"
wait_for 10 pixel_is "$JW" 120 2 "$STRIP_BLUE" || fail "joiner: no battle header"
wait_for 10 arenas_same "$HW" "$JW" || fail "the two arenas differ at the start"
shot "$HW" "$E2E_TMP/host0.png"; shot "$JW" "$E2E_TMP/join0.png"

note "the joiner walks: the host's window shows player 2 move"
hold "$JW" Left 0.5
wait_for 5 moved "$HW" "$E2E_TMP/host0.png" "$P2_AREA" || fail "host window: player 2 did not move"
note "the host walks: the joiner's window shows player 1 move"
hold "$HW" g 0.5
wait_for 5 moved "$JW" "$E2E_TMP/join0.png" "$P1_AREA" || fail "joiner window: player 1 did not move"

note "the joiner pauses: both paused, one picture on both"
key "$JW" Escape
wait_for 5 pixel_is "$JW" 2 166 "$STRIP_BLUE" || fail "joiner: no pause strip"
wait_for 5 pixel_is "$HW" 2 166 "$STRIP_BLUE" || fail "host: no pause strip"
wait_for 10 arenas_same "$HW" "$JW" || fail "the paused arenas differ"
cp "$E2E_TMP/ha.png" "/tmp/zemblox-e2e-net$FAMILY-host-pause.png" 2>/dev/null || true
cp "$E2E_TMP/ja.png" "/tmp/zemblox-e2e-net$FAMILY-join-pause.png" 2>/dev/null || true
note "Enter on the host does not resume a pause the joiner made"
key "$HW" Return
sleep 0.5
pixel_is "$HW" 2 166 "$STRIP_BLUE" || fail "the host resumed the joiner's pause"

note "F10 on the host leaves: both back in the menu"
key "$HW" F10
wait_for 5 pixel_is "$HW" 2 2 "$MENU_GROUND" || fail "host: no menu after F10"
wait_for 10 pixel_is "$JW" 2 2 "$MENU_GROUND" || fail "joiner: no menu after the host left"
wait_for 5 in_log "$E2E_TMP/join.log" "The other player has left the match" || fail "joiner: no message"
grep "network match:" "$HOST_LOG" "$E2E_TMP/join.log" || true

note "each side recorded the match; both replays play back to the same outcome"
wait_for 5 in_log "$HOST_LOG" "match recorded in" || { cat "$HOST_LOG"; fail "host: no replay"; }
wait_for 5 in_log "$E2E_TMP/join.log" "match recorded in" || { cat "$E2E_TMP/join.log"; fail "joiner: no replay"; }
HOST_REPLAY=$(sed -n 's/^zemblox: match recorded in //p' "$HOST_LOG" | tail -n 1)
JOIN_REPLAY=$(sed -n 's/^zemblox: match recorded in //p' "$E2E_TMP/join.log" | tail -n 1)
[ "$HOST_REPLAY" != "$JOIN_REPLAY" ] || fail "both sides wrote one file"
HOST_CHECK=$("$GAME" --replay "$HOST_REPLAY" --check) || fail "host replay does not check: $HOST_CHECK"
JOIN_CHECK=$("$GAME" --replay "$JOIN_REPLAY" --check) || fail "joiner replay does not check: $JOIN_CHECK"
note "host: $HOST_CHECK; joiner: $JOIN_CHECK"
# The round left by F10 was cut where each side had it final, so only rounds and wins must agree.
[ "${HOST_CHECK% ticks*}" = "${JOIN_CHECK% ticks*}" ] || fail "the replays differ: $HOST_CHECK / $JOIN_CHECK"
alive_or_fail "$HOST_PID" "the host"
alive_or_fail "$JOIN_PID" "the joiner"

[ "$FAMILY" = 6 ] && exit 0

note "from the game's own screens: N, HOST GAME on the default port"
pixel_is "$HW" 155 120 "$FRAME_RED" || fail "host: menu not on line 1"
shot "$HW" "$E2E_TMP/menu.png"
cp "$E2E_TMP/menu.png" /tmp/zemblox-e2e-net-menu.png 2>/dev/null || true
key "$HW" n
wait_for 5 moved "$HW" "$E2E_TMP/menu.png" 304x90+0+100 || fail "host: N did not open the network screen"
key "$HW" Return
note "JOIN GAME, typing the address"
shot "$HW" /tmp/zemblox-e2e-net-hosting.png 2>/dev/null || true
key "$JW" n Down Return
xdotool type --delay 60 "127.0.0.1"
shot "$JW" /tmp/zemblox-e2e-net-address.png 2>/dev/null || true
key "$JW" Return
twice() { [ "$(grep -c "$2" "$1")" -ge 2 ]; }
wait_for 20 twice "$HOST_LOG" "network round 1, you are player 1" || { cat "$HOST_LOG"; fail "host: no round from the screens"; }
wait_for 20 twice "$E2E_TMP/join.log" "network round 1, you are player 2" ||
  { cat "$E2E_TMP/join.log"; fail "joiner: no round from the screens"; }

note "the joiner dies mid-round: the host says so and shows the menu"
kill -9 "$JOIN_PID"; wait "$JOIN_PID" 2>/dev/null || true; JOIN_PID=""
wait_for 12 in_log "$HOST_LOG" "silent for 5 seconds" || { cat "$HOST_LOG"; fail "host: no message about the silent peer"; }
wait_for 5 pixel_is "$HW" 2 2 "$MENU_GROUND" || fail "host: no menu after the peer died"
shot "$HW" "/tmp/zemblox-e2e-net-silent.png" 2>/dev/null || true
alive_or_fail "$HOST_PID" "the host"
note "done"
