#!/usr/bin/env bash
# What the game costs the machine, beside a plain Qt window that repaints a 304 x 364 picture
# every 30 ms (bench/window), both measured in the same run under our own Xvfb:
#   start      launch -> window mapped, and mapped -> first picture (the menu; the update
#              server refuses: nothing listens on the configured port)
#   idle       share of one core and the busiest thread's wake-ups per second, in the menu, in
#              the pause and in the control setup panel
#   battle     share of one core, the program and the X server together, with both players
#              walking to and fro
#   memory     VmRSS during the battle, and what each mapped file adds (from /proc/PID/smaps)
#   sound      request -> first sample, for a sleeping and for an awake sound device
# Every figure is the median of several rounds.
# Usage: scripts/measure-footprint.sh [build dir] [rounds] [battle seconds] [idle seconds] [starts]
# (starts: extra launches of each program, taken in turns, for the start-up medians alone)
set -euo pipefail
BUILD=${1:-build}
ROUNDS=${2:-3}
BATTLE=${3:-20}
IDLE=${4:-30}
STARTS=${5:-6}
GAME=$BUILD/zemblox
BASE=$BUILD/zemblox_repaint_baseline
PROBE=$BUILD/zemblox_startup_probe
. "$(dirname "$0")/../tests/e2e/lib.sh"
HZ=$(getconf CLK_TCK)
OUT=$E2E_TMP/figures
mkdir -p "$OUT"

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
now_ns() { date +%s%N; }
# Context switches (each one a wake-up) of every thread of PID, one line per thread.
switches() {
  for t in /proc/"$1"/task/*; do
    awk '/^voluntary_ctxt_switches|^nonvoluntary_ctxt_switches/ {s += $2} END {print s}' "$t/status" 2>/dev/null \
      | sed "s|^|${t##*/} |"
  done
}
# record NAME VALUE: one more figure for the medians.
record() { echo "$2" >>"$OUT/$1"; }
median() {
  [ -s "$OUT/$1" ] || { echo "-"; return; }
  sort -g "$OUT/$1" | awk '{v[NR] = $1} END {m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.2f", m}'
}
spread() {
  [ -s "$OUT/$1" ] || { echo ""; return; }
  sort -g "$OUT/$1" | awk 'NR == 1 {lo = $1} {hi = $1} END {printf "%.2f..%.2f", lo, hi}'
}

# idle NAME PID: CPU share and the busiest thread's wake-ups per second over IDLE seconds.
idle() {
  local p=$2 g0 g1 t0 t1
  switches "$p" >"$OUT/sw0"
  g0=$(ticks "$p"); t0=$(now_ns)
  sleep "$IDLE"
  g1=$(ticks "$p"); t1=$(now_ns)
  switches "$p" >"$OUT/sw1"
  record "$1.cpu" "$(awk -v g=$((g1 - g0)) -v hz="$HZ" -v ns=$((t1 - t0)) 'BEGIN {print 100 * g / hz / (ns / 1e9)}')"
  record "$1.wakeups" "$(join "$OUT/sw0" "$OUT/sw1" | awk -v ns=$((t1 - t0)) \
    '{w = ($3 - $2) / (ns / 1e9); if (w > m) m = w} END {print m + 0}')"
}

# busy NAME PID WIN: CPU of PID and of the X server while both players walk to and fro.
busy() {
  local p=$2 w=$3 g0 x0 g1 x1 t0 t1 end
  focus "$w"
  g0=$(ticks "$p"); x0=$(ticks "$XVFB_PID"); t0=$(now_ns)
  end=$(( $(date +%s) + BATTLE ))
  while [ "$(date +%s)" -lt "$end" ]; do
    xdotool keydown g keydown Up; sleep 0.4; xdotool keyup g keyup Up
    xdotool keydown t keydown Down; sleep 0.4; xdotool keyup t keyup Down
  done
  g1=$(ticks "$p"); x1=$(ticks "$XVFB_PID"); t1=$(now_ns)
  record "$1.battle" "$(awk -v g=$((g1 - g0)) -v x=$((x1 - x0)) -v hz="$HZ" -v ns=$((t1 - t0)) \
    'BEGIN {print 100 * (g + x) / hz / (ns / 1e9)}')"
  record "$1.battle_proc" "$(awk -v g=$((g1 - g0)) -v hz="$HZ" -v ns=$((t1 - t0)) 'BEGIN {print 100 * g / hz / (ns / 1e9)}')"
  record "$1.battle_x" "$(awk -v x=$((x1 - x0)) -v hz="$HZ" -v ns=$((t1 - t0)) 'BEGIN {print 100 * x / hz / (ns / 1e9)}')"
}

# memory NAME PID: VmRSS in MB, and the resident kB of every mapped file (summed per file).
memory() {
  record "$1.rss" "$(awk '/^VmRSS/ {print $2 / 1024}' "/proc/$2/status")"
  awk '/^[0-9a-f]+-[0-9a-f]+ / {n = ($6 == "") ? "[anonymous]" : $6; sub(".*/", "", n)}
       /^Rss:/ {r[n] += $2} END {for (n in r) print n, r[n]}' "/proc/$2/smaps" >>"$OUT/$1.libs"
}

