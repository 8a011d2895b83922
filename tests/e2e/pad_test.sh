#!/usr/bin/env bash
# A round played with a pad and the keyboard together: the pad is plugged in while the menu
# shows, moves the frame and starts the match, player 1 walks on the pad while player 2 walks on
# the keys, the pad pauses and resumes, is pulled out mid-walk (the figure stops) and plugged in
# again (it steers player 1 once more), drops the bomb that ends the round with a buzz on the
# pad, and starts the next round.
. "$(dirname "$0")/lib.sh"
GAME=$(game_copy "$1")
NAME="Zemblox v.1.2"
PIPE="$E2E_TMP/pad"
mkfifo "$PIPE"

# pad COMMAND...: one line to the game's virtual pad.
pad() { echo "$*" >"$PIPE"; }
logged() { grep -q "$1" "$E2E_TMP/game.log"; }
logged_twice() { [ "$(grep -c "$1" "$E2E_TMP/game.log")" -ge 2 ]; }

start_xvfb
start_game "$GAME" ZEMBLOX_E2E_PAD_PIPE="$PIPE"
wait_for 20 window_by_name "$NAME" || fail "no game window"
WIN=$(window_by_name "$NAME")
wait_for 10 pixel_is "$WIN" 155 120 "$FRAME_RED" || fail "no menu frame on line 1"
focus "$WIN"

note "the pad is plugged in at the menu and moves the frame"
pad plug
wait_for 5 logged "virtual pad: taken" || fail "the game did not take the pad"
pad button down 1; pad button down 0
wait_for 5 pixel_is "$WIN" 155 150 "$FRAME_RED" || fail "the pad's D-pad did not move the frame to line 2"
pad button up 1; pad button up 0
wait_for 5 pixel_is "$WIN" 155 120 "$FRAME_RED" || fail "the pad's D-pad did not bring the frame back"

note "A starts the match"
pad button a 1; pad button a 0
wait_for 5 pixel_is "$WIN" 120 2 "$STRIP_BLUE" || fail "no battle header after A"
shot "$WIN" "$E2E_TMP/start.png"

note "player 1 on the stick and player 2 on the keys, at the same time"
pad stick 30000 0
hold "$WIN" Left 0.4
pad stick 0 0
shot "$WIN" "$E2E_TMP/walked.png"
same_area "$E2E_TMP/start.png" "$E2E_TMP/walked.png" 17x22+15+39 && fail "player 1 did not move on the pad"
same_area "$E2E_TMP/start.png" "$E2E_TMP/walked.png" 17x22+271+295 && fail "player 2 did not move on the keys"

note "Start pauses and resumes"
pad button start 1; pad button start 0
wait_for 5 pixel_is "$WIN" 2 166 "$STRIP_BLUE" || fail "no pause strip after Start"
pad button start 1; pad button start 0
wait_for 5 pixel_isnt "$WIN" 2 166 "$STRIP_BLUE" || fail "Start did not resume"

# Still for half a second: the arena does not change any more.
still() {
  shot "$WIN" "$E2E_TMP/s1.png"; sleep 0.5; shot "$WIN" "$E2E_TMP/s2.png"
  same_area "$E2E_TMP/s1.png" "$E2E_TMP/s2.png" 304x304+0+30
}
walking() { ! still; }

note "pulled out mid-walk, the figure stops"
pad button left 1
wait_for 5 walking || fail "player 1 does not walk left on the D-pad"
pad unplug
wait_for 5 logged "virtual pad: unplug" || fail "the pad did not take the command"
wait_for 5 still || fail "player 1 kept walking after the pad went"

note "plugged in again it steers player 1, whose own bomb ends the round"
pad plug
wait_for 5 logged_twice "virtual pad: taken" || fail "the game did not take the pad again"
pad stick 30000 0
wait_for 5 walking || fail "the pad plugged in again does not steer"
pad stick 0 0
wait_for 5 still || fail "player 1 did not stop"
pad button a 1
sleep 0.1
pad button a 0
wait_for 20 pixel_is "$WIN" 2 160 "255,0,0" || fail "no round banner"
wait_for 5 logged "virtual pad: rumble [1-9]" || fail "no rumble on player 1's death"

note "A on the round-over screen starts the next round"
pad button a 1; pad button a 0
wait_for 5 pixel_isnt "$WIN" 2 160 "255,0,0" || fail "banner still shown after A"
pixel_is "$WIN" 270 15 "$STRIP_BLUE" && fail "no cup for player 2"
echo PASS
