#!/usr/bin/env bash
# Start-up as the player sees it when the update server keeps the game waiting: a white window
# while the check runs, then the menu with the frame on its first line.
. "$(dirname "$0")/lib.sh"
GAME=$(game_copy "$1")
PORT=$2

start_xvfb
python3 "$(dirname "$0")/update_server.py" "$PORT" silent 30 >"$E2E_TMP/server.log" 2>&1 &
SERVER_PID=$!
trap 'kill $SERVER_PID 2>/dev/null; cleanup' EXIT
wait_for 10 grep -q listening "$E2E_TMP/server.log" || fail "the test server did not start"

T0=$(date +%s%N)
start_game "$GAME"
wait_for 20 window_by_name "Zemblox v.1.2" || fail "no game window"
WIN=$(window_by_name "Zemblox v.1.2")
wait_for 5 pixel_is "$WIN" 155 120 "255,255,255" || fail "the window is not white while the check runs"
pixel_is "$WIN" 2 2 "255,255,255" || fail "the window is not white in its corner"
note "white while the update check waits"
wait_for 20 pixel_is "$WIN" 155 120 "$FRAME_RED" || fail "no menu after the check gave up"
T1=$(date +%s%N)
note "menu after $(( (T1 - T0) / 1000000 )) ms with a server that never answers"
pixel_is "$WIN" 2 2 "$MENU_GROUND" || fail "menu ground missing"
key "$WIN" Down
wait_for 5 pixel_is "$WIN" 155 150 "$FRAME_RED" || fail "the menu does not answer keys"
echo PASS
