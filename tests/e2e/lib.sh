# Shared helpers for the end-to-end tests: each test runs its own Xvfb and its own game,
# waits for conditions with deadlines, and ends both by their process ids.
set -euo pipefail

E2E_TMP=$(mktemp -d /tmp/zemblox-e2e.XXXXXX)
XVFB_PID=""
GAME_PID=""

fail() { echo "FAIL: $*" >&2; exit 1; }
note() { echo "-- $*"; }

cleanup() {
  [ -n "$GAME_PID" ] && kill "$GAME_PID" 2>/dev/null && wait "$GAME_PID" 2>/dev/null || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null || true
  [ -n "${E2E_KEEP:-}" ] || rm -rf "$E2E_TMP"
}
trap cleanup EXIT

# start_xvfb [OPTIONS...]: a private X server on a display number it picks itself; XVFB_SCREEN
# gives its size and depth (1024x768x24 unless set).
start_xvfb() {
  local fifo="$E2E_TMP/displayfd"
  mkfifo "$fifo"
  # -noreset: a test that restarts the game must not find the server in the middle of the
  # reset that follows its last client leaving.
  Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1024x768x24}" -nolisten tcp -noreset "$@" 3>"$fifo" 2>"$E2E_TMP/xvfb.log" &
  XVFB_PID=$!
  local num
  read -r -t 20 num <"$fifo" || fail "Xvfb did not start"
  export DISPLAY=":$num"
  note "Xvfb on $DISPLAY (pid $XVFB_PID)"
}

# start_game BINARY [env...]: runs the game on our display, output into the temp folder.
start_game() {
  local bin=$1; shift
  env "$@" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" "$bin" >"$E2E_TMP/game.log" 2>&1 &
  GAME_PID=$!
  note "game pid $GAME_PID"
}

# start_game_args BINARY ARGS...: the same with command-line arguments; GAME_ENV holds extra
# NAME=VALUE words for the environment.
start_game_args() {
  local bin=$1; shift
  # shellcheck disable=SC2086
  env ${GAME_ENV:-} SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" "$bin" "$@" >"$E2E_TMP/game.log" 2>&1 &
  GAME_PID=$!
  note "game pid $GAME_PID: $*"
}

# wait_for SECONDS COMMAND...: retries the command until it succeeds or the deadline passes.
wait_for() {
  local deadline=$(( $(date +%s%N) / 1000000 + $1 * 1000 )); shift
  until "$@" >/dev/null 2>&1; do
    if [ "$(( $(date +%s%N) / 1000000 ))" -ge "$deadline" ]; then return 1; fi
    if [ -n "$GAME_PID" ] && ! kill -0 "$GAME_PID" 2>/dev/null; then
      local status=0; wait "$GAME_PID" || status=$?
      cat "$E2E_TMP/game.log" >&2; fail "the game exited with status $status"
    fi
    sleep 0.05
  done
}

# window_by_name NAME: prints the id of the visible window with exactly this name.
window_by_name() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 | grep .; }

# shot WINDOW FILE: a screenshot of the window's client area.
shot() { import -window "$1" "$2"; }

# pixel FILE X Y: prints the pixel as "R,G,B".
pixel() {
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}

# pixel_is WINDOW X Y R,G,B: true when that pixel of the window has that colour now.
pixel_is() {
  local f="$E2E_TMP/probe.png"
  shot "$1" "$f" && [ "$(pixel "$f" "$2" "$3")" = "$4" ]
}

# pixel_isnt WINDOW X Y R,G,B: true when that pixel of the window has another colour now.
pixel_isnt() {
  local f="$E2E_TMP/probe.png"
  shot "$1" "$f" && [ "$(pixel "$f" "$2" "$3")" != "$4" ]
}

# no_window NAME: true when no visible window has this name.
no_window() { ! window_by_name "$1" >/dev/null; }

# focus WINDOW: gives the window the keyboard, so that key presses arrive as a player's do.
focus() { timeout 5 xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"; }

# key WINDOW KEYS...: real key presses (through the X server's test extension) into the window.
key() { local w=$1; shift; focus "$w"; xdotool key --delay 80 "$@"; }

# hold WINDOW KEY SECONDS: holds a key down, as a player walking does.
hold() { focus "$1"; xdotool keydown "$2"; sleep "$3"; xdotool keyup "$2"; }

# click WINDOW X Y: a left click at a point of the window's client area.
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; }

# same_area FILE1 FILE2 GEOMETRY: true when both pictures are identical inside WxH+X+Y.
same_area() {
  local a="$E2E_TMP/a.png" b="$E2E_TMP/b.png"
  convert "$1" -crop "$3" +repage "$a"; convert "$2" -crop "$3" +repage "$b"
  [ "$(compare -metric AE "$a" "$b" null: 2>&1)" = "0" ]
}

# game_copy BINARY: a private copy of the game with its own data folder; prints its path.
game_copy() {
  mkdir -p "$E2E_TMP/game/data"
  cp "$1" "$E2E_TMP/game/zemblox"
  # The helper that makes the update request travels with the game.
  local helper
  helper="$(dirname "$1")/zemblox-update-fetch"
  if [ -x "$helper" ]; then cp "$helper" "$E2E_TMP/game/"; fi
  echo "$E2E_TMP/game/zemblox"
}

# Colours of the game's pictures that the tests look for.
MENU_GROUND="0,0,64"
FRAME_RED="127,0,0"
STRIP_BLUE="0,8,56"
