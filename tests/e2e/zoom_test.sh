#!/usr/bin/env bash
# The game made larger: the menu at every whole zoom and desktop scale is the 1x menu with each
# pixel a uniform block, centred on black; the zoom keys act only outside a running round and
# never on a player's key; a click on the grown setup panel presses the button drawn there; the
# zoom picked with the keys comes back at the next start.
. "$(dirname "$0")/lib.sh"
export XVFB_SCREEN=1280x1200x24
SCREEN_W=1280 SCREEN_H=1200
GAME=$(game_copy "$1")
DATA="$E2E_TMP/game/data"
NAME="Zemblox v.1.2"

start_xvfb

stop_game() {
  kill "$GAME_PID" 2>/dev/null || true
  wait "$GAME_PID" 2>/dev/null || true
  GAME_PID=""
}

# size_is WINDOW WxH: the window's client area has this size now.
size_is() { [ "$(xwininfo -id "$1" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w "x" h}')" = "$2" ]; }

# menu_up K OX OY: starts the game (arguments after the first three) and waits until the menu,
# drawn at factor K with its corner at OX,OY, is on screen; sets WIN.
menu_up() {
  local k=$1 ox=$2 oy=$3; shift 3
  start_game_args "$GAME" "$@"
  wait_for 20 window_by_name "$NAME" || fail "no window ($*)"
  WIN=$(window_by_name "$NAME")
  wait_for 10 pixel_is "$WIN" $((ox + 155 * k)) $((oy + 120 * k)) "$FRAME_RED" || fail "no menu at factor $k ($*)"
  # The key notes at the footer's left end follow once the text font is ready.
  wait_for 10 notes_drawn "$WIN" "$k" "$ox" "$oy" || fail "no key notes on the footer ($*)"
}

# notes_drawn WINDOW K OX OY: the footer's left end shows more than its ground colour.
notes_drawn() {
  local f="$E2E_TMP/notes.png"
  shot "$1" "$f" &&
    [ "$(convert "$f" -crop "$((80 * $2))x$((12 * $2))+$(($3 + 4 * $2))+$(($4 + 349 * $2))" -format %k info:)" -gt 1 ]
}

# expected K OX OY WxH FILE: the 1x menu scaled to K x K blocks, at OX,OY on black.
expected() {
  convert -size "$4" xc:black \( "$E2E_TMP/menu1.png" -sample "$(($1 * 100))%" \) \
    -geometry "+$2+$3" -composite "$5"
}

note "the reference: the menu at zoom 1, the window's size exactly as always"
menu_up 1 0 0
size_is "$WIN" 304x364 || fail "zoom 1 is not 304 x 364"
shot "$WIN" "$E2E_TMP/menu1.png"
stop_game

# env | arguments | window size | factor | picture corner
while IFS='|' read -r env args size k ox oy; do
  note "menu: ${env:-no scaling} $args"
  # shellcheck disable=SC2086
  GAME_ENV="$env" menu_up "$k" "$ox" "$oy" $args
  size_is "$WIN" "$size" || fail "window is not $size ($env $args)"
  tag="$(echo "${env}_${args}" | tr -c 'a-zA-Z0-9.' _)"
  shot "$WIN" "$E2E_TMP/got_$tag.png"
  expected "$k" "$ox" "$oy" "$size" "$E2E_TMP/want_$tag.png"
  diff=$(compare -metric AE "$E2E_TMP/want_$tag.png" "$E2E_TMP/got_$tag.png" null: 2>&1) || true
  [ "$diff" = "0" ] || fail "$env $args: $diff pixels differ from the 1x menu in $k x $k blocks"
  [ -n "${ZOOM_SHOTS:-}" ] && cp "$E2E_TMP/got_$tag.png" "$ZOOM_SHOTS/"
  stop_game
done <<ROWS
|--zoom 2|608x728|2|0|0
|--zoom 3|912x1092|3|0|0
QT_SCALE_FACTOR=1.5|--zoom 2|912x1092|3|0|0
QT_SCALE_FACTOR=1.5|--zoom 1|456x546|1|76|91
QT_SCALE_FACTOR=1.25|--zoom 2|760x910|2|76|91
QT_SCALE_FACTOR=2|--zoom 1|608x728|2|0|0
|--fullscreen|${SCREEN_W}x${SCREEN_H}|3|184|54
ROWS

