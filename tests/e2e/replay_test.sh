#!/usr/bin/env bash
# A round played with real key presses is recorded: the instant replay on its banner shows the
# round's end and comes back to the same banner, its key hint shown over the bottom strip while
# the window keeps its size; after quitting, the file is listed, the headless
# check gives the winner the banner showed, and the replay in the window shows the figures move.
# A damaged file is refused on the command line and with a message box in the window.
. "$(dirname "$0")/lib.sh"
GAME=$(game_copy "$1")
REPLAYS="$(dirname "$GAME")/data/replays"
NAME="Zemblox v.1.2"
BANNER_RED="255,0,0"
STRIP="304x30+0+334"

# client_size WINDOW: prints the client area as WxH.
client_size() {
  local info; info=$(xwininfo -id "$1")
  echo "$(echo "$info" | sed -n 's/.*Width: *//p')x$(echo "$info" | sed -n 's/.*Height: *//p')"
}
size_is() { [ "$(client_size "$1")" = "$2" ]; }
# strip_lit FILE: true when the bottom strip holds light pixels, the hint's letters.
strip_lit() { [ "$(convert "$1" -crop "$STRIP" +repage -colorspace gray -threshold 80% -format '%[fx:mean>0]' info:)" = 1 ]; }
# hint_shown FILE: the strip shows a line over what the battle left there.
hint_shown() { ! same_area "$E2E_TMP/battle.png" "$1" "$STRIP" && strip_lit "$1"; }
no_hint() { shot "$WIN" "$E2E_TMP/probe-strip.png" && same_area "$E2E_TMP/battle.png" "$E2E_TMP/probe-strip.png" "$STRIP"; }

# play_replay FILE: the game showing a replay, as start_game runs it.
play_replay() {
  SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" "$GAME" --replay "$1" >"$E2E_TMP/game.log" 2>&1 &
  GAME_PID=$!
  note "replay pid $GAME_PID"
}

start_xvfb
start_game "$GAME"
wait_for 20 window_by_name "$NAME" || fail "no game window"
WIN=$(window_by_name "$NAME")
wait_for 10 pixel_is "$WIN" 155 120 "$FRAME_RED" || fail "no menu"

