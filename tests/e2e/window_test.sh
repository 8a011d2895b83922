#!/usr/bin/env bash
# The game as the desktop meets it: its window, caption, class, size and first picture.
. "$(dirname "$0")/lib.sh"
GAME=$1

start_xvfb
start_game "$GAME"
wait_for 20 window_by_name "Zemblox v.1.2" || fail "no window named 'Zemblox v.1.2'"
WIN=$(window_by_name "Zemblox v.1.2")

info=$(xwininfo -id "$WIN")
echo "$info" | grep -E 'Width|Height'
echo "$info" | grep -q 'Width: 304' || fail "client width is not 304"
echo "$info" | grep -q 'Height: 364' || fail "client height is not 364"

props=$(xprop -id "$WIN" WM_CLASS WM_NAME _NET_WM_NAME WM_NORMAL_HINTS _MOTIF_WM_HINTS)
echo "$props"
echo "$props" | grep -q 'WM_CLASS(STRING) = "zemblox", "Zemblox v.1.2."' || fail "WM_CLASS does not carry the application title"
echo "$props" | grep -q '_NET_WM_NAME(UTF8_STRING) = "Zemblox v.1.2"$' || fail "caption is not exactly 'Zemblox v.1.2'"
# A fixed size: the minimum and the maximum size hints are both 304 by 364.
echo "$props" | grep -q 'program specified minimum size: 304 by 364' || fail "no fixed minimum size"
echo "$props" | grep -q 'program specified maximum size: 304 by 364' || fail "no fixed maximum size"
# Motif hints: the window manager may offer moving, but no minimise (8), maximise (16) or close (32).
funcs=$(echo "$props" | sed -n 's/^_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = \(0x[0-9a-f]*\), \(0x[0-9a-f]*\),.*/\1 \2/p')
[ -n "$funcs" ] || fail "no Motif hints"
set -- $funcs
[ $(( $1 & 1 )) -eq 1 ] || fail "Motif hints carry no function list"
[ $(( $2 & 0x39 )) -eq 0 ] || fail "Motif hints allow minimise, maximise or close: $2"

# The picture is white until the menu is drawn, then the menu's dark blue ground shows.
note "the first picture"
shot "$WIN" "$E2E_TMP/first.png"
note "corner pixel: $(pixel "$E2E_TMP/first.png" 2 2)"
kill -0 "$GAME_PID" || fail "the game died"

note "the third menu line ends the game"
wait_for 10 pixel_is "$WIN" 155 120 "$FRAME_RED" || fail "no menu"
key "$WIN" Down Down
wait_for 5 pixel_is "$WIN" 155 180 "$FRAME_RED" || fail "frame not on line 3"
key "$WIN" Return
deadline=$(( $(date +%s) + 10 ))
while kill -0 "$GAME_PID" 2>/dev/null; do
  [ "$(date +%s)" -lt "$deadline" ] || fail "the game is still running after ВЫХОД"
  sleep 0.05
done
status=0; wait "$GAME_PID" || status=$?
GAME_PID=""
[ "$status" -eq 0 ] || fail "the game ended with status $status"
echo PASS