note "a battle at a desktop scale of 1.5, drawn part by part: whole blocks, and what a full repaint shows"
GAME_ENV="QT_SCALE_FACTOR=1.5" menu_up 3 0 0 --zoom 2
key "$WIN" Return
wait_for 5 pixel_is "$WIN" 2 2 "$STRIP_BLUE" || fail "no battle"
hold "$WIN" h 0.5
hold "$WIN" Left 0.5
key "$WIN" Escape
wait_for 5 pixel_is "$WIN" 30 $(( (30 + 140) * 3 )) "$STRIP_BLUE" || fail "no pause strip"
shot "$WIN" "$E2E_TMP/parts.png"
# Full screen and back: the whole window is painted afresh from the picture.
key "$WIN" F11
wait_for 5 size_is "$WIN" "${SCREEN_W}x${SCREEN_H}" || fail "F11 did not fill the screen"
key "$WIN" F11
wait_for 5 size_is "$WIN" 912x1092 || fail "F11 did not come back"
wait_for 5 pixel_is "$WIN" 30 $(( (30 + 140) * 3 )) "$STRIP_BLUE" || fail "no pause strip after F11"
shot "$WIN" "$E2E_TMP/whole.png"
diff=$(compare -metric AE "$E2E_TMP/parts.png" "$E2E_TMP/whole.png" null: 2>&1) || true
[ "$diff" = "0" ] || fail "the battle drawn part by part differs from a full repaint in $diff pixels"
convert "$E2E_TMP/parts.png" -sample 304x364 -sample 912x1092 "$E2E_TMP/blocks.png"
diff=$(compare -metric AE "$E2E_TMP/parts.png" "$E2E_TMP/blocks.png" null: 2>&1) || true
[ "$diff" = "0" ] || fail "the battle is not in whole 3 x 3 blocks: $diff pixels"
stop_game

note "a zoom too large for the screen: the largest that fits, and a note"
menu_up 3 0 0 --zoom 9
size_is "$WIN" 912x1092 || fail "--zoom 9 did not become 3"
grep -q "zemblox: zoom 9 does not fit on this screen; using 3" "$E2E_TMP/game.log" || fail "no note on stderr"
stop_game

note "zoom keys: Ctrl with the keypad plus is player 2's bomb key and does nothing; Ctrl+= zooms"
menu_up 1 0 0
key "$WIN" ctrl+KP_Add ctrl+equal
wait_for 5 size_is "$WIN" 608x728 || fail "Ctrl+= did not zoom in"
grep -qx "zoom=2" "$DATA/zemblox.ini" || fail "zoom 2 not remembered"

note "in a running round the zoom keys are the players'; in the pause they act"
key "$WIN" Return
wait_for 5 pixel_is "$WIN" 2 2 "$STRIP_BLUE" || fail "no battle"
key "$WIN" ctrl+equal F11 Escape
wait_for 5 pixel_is "$WIN" 20 $(( (30 + 140) * 2 )) "$STRIP_BLUE" || fail "no pause strip"
size_is "$WIN" 608x728 || fail "a zoom key acted in a running round"
key "$WIN" ctrl+minus
wait_for 5 size_is "$WIN" 304x364 || fail "Ctrl+minus did not act in the pause"
key "$WIN" F11
wait_for 5 size_is "$WIN" "${SCREEN_W}x${SCREEN_H}" || fail "F11 did not fill the screen"
key "$WIN" F11
wait_for 5 size_is "$WIN" 304x364 || fail "F11 did not come back to the window"

note "the zoom picked last comes back after a restart"
key "$WIN" F10
wait_for 5 pixel_is "$WIN" 155 120 "$FRAME_RED" || fail "no menu after F10"
key "$WIN" ctrl+equal ctrl+equal
wait_for 5 size_is "$WIN" 912x1092 || fail "no zoom 3"
stop_game
grep -qx "zoom=3" "$DATA/zemblox.ini" || fail "zoom 3 not remembered"
menu_up 3 0 0
size_is "$WIN" 912x1092 || fail "the remembered zoom did not come back"

note "F11 bound to player 1 does nothing; the next zoom key still acts"
stop_game
printf '[notloc]\nb1bombb=122\n' >"$DATA/klava.ini"
menu_up 3 0 0
key "$WIN" F11 ctrl+minus
wait_for 5 size_is "$WIN" 608x728 || fail "F11 bound to a player switched the screen, or Ctrl+minus did nothing"
stop_game
rm "$DATA/klava.ini"

note "zoom 3: a click on a key button and on Готово press those buttons"
menu_up 3 0 0 --zoom 3
key "$WIN" Down Return
# The panel's face is the desktop's grey, over the menu's dark blue.
wait_for 5 pixel_isnt "$WIN" $((150 * 3)) $((125 * 3)) "$MENU_GROUND" || fail "no panel"
[ -n "${ZOOM_SHOTS:-}" ] && shot "$WIN" "$ZOOM_SHOTS/panel_zoom3.png"
click "$WIN" $(( (32 + 32) * 3 )) $(( (115 + 56 + 11) * 3 ))
wait_for 5 window_by_name "Выбор клавиши" || fail "the click on the first key button opened no capture dialog"
DLG=$(window_by_name "Выбор клавиши")
[ -n "${ZOOM_SHOTS:-}" ] && shot "$DLG" "$ZOOM_SHOTS/capture_zoom3.png"
size_is "$DLG" 795x180 || fail "the capture dialog did not grow with the zoom"
key "$DLG" k
wait_for 5 no_window "Выбор клавиши" || fail "the capture dialog stayed open"
click "$WIN" $(( (176 + 60) * 3 )) $(( (115 + 184 + 12) * 3 ))
wait_for 5 grep -qx "b1upb=75" "$DATA/klava.ini" || fail "Готово did not save the new key"
grep -qx "b1up=K" "$DATA/klava.ini" || fail "the caption was not saved"
echo PASS