note "a round: player 1 walks, drops a bomb and stays on it"
key "$WIN" Return
wait_for 5 pixel_is "$WIN" 120 2 "$STRIP_BLUE" || fail "no battle header"
shot "$WIN" "$E2E_TMP/battle.png"
hold "$WIN" g 0.4
hold "$WIN" q 0.15  # a tap shorter than a tick may fall between two ticks on a busy machine
wait_for 20 pixel_is "$WIN" 2 160 "$BANNER_RED" || fail "no round banner"
shot "$WIN" "$E2E_TMP/banner.png"
cp "$E2E_TMP/banner.png" /tmp/zemblox-e2e-banner.png 2>/dev/null || true
size_is "$WIN" 304x364 || fail "the window is $(client_size "$WIN") on the banner"
hint_shown "$E2E_TMP/banner.png" || fail "no instant replay hint over the bottom strip"
ls "$REPLAYS"/*.zrp >/dev/null || fail "no replay file while the match runs"

note "the instant replay: the round's end again, then the same banner"
key "$WIN" BackSpace
wait_for 5 pixel_isnt "$WIN" 2 160 "$BANNER_RED" || fail "the instant replay did not start"
shot "$WIN" "$E2E_TMP/instant.png"
size_is "$WIN" 304x364 || fail "the window is $(client_size "$WIN") in the instant replay"
hint_shown "$E2E_TMP/instant.png" || fail "no keys of the instant replay over the bottom strip"
wait_for 20 pixel_is "$WIN" 2 160 "$BANNER_RED" || fail "no banner after the instant replay"
shot "$WIN" "$E2E_TMP/banner2.png"
cp "$E2E_TMP/instant.png" /tmp/zemblox-e2e-instant.png 2>/dev/null || true
same_area "$E2E_TMP/banner.png" "$E2E_TMP/banner2.png" 304x364+0+0 || fail "the banner came back otherwise"
size_is "$WIN" 304x364 || fail "the window is $(client_size "$WIN") after the instant replay"

note "the next round, left from the pause; then quit from the menu"
key "$WIN" Return
wait_for 5 pixel_isnt "$WIN" 2 160 "$BANNER_RED" || fail "banner still shown"
# The battle never draws the strip: had the hint gone into the game's picture, it would stay.
wait_for 5 no_hint || fail "the hint stayed in the next round"
size_is "$WIN" 304x364 || fail "the window is $(client_size "$WIN") in the next round"
key "$WIN" Escape
wait_for 5 pixel_is "$WIN" 2 166 "$STRIP_BLUE" || fail "no pause strip"
key "$WIN" F10
wait_for 5 pixel_is "$WIN" 2 2 "$MENU_GROUND" || fail "no menu after F10"
key "$WIN" Down Down Return
wait_for 10 no_window "$NAME" || fail "the game did not quit"
wait "$GAME_PID" || fail "the game quit with an error"
GAME_PID=""

note "the file is listed, and checks with the banner's winner"
LIST=$("$GAME" --list-replays) || fail "--list-replays failed"
echo "$LIST"
[ "$(echo "$LIST" | wc -l)" = 1 ] || fail "expected one replay"
FILE=$LIST
[ "$(dirname "$FILE")" = "$REPLAYS" ] || fail "listed outside the replays folder: $FILE"
CHECK=$("$GAME" --replay "$FILE" --check) || fail "--check failed: $CHECK"
echo "$CHECK"
[[ "$CHECK" =~ ^rounds\ 2\ wins\ 0:1\ ticks\ [0-9]+$ ]] || fail "the check does not show player 2's win: $CHECK"

note "the replay in the window: the figures move, and the round ends on the same picture"
play_replay "$FILE"
wait_for 20 window_by_name "$NAME" || fail "no window for the replay"
WIN=$(window_by_name "$NAME")
wait_for 10 pixel_is "$WIN" 120 2 "$STRIP_BLUE" || fail "the replay shows no battle"
shot "$WIN" "$E2E_TMP/replay1.png"
moved() { shot "$WIN" "$E2E_TMP/replay2.png" && ! same_area "$E2E_TMP/replay1.png" "$E2E_TMP/replay2.png" 17x22+15+39; }
wait_for 10 moved || fail "player 1 does not move in the replay"
cp "$E2E_TMP/replay2.png" /tmp/zemblox-e2e-replay.png 2>/dev/null || true
wait_for 20 pixel_is "$WIN" 2 160 "$BANNER_RED" || fail "the replay shows no banner"
shot "$WIN" "$E2E_TMP/replay-banner.png"
# The game's own pictures are the same: the live banner's strip showed only a hint over them.
same_area "$E2E_TMP/banner.png" "$E2E_TMP/replay-banner.png" 304x334+0+0 || fail "the replay ends the round otherwise"
same_area "$E2E_TMP/battle.png" "$E2E_TMP/replay-banner.png" "$STRIP" || fail "the watched banner's strip differs from the game's"
# Watching a match is no game: its keys take a footer under the picture.
size_is "$WIN" 304x394 || fail "the replay's window is $(client_size "$WIN"), not 304x394 with its footer"
key "$WIN" Escape
wait_for 5 pixel_is "$WIN" 2 2 "$MENU_GROUND" || fail "no menu after leaving the replay"
kill "$GAME_PID"; wait "$GAME_PID" 2>/dev/null || true; GAME_PID=""

note "a damaged file"
head -c 40 "$FILE" >"$E2E_TMP/cut.zrp"
set +e; OUT=$("$GAME" --replay "$E2E_TMP/cut.zrp" --check 2>&1); STATUS=$?; set -e
echo "$OUT"
[ "$STATUS" = 1 ] || fail "--check of a damaged file exited $STATUS"
[ "$(echo "$OUT" | wc -l)" = 1 ] || fail "more than one line for a damaged file"
play_replay "$E2E_TMP/cut.zrp"
wait_for 20 window_by_name "Zemblox v\\.1\\.2\\." || fail "no message box for a damaged file"
BOX=$(window_by_name "Zemblox v\\.1\\.2\\.")
key "$BOX" Return
wait_for 5 no_window "Zemblox v\\.1\\.2\\." || fail "the message box stayed"
WIN=$(window_by_name "$NAME")
wait_for 10 pixel_is "$WIN" 155 120 "$FRAME_RED" || fail "no menu after the message box"
echo PASS
