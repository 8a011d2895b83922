#!/usr/bin/env bash
# The packaged game as a player meets it: unpacked into a scratch root, run with HOME and the XDG
# folders in a scratch folder, a key rebound on the setup panel, the game started again. The
# binding must be kept in $XDG_CONFIG_HOME/zemblox/klava.ini, and the game must write nothing
# else but its sound files in the temporary folder and the match's replay in its state folder.
#   package_run_test.sh OUT_DIR
. "$(dirname "$0")/../e2e/lib.sh"
command -v dpkg-deb >/dev/null || { echo "SKIP: dpkg-deb is not installed"; exit 77; }
deb=$(ls "$1"/*.deb) || fail "no package in $1"

ROOT="$E2E_TMP/root" S="$E2E_TMP/scratch"
dpkg-deb -x "$deb" "$ROOT"
GAME="$ROOT/usr/games/zemblox"
[ -x "$GAME" ] || fail "the package has no usr/games/zemblox"
[ ! -e "$ROOT/usr/games/data" ] || fail "the package carries a data folder beside the executable"
mkdir -p "$S/home" "$S/tmp" "$S/runtime"; chmod 700 "$S/runtime"
export HOME="$S/home" XDG_CONFIG_HOME="$S/config" XDG_STATE_HOME="$S/state" \
  XDG_CACHE_HOME="$S/cache" XDG_DATA_HOME="$S/data" XDG_RUNTIME_DIR="$S/runtime" TMPDIR="$S/tmp"
INI="$XDG_CONFIG_HOME/zemblox/klava.ini"
NAME="Zemblox v.1.2"
listing() { (cd "$1" && find . -mindepth 1 | LC_ALL=C sort); }
listing "$ROOT" >"$E2E_TMP/root.before"
touch "$E2E_TMP/started"

start_xvfb
start_game "$GAME"
wait_for 20 window_by_name "$NAME" || fail "no game window"
WIN=$(window_by_name "$NAME")
wait_for 10 pixel_is "$WIN" 155 120 "$FRAME_RED" || fail "no menu"

note "the setup panel: player 1's down key becomes J"
key "$WIN" Down Return
wait_for 5 pixel_isnt "$WIN" 2 200 "$MENU_GROUND" || fail "no setup panel"
click "$WIN" 64 206
wait_for 10 window_by_name "Выбор клавиши" || fail "no key capture dialog"
key "$(window_by_name "Выбор клавиши")" j
wait_for 5 no_window "Выбор клавиши" || fail "dialog stayed open"
[ ! -e "$XDG_CONFIG_HOME" ] || fail "the configuration folder was made before the confirm"
click "$WIN" 236 311
wait_for 5 grep -q '^b1downb=74' "$INI" || { cat "$E2E_TMP/game.log"; fail "the new key was not saved in $INI"; }
grep -q '^b1down=J' "$INI" || fail "the new key's name was not saved"
[ "$(stat -c %a "$XDG_CONFIG_HOME/zemblox")" = 700 ] || fail "the configuration folder is not private"

note "a new start plays with the saved key"
kill "$GAME_PID"; wait "$GAME_PID" 2>/dev/null || true
start_game "$GAME"
wait_for 20 window_by_name "$NAME" || fail "no game window after restart"
WIN=$(window_by_name "$NAME")
wait_for 10 pixel_is "$WIN" 155 120 "$FRAME_RED" || fail "no menu after restart"
key "$WIN" Return
wait_for 5 pixel_is "$WIN" 120 2 "$STRIP_BLUE" || fail "no battle after restart"
shot "$WIN" "$E2E_TMP/start.png"
hold "$WIN" g 0.4
shot "$WIN" "$E2E_TMP/old.png"
same_area "$E2E_TMP/start.png" "$E2E_TMP/old.png" 17x22+15+39 || fail "the old key G still moves player 1"
hold "$WIN" j 0.4
shot "$WIN" "$E2E_TMP/new.png"
same_area "$E2E_TMP/start.png" "$E2E_TMP/new.png" 17x22+15+39 && fail "the new key J does not move player 1"
kill "$GAME_PID"; wait "$GAME_PID" 2>/dev/null || true; GAME_PID=""

note "nothing written but the bindings (with the lock that orders their writers), the sounds and the match's replay"
listing "$ROOT" | diff -u "$E2E_TMP/root.before" - || fail "the game wrote into its install tree"
written=$(cd "$S" && find . -mindepth 1 -newer "$E2E_TMP/started" \( -type f -o -type l -o -type s \) | LC_ALL=C sort)
[ "$(echo "$written" | grep -cE '^\./state/zemblox/replays/[0-9_-]+\.zrp$')" = 1 ] || fail "no replay of the match played"
written=$(echo "$written" | grep -v '^\./state/zemblox/replays/')
expected=$(printf '%s\n' ./config/zemblox/klava.ini ./config/zemblox/klava.ini.lock ./tmp/1.wav ./tmp/2.wav ./tmp/3.wav)
[ "$written" = "$expected" ] || { printf 'written:\n%s\n' "$written"; fail "files other than the bindings and the sounds were written"; }
echo PASS
