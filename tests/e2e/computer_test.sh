#!/usr/bin/env bash
# One person against the computer, with real key presses and clicks: the computer chosen on the
# setup panel (player 2, strong) and remembered, a match from the menu in which the computer's
# figure walks by itself while player 1's keys still steer player 1, a round to its end, and its
# recording checked. Then --computer on the command line: for that run only.
. "$(dirname "$0")/lib.sh"
GAME=$(game_copy "$1")
SETTINGS="$(dirname "$GAME")/data/zemblox.ini"
REPLAYS="$(dirname "$GAME")/data/replays"
NAME="Zemblox v.1.2"
BANNER_RED="255,0,0"
P1_START="17x22+15+39"
P2_START="17x22+271+295"
# The computer's line over the panel: its two buttons.
PLAYER_BUTTON="80 103"
LEVEL_BUTTON="230 103"
BAR="304x21+0+93"
# The arena, where only what the computer does (walking, bombs, flames) changes anything while
# the person keeps still.
ARENA="304x304+0+30"

# arena_changed FROM: the arena on screen now differs from the one in FROM.
arena_changed() {
  shot "$WIN" "$E2E_TMP/now.png" && ! same_area "$1" "$E2E_TMP/now.png" "$ARENA"
}

# computer_walks FIRST LATER COMPUTER AREA PERSON: from the round's first picture (saved as FIRST)
# the computer's player keeps the arena changing while nobody touches a key, and the person's
# corner AREA stays as it was (LATER: the picture a second on). The computer may have left its
# corner before the first picture: what counts is that the arena goes on changing.
computer_walks() {
  shot "$WIN" "$E2E_TMP/$1.png"
  wait_for 5 arena_changed "$E2E_TMP/$1.png" || fail "the computer's player $3 does nothing"
  sleep 1
  shot "$WIN" "$E2E_TMP/$2.png"
  same_area "$E2E_TMP/$1.png" "$E2E_TMP/$2.png" "$4" || fail "player $5 moved with no key pressed"
}

start_xvfb
start_game "$GAME"
wait_for 20 window_by_name "$NAME" || fail "no game window"
WIN=$(window_by_name "$NAME")
wait_for 10 pixel_is "$WIN" 155 120 "$FRAME_RED" || fail "no menu"
shot "$WIN" "$E2E_TMP/menu.png"

note "the setup panel shows the computer's line over it, on ground the menu left bare"
key "$WIN" Down Return
wait_for 5 pixel_isnt "$WIN" 2 200 "$MENU_GROUND" || fail "no setup panel"
shot "$WIN" "$E2E_TMP/panel.png"
same_area "$E2E_TMP/menu.png" "$E2E_TMP/panel.png" "$BAR" && fail "no computer line over the panel"
same_area "$E2E_TMP/menu.png" "$E2E_TMP/panel.png" 304x92+0+0 || fail "the line covers the title picture"

note "computer: player 2, strong; Готово (still holding the keyboard) keeps it"
# shellcheck disable=SC2086
click "$WIN" $PLAYER_BUTTON; sleep 0.2
shot "$WIN" "$E2E_TMP/one.png"
same_area "$E2E_TMP/panel.png" "$E2E_TMP/one.png" "$BAR" && fail "a click did not change the computer's player"
# shellcheck disable=SC2086
click "$WIN" $PLAYER_BUTTON; sleep 0.2
# shellcheck disable=SC2086
click "$WIN" $LEVEL_BUTTON; sleep 0.2
cp "$E2E_TMP/one.png" /tmp/zemblox-e2e-computer-panel.png 2>/dev/null || true
key "$WIN" Return
wait_for 5 pixel_is "$WIN" 2 200 "$MENU_GROUND" || fail "the panel did not close"
wait_for 5 grep -qx 'computer=2' "$SETTINGS" || fail "the computer's player was not saved"
grep -qx 'computer_level=hard' "$SETTINGS" || fail "the computer's level was not saved"
shot "$WIN" "$E2E_TMP/back.png"
same_area "$E2E_TMP/menu.png" "$E2E_TMP/back.png" "$BAR" || fail "the computer's line stayed over the menu"

note "a match: the computer walks player 2, the person player 1"
key "$WIN" Up Return
wait_for 5 pixel_is "$WIN" 120 2 "$STRIP_BLUE" || fail "no battle header"
computer_walks start later 2 "$P1_START" 1
cp "$E2E_TMP/later.png" /tmp/zemblox-e2e-computer-match.png 2>/dev/null || true
hold "$WIN" g 0.4
shot "$WIN" "$E2E_TMP/walked.png"
same_area "$E2E_TMP/later.png" "$E2E_TMP/walked.png" "$P1_START" && fail "player 1's key did not move player 1"

note "player 1 drops a bomb and waits on it: the round ends"
key "$WIN" q
wait_for 25 pixel_is "$WIN" 2 160 "$BANNER_RED" || fail "no round banner"
note "the round's recording checks out"
FILE=$(find "$REPLAYS" -type f | head -n 1)
[ -n "$FILE" ] || fail "no replay recorded"
"$GAME" --replay "$FILE" --check >"$E2E_TMP/check.txt" 2>&1 || { cat "$E2E_TMP/check.txt" >&2; fail "the recording does not check out"; }
cat "$E2E_TMP/check.txt"
grep -q '^rounds 1 wins ' "$E2E_TMP/check.txt" || fail "unexpected check line"

note "--computer 1:easy: the computer walks player 1 in this run, the file keeps player 2"
kill "$GAME_PID"; wait "$GAME_PID" 2>/dev/null || true
start_game_args "$GAME" --computer 1:easy
wait_for 20 window_by_name "$NAME" || fail "no game window after restart"
WIN=$(window_by_name "$NAME")
wait_for 10 pixel_is "$WIN" 155 120 "$FRAME_RED" || fail "no menu after restart"
key "$WIN" Return
wait_for 5 pixel_is "$WIN" 120 2 "$STRIP_BLUE" || fail "no battle after restart"
computer_walks start2 later2 1 "$P2_START" 2
grep -qx 'computer=2' "$SETTINGS" || fail "the command line's choice was saved"
echo PASS
