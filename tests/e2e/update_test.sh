#!/usr/bin/env bash
# The update notice as the player meets it: a page announcing v.1.3 brings the "Confirm" box
# over the game, the menu is drawn behind it, and "No" leaves a working menu.
. "$(dirname "$0")/lib.sh"
GAME=$(game_copy "$1")
PORT=$2

start_xvfb
python3 "$(dirname "$0")/update_server.py" "$PORT" page:v.1.3 60 >"$E2E_TMP/server.log" 2>&1 &
SERVER_PID=$!
trap 'kill $SERVER_PID 2>/dev/null; cleanup' EXIT
wait_for 10 grep -q listening "$E2E_TMP/server.log" || fail "the test server did not start"

start_game "$GAME"
wait_for 20 window_by_name "Confirm" || fail "no Confirm box"
BOX=$(window_by_name "Confirm")
WIN=$(window_by_name "Zemblox v.1.2")
grep -q 'request: GET /ZembloxUpdate/index.html HTTP/1.1' "$E2E_TMP/server.log" || fail "no GET of the update page"
wait_for 10 pixel_is "$WIN" 155 120 "$FRAME_RED" || fail "the menu is not drawn behind the question"
import -window root "$E2E_TMP/screen.png"; cp "$E2E_TMP/screen.png" /tmp/zemblox-e2e-confirm.png 2>/dev/null || true
xwininfo -id "$BOX" | grep -E 'Absolute|Width|Height'

key "$BOX" Escape
wait_for 5 no_window "Confirm" || fail "Esc did not answer the question"
key "$WIN" Down
wait_for 5 pixel_is "$WIN" 155 150 "$FRAME_RED" || fail "the menu does not answer keys after No"
echo PASS
