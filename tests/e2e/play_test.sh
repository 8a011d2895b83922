#!/usr/bin/env bash
# A whole evening in front of the game, with real key presses and clicks: the menu, a match,
# walking and bombing, a round lost and the next one, pause and resume, back to the menu, the
# setup panel with a key rebound, and the new key at work after a restart.
. "$(dirname "$0")/lib.sh"
GAME=$(game_copy "$1")
INI="$(dirname "$GAME")/data/klava.ini"
NAME="Zemblox v.1.2"

start_xvfb
start_game "$GAME"
wait_for 20 window_by_name "$NAME" || fail "no game window"
WIN=$(window_by_name "$NAME")

note "menu, frame on the first line"
wait_for 10 pixel_is "$WIN" 155 120 "$FRAME_RED" || fail "no menu frame on line 1"
key "$WIN" Down
wait_for 5 pixel_is "$WIN" 155 150 "$FRAME_RED" || fail "Down did not move the frame to line 2"
pixel_is "$WIN" 155 120 "$FRAME_RED" && fail "line 1 still framed"
key "$WIN" Up
wait_for 5 pixel_is "$WIN" 155 120 "$FRAME_RED" || fail "Up did not bring the frame back"

note "a match starts"
key "$WIN" Return
wait_for 5 pixel_is "$WIN" 120 2 "$STRIP_BLUE" || fail "no battle header"
shot "$WIN" "$E2E_TMP/start.png"

note "both players walk"
hold "$WIN" g 0.4
hold "$WIN" Left 0.4
shot "$WIN" "$E2E_TMP/walked.png"
same_area "$E2E_TMP/start.png" "$E2E_TMP/walked.png" 17x22+15+39 && fail "player 1 did not move"
same_area "$E2E_TMP/start.png" "$E2E_TMP/walked.png" 17x22+271+295 && fail "player 2 did not move"

note "player 1 drops a bomb and stays on it: the round goes to player 2"
hold "$WIN" q 0.15  # a tap shorter than a tick may fall between two ticks on a busy machine
wait_for 20 pixel_is "$WIN" 2 160 "255,0,0" || fail "no round banner"
shot "$WIN" "$E2E_TMP/banner.png"
cp "$E2E_TMP/banner.png" /tmp/zemblox-e2e-banner.png 2>/dev/null || true

note "the next round, with player 2's first cup in the header"
key "$WIN" Return
wait_for 5 pixel_isnt "$WIN" 2 160 "255,0,0" || fail "banner still shown"
pixel_is "$WIN" 270 15 "$STRIP_BLUE" && fail "no cup for player 2"

note "pause, the clock stands still, resume"
key "$WIN" Escape
wait_for 5 pixel_is "$WIN" 2 166 "$STRIP_BLUE" || fail "no pause strip"
shot "$WIN" "$E2E_TMP/pause1.png"; sleep 1.5; shot "$WIN" "$E2E_TMP/pause2.png"
same_area "$E2E_TMP/pause1.png" "$E2E_TMP/pause2.png" 60x20+140+4 || fail "the clock ran during the pause"
cp "$E2E_TMP/pause2.png" /tmp/zemblox-e2e-pause.png 2>/dev/null || true
key "$WIN" Return
wait_for 5 pixel_isnt "$WIN" 2 166 "$STRIP_BLUE" || fail "pause strip stayed"

note "F10 from the pause leads to the menu"
key "$WIN" Escape
wait_for 5 pixel_is "$WIN" 2 166 "$STRIP_BLUE" || fail "no pause strip"
key "$WIN" F10
wait_for 5 pixel_is "$WIN" 2 2 "$MENU_GROUND" || fail "no menu after F10"
pixel_is "$WIN" 155 120 "$FRAME_RED" || fail "menu after F10 not on line 1"

note "the setup panel: player 1's down key becomes J"
key "$WIN" Down Return
wait_for 5 pixel_isnt "$WIN" 2 200 "$MENU_GROUND" || fail "no setup panel"
shot "$WIN" "$E2E_TMP/panel.png"; cp "$E2E_TMP/panel.png" /tmp/zemblox-e2e-panel.png 2>/dev/null || true
click "$WIN" 64 206
wait_for 10 window_by_name "Выбор клавиши" || fail "no key capture dialog"
DLG=$(window_by_name "Выбор клавиши")
key "$DLG" j
wait_for 5 no_window "Выбор клавиши" || fail "dialog stayed open"
click "$WIN" 236 311
wait_for 5 grep -q '^b1downb=74' "$INI" || fail "the new key was not saved"
grep -q '^b1down=J' "$INI" || fail "the new key's name was not saved"
cat "$INI"
wait_for 5 pixel_is "$WIN" 2 200 "$MENU_GROUND" || fail "the panel did not close"

note "a new start of the game plays with the saved key"
kill "$GAME_PID"; wait "$GAME_PID" 2>/dev/null || true
start_game "$GAME"
wait_for 20 window_by_name "$NAME" || fail "no game window after restart"
WIN=$(window_by_name "$NAME")
wait_for 10 pixel_is "$WIN" 155 120 "$FRAME_RED" || fail "no menu after restart"
key "$WIN" Return
wait_for 5 pixel_is "$WIN" 120 2 "$STRIP_BLUE" || fail "no battle after restart"
shot "$WIN" "$E2E_TMP/start2.png"
hold "$WIN" g 0.4
shot "$WIN" "$E2E_TMP/old.png"
same_area "$E2E_TMP/start2.png" "$E2E_TMP/old.png" 17x22+15+39 || fail "the old key G still moves player 1"
hold "$WIN" j 0.4
shot "$WIN" "$E2E_TMP/new.png"
same_area "$E2E_TMP/start2.png" "$E2E_TMP/new.png" 17x22+15+39 && fail "the new key J does not move player 1"
echo PASS