# launch NAME TITLE X,Y,RRGGBB BINARY: starts the program through the probe, which also waits
# for the first picture (that pixel in that colour); sets PID and WIN.
launch() {
  local line
  line=$(SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" "$PROBE" "$2" "$3" "$4" 2>/dev/null) || fail "$1 did not start: $line"
  read -r PID MAP DRAW <<<"$line"
  GAME_PID=$PID
  record "$1.map" "$MAP"
  record "$1.draw" "$DRAW"
  wait_for 20 window_by_name "$2" || fail "no $1 window"
  WIN=$(window_by_name "$2")
}

# The programs are children of the probe, not of this script: wait for them to go by their id.
stop() {
  kill "$GAME_PID" 2>/dev/null || true
  local i
  for i in $(seq 100); do kill -0 "$GAME_PID" 2>/dev/null || break; sleep 0.05; done
  GAME_PID=""
}

start_xvfb
load0=$(awk '{print $1}' /proc/loadavg)
for start in $(seq "$STARTS"); do
  launch game "Zemblox v.1.2" 10,10,000040 "$GAME"
  stop
  launch base "repaint baseline" 10,10,008080 "$BASE"
  stop
done
for round in $(seq "$ROUNDS"); do
  note "round $round of $ROUNDS"
  launch game "Zemblox v.1.2" 10,10,000040 "$GAME"   # the menu's navy
  sleep 1
  idle game.menu "$GAME_PID"
  record game.threads_menu "$(ls /proc/"$GAME_PID"/task | wc -l)"
  key "$WIN" Return
  sleep 1
  busy game "$GAME_PID" "$WIN"
  memory game "$GAME_PID"
  key "$WIN" Escape
  sleep 1
  idle game.pause "$GAME_PID"
  key "$WIN" F10 Down Return   # back to the menu, then the control setup panel
  sleep 1
  idle game.panel "$GAME_PID"
  stop

  launch base "repaint baseline" 10,10,008080 "$BASE"  # its dark cyan
  sleep 1
  busy base "$GAME_PID" "$WIN"
  memory base "$GAME_PID"
  stop
done
load1=$(awk '{print $1}' /proc/loadavg)

echo
echo "Zemblox footprint, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load average $load0 at the start, $load1 at the end"
echo "medians of $ROUNDS rounds (start-up: of $((ROUNDS + STARTS)) launches each; lowest..highest in brackets); battle $BATTLE s, idle $IDLE s"
printf '%-44s %18s %18s\n' "" "game" "plain window"
row() { printf '%-44s %18s %18s\n' "$1" "$(median "$2") [$(spread "$2")]" "$( [ -n "$3" ] && echo "$(median "$3") [$(spread "$3")]" || echo "-")"; }
row "launch -> window mapped, ms" game.map base.map
row "window mapped -> menu (or first picture), ms" game.draw base.draw
row "menu: % of a core" game.menu.cpu ""
row "menu: busiest thread's wake-ups per s" game.menu.wakeups ""
row "menu: threads" game.threads_menu ""
row "pause: % of a core" game.pause.cpu ""
row "pause: busiest thread's wake-ups per s" game.pause.wakeups ""
row "setup panel: % of a core" game.panel.cpu ""
row "setup panel: busiest thread's wake-ups per s" game.panel.wakeups ""
row "battle: program + X server, % of a core" game.battle base.battle
row "battle: program alone, % of a core" game.battle_proc base.battle_proc
row "battle: X server alone, % of a core" game.battle_x base.battle_x
row "battle: VmRSS, MB" game.rss base.rss
awk -v g="$(median game.battle)" -v b="$(median base.battle)" -v gr="$(median game.rss)" -v br="$(median base.rss)" \
    -v gm="$(median game.map)" -v bm="$(median base.map)" 'BEGIN {
  printf "ratios game / plain window: battle CPU %.2f, VmRSS %.2f, launch -> mapped %.2f\n", g / b, gr / br, gm / bm }'

echo
echo "resident kB per mapped file during the battle (median over rounds), where the two differ by 100 kB or more:"
for who in game base; do
  sort -k1,1 -k2,2n "$OUT/$who.libs" |
    awk '$1 != n {if (n != "") print n, v[int((k + 1) / 2)]; n = $1; k = 0} {v[++k] = $2} END {print n, v[int((k + 1) / 2)]}' \
    >"$OUT/$who.libmed"
done
join -a1 -a2 -e 0 -o 0,1.2,2.2 "$OUT/game.libmed" "$OUT/base.libmed" |
  awk '{d = $2 - $3; if (d >= 100 || d <= -100) printf "  %-36s %8d %8d %+8d\n", $1, $2, $3, d}' | sort -k4 -g -r

if [ -x "$BUILD/zemblox_sound_wake" ]; then
  echo
  echo "sound: request -> first sample in the mixed output (SDL disk driver):"
  { "$BUILD/zemblox_sound_wake" 7 2>/dev/null || echo "(the measurement did not finish)"; } | sed 's/^/  /'
fi
