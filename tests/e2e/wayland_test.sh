#!/usr/bin/env bash
# The game as a native Wayland client (Qt's wayland platform, no X display given to it).
#  1. Under a headless Weston: it starts, shows the menu in its fixed 304 x 364 client area
#     (seen through Weston's screenshooter), and is ended by its id: Weston's headless back end
#     has no seat, so nothing can press a key there.
#  2. Under Weston's X11 back end on a private Xvfb, which gives Weston a real keyboard: key
#     presses through the X server's test extension reach the game as Wayland key events with
#     their scan codes. A match starts, player 1 walks, the pause leads back to the menu, and
#     the menu's third line ends the game.
. "$(dirname "$0")/lib.sh"
GAME=$(game_copy "$1")
for tool in weston weston-screenshooter; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/install-deps.sh installs weston)"; exit 77; }
done
qt_plugins=$(dirname "$(ldd "$GAME" | awk '/libQt6Gui/ {print $3}')")/qt6/plugins/platforms
[ -e "$qt_plugins/libqwayland-generic.so" ] \
  || { echo "SKIP: Qt's wayland platform is not installed in $qt_plugins (qt6-wayland)"; exit 77; }

export XDG_RUNTIME_DIR="$E2E_TMP/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
WESTON_PID=""
stop_weston() { [ -n "$WESTON_PID" ] && kill "$WESTON_PID" 2>/dev/null && wait "$WESTON_PID" 2>/dev/null || true; WESTON_PID=""; }
trap 'stop_weston; cleanup' EXIT

# start_weston SOCKET ARGS...: a private Weston; returns when its socket accepts clients.
start_weston() {
  local socket=$1; shift
  weston --socket="$socket" --idle-time=0 --no-config --width=1024 --height=768 "$@" \
    >"$E2E_TMP/weston-$socket.log" 2>&1 &
  WESTON_PID=$!
  wait_for 20 test -S "$XDG_RUNTIME_DIR/$socket" || { cat "$E2E_TMP/weston-$socket.log" >&2; fail "Weston did not start"; }
  export WAYLAND_DISPLAY=$socket
  note "weston pid $WESTON_PID on $socket"
}

start_wayland_game() {
  env -u DISPLAY QT_QPA_PLATFORM=wayland SDL_AUDIODRIVER=dummy "$GAME" >"$E2E_TMP/game.log" 2>&1 &
  GAME_PID=$!
  note "game pid $GAME_PID"
}

# client_box FILE R,G,B: the bounding box WxH+X+Y of the pixels of exactly that colour.
client_box() {
  convert "$1" -fill black +opaque "rgb($2)" -fill white -opaque "rgb($2)" -format %@ info:
}

# Headless Weston: the screenshooter saves into the current folder.
SHOTS="$E2E_TMP/shots"; mkdir -p "$SHOTS"
headless_menu_shown() {
  rm -f "$SHOTS"/*.png
  (cd "$SHOTS" && timeout 10 weston-screenshooter) || return 1
  local f; f=$(ls "$SHOTS"/*.png) || return 1
  cp "$f" "$E2E_TMP/headless.png"
  [ "$(client_box "$f" "$MENU_GROUND")" != "0x0+0+0" ] || return 1
  local box; box=$(client_box "$f" "$MENU_GROUND")
  local x=${box#*+}; x=${x%+*}; local y=${box##*+}
  [ "${box%%+*}" = "304x364" ] && [ "$(pixel "$f" $((x + 155)) $((y + 120)))" = "$FRAME_RED" ]
}

note "1. headless Weston"
start_weston zemblox-headless --backend=headless-backend.so --use-pixman --debug
start_wayland_game
wait_for 30 headless_menu_shown || fail "no menu in a 304 x 364 client area on the headless output"
grep -qi "could not connect\|failed to create wl_display\|xcb" "$E2E_TMP/game.log" && fail "the game did not run on Wayland"
kill "$GAME_PID"; wait "$GAME_PID" 2>/dev/null || true; GAME_PID=""
stop_weston

note "2. Weston on X11, a real keyboard"
start_xvfb
start_weston zemblox-x11 --backend=x11-backend.so --use-pixman
start_wayland_game
ROOTSHOT="$E2E_TMP/root.png"
menu_at() {  # sets OX, OY from the menu's ground: the client area's corner on the screen
  import -window root "$ROOTSHOT" || return 1
  local box; box=$(client_box "$ROOTSHOT" "$MENU_GROUND")
  [ "${box%%+*}" = "304x364" ] || return 1
  OX=${box#*+}; OX=${OX%+*}; OY=${box##*+}
  [ "$(pixel "$ROOTSHOT" $((OX + 155)) $((OY + 120)))" = "$FRAME_RED" ]
}
at() {  # at X Y R,G,B: that pixel of the client area has that colour now
  import -window root "$ROOTSHOT" && [ "$(pixel "$ROOTSHOT" $((OX + $1)) $((OY + $2)))" = "$3" ]
}
wait_for 30 menu_at || fail "no menu on the Weston output"
note "client area at $OX,$OY"
press() { xdotool key --delay 80 "$@"; }

press Return
wait_for 5 at 120 2 "$STRIP_BLUE" || fail "Enter did not start a match"
import -window root "$E2E_TMP/start.png"
xdotool keydown g; sleep 0.4; xdotool keyup g
import -window root "$E2E_TMP/walked.png"
same_area "$E2E_TMP/start.png" "$E2E_TMP/walked.png" "17x22+$((OX + 15))+$((OY + 39))" && fail "player 1 did not move"
cp "$E2E_TMP/walked.png" /tmp/zemblox-e2e-wayland.png 2>/dev/null || true

press Escape
wait_for 5 at 2 166 "$STRIP_BLUE" || fail "Esc did not pause"
press F10
wait_for 5 at 155 120 "$FRAME_RED" || fail "F10 did not lead to the menu"
press Down Down Return
deadline=$(( $(date +%s) + 10 ))
while kill -0 "$GAME_PID" 2>/dev/null; do
  [ "$(date +%s)" -lt "$deadline" ] || fail "the third menu line did not end the game"
  sleep 0.05
done
status=0; wait "$GAME_PID" || status=$?; GAME_PID=""
[ "$status" = 0 ] || { cat "$E2E_TMP/game.log"; fail "the game ended with status $status"; }
echo PASS
