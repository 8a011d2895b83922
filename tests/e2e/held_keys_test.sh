#!/usr/bin/env bash
# Held keys with the X server's own auto-repeat: a held Enter opens the setup panel and no more,
# and a key let go while the panel has the keyboard leaves nobody walking in the next match.
. "$(dirname "$0")/lib.sh"
GAME=$(game_copy "$1")
INI="$(dirname "$GAME")/data/klava.ini"
NAME="Zemblox v.1.2"

start_xvfb -ardelay 250 -arinterval 30  # a held key repeats as on a player's keyboard
start_game "$GAME"
wait_for 20 window_by_name "$NAME" || fail "no game window"
WIN=$(window_by_name "$NAME")
wait_for 10 pixel_is "$WIN" 155 120 "$FRAME_RED" || fail "no menu frame on line 1"

note "Enter held for a second on the second line: the panel opens and stays"
key "$WIN" Down
wait_for 5 pixel_is "$WIN" 155 150 "$FRAME_RED" || fail "Down did not move the frame to line 2"
hold "$WIN" Return 1.2
wait_for 5 pixel_isnt "$WIN" 2 200 "$MENU_GROUND" || fail "no setup panel"
sleep 0.3
pixel_isnt "$WIN" 2 200 "$MENU_GROUND" || fail "the held Enter's repeats closed the panel"
[ -e "$INI" ] && fail "the held Enter's repeats pressed Готово"
note "a new Enter presses Готово"
key "$WIN" Return
wait_for 5 pixel_is "$WIN" 2 200 "$MENU_GROUND" || fail "a new Enter did not close the panel"
wait_for 5 test -e "$INI" || fail "Готово wrote no bindings"

note "G held in a match, let go on the setup panel"
key "$WIN" Up
wait_for 5 pixel_is "$WIN" 155 120 "$FRAME_RED" || fail "Up did not bring the frame back"
key "$WIN" Return
wait_for 5 pixel_is "$WIN" 120 2 "$STRIP_BLUE" || fail "no battle header"
wait_for 5 pixel_isnt "$WIN" 143 8 "$STRIP_BLUE" || fail "no clock drawn"
shot "$WIN" "$E2E_TMP/start.png"  # player 1 on its start tile, as every round begins
focus "$WIN"; xdotool keydown g
key "$WIN" Escape
wait_for 5 pixel_is "$WIN" 2 166 "$STRIP_BLUE" || fail "no pause strip"
key "$WIN" F10
wait_for 5 pixel_is "$WIN" 2 2 "$MENU_GROUND" || fail "no menu after F10"
key "$WIN" Down Return
wait_for 5 pixel_isnt "$WIN" 2 200 "$MENU_GROUND" || fail "no setup panel"
xdotool keyup g
click "$WIN" 236 311
wait_for 5 pixel_is "$WIN" 2 200 "$MENU_GROUND" || fail "the panel did not close"
key "$WIN" Up
wait_for 5 pixel_is "$WIN" 155 120 "$FRAME_RED" || fail "Up did not bring the frame back"
key "$WIN" Return
wait_for 5 pixel_is "$WIN" 120 2 "$STRIP_BLUE" || fail "no battle header"
sleep 0.6
shot "$WIN" "$E2E_TMP/later.png"
same_area "$E2E_TMP/start.png" "$E2E_TMP/later.png" 17x22+15+39 || fail "player 1 walks with no key held"
cp "$E2E_TMP/later.png" /tmp/zemblox-e2e-held.png 2>/dev/null || true
echo PASS
