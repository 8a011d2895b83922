#!/usr/bin/env bash
# A pad SDL does not know is ignored, until a gamecontrollerdb.txt beside the key bindings maps
# it: at the next start the game takes it and plays with it.
. "$(dirname "$0")/lib.sh"
GAME=$(game_copy "$1")
DATA="$(dirname "$GAME")/data"
NAME="Zemblox v.1.2"
PIPE="$E2E_TMP/pad"
mkfifo "$PIPE"
pad() { echo "$*" >"$PIPE"; }
logged() { grep -q "$1" "$E2E_TMP/game.log"; }

start_xvfb
menu() {
  start_game "$GAME" ZEMBLOX_E2E_PAD_PIPE="$PIPE"
  wait_for 20 window_by_name "$NAME" || fail "no game window"
  WIN=$(window_by_name "$NAME")
  wait_for 10 pixel_is "$WIN" 155 120 "$FRAME_RED" || fail "no menu"
  focus "$WIN"
}

note "without a mapping the stick is no pad"
menu
pad plug-unmapped
wait_for 10 logged "virtual pad: not taken" || fail "the unmapped stick was taken, or never plugged"
GUID=$(sed -n 's/^virtual pad: guid //p' "$E2E_TMP/game.log" | head -n 1)
[ -n "$GUID" ] || fail "no GUID"
kill "$GAME_PID"; wait "$GAME_PID" 2>/dev/null || true; GAME_PID=""

note "mapped in the settings folder, it steers the menu"
echo "$GUID,Test Stick,a:b0,b:b1,start:b6,dpup:b11,dpdown:b12,dpleft:b13,dpright:b14,leftx:a0,lefty:a1,platform:Linux," \
  >"$DATA/gamecontrollerdb.txt"
menu
pad plug-unmapped
wait_for 10 logged "virtual pad: taken" || fail "the mapped stick was not taken"
pad button down 1; pad button down 0
wait_for 5 pixel_is "$WIN" 155 150 "$FRAME_RED" || fail "the mapped stick's D-pad did not move the frame"
echo PASS
