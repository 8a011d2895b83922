#!/usr/bin/env bash
# A page anyone on the plain-HTTP path could send: 700 KB of version text made of combining
# accents and one enormous word. The question must come up at once, wholly on the screen,
# and Esc must leave a working menu.
. "$(dirname "$0")/lib.sh"
GAME=$(game_copy "$1")
PORT=$2

start_xvfb
python3 "$(dirname "$0")/update_server.py" "$PORT" hostile 60 >"$E2E_TMP/server.log" 2>&1 &
SERVER_PID=$!
trap 'kill $SERVER_PID 2>/dev/null; cleanup' EXIT
wait_for 10 grep -q listening "$E2E_TMP/server.log" || fail "the test server did not start"

start_game "$GAME"
# Far longer than the question needs; the unguarded layout of this page took minutes.
wait_for 20 window_by_name "Confirm" || fail "no Confirm box within 20 s of the start"
shown=$(date +%s.%N)
served=$(sed -n 's/^served .* at //p' "$E2E_TMP/server.log" | head -n 1)
[ -n "$served" ] && note "question up $(python3 -c "print(round($shown - $served, 3))") s after the page was sent"
BOX=$(window_by_name "Confirm")
WIN=$(window_by_name "Zemblox v.1.2")

geometry=$(xwininfo -id "$BOX")
x=$(echo "$geometry" | sed -n 's/.*Absolute upper-left X: *//p')
y=$(echo "$geometry" | sed -n 's/.*Absolute upper-left Y: *//p')
w=$(echo "$geometry" | sed -n 's/.*Width: *//p')
h=$(echo "$geometry" | sed -n 's/.*Height: *//p')
note "Confirm at $x,$y size ${w}x$h"
[ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le 1024 ] && [ $((y + h)) -le 768 ] ||
  fail "the question is not wholly on the 1024x768 screen"
[ "$w" -le 800 ] || fail "the question is ${w} px wide: the version was not cut short"
shot root "$E2E_TMP/screen.png"; cp "$E2E_TMP/screen.png" /tmp/zemblox-e2e-hostile.png 2>/dev/null || true

key "$BOX" Escape
wait_for 5 no_window "Confirm" || fail "Esc did not answer the question"
wait_for 10 pixel_is "$WIN" 155 120 "$FRAME_RED" || fail "no menu after No"
key "$WIN" Down
wait_for 5 pixel_is "$WIN" 155 150 "$FRAME_RED" || fail "the menu does not answer keys after No"
echo PASS
