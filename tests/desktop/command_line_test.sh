#!/usr/bin/env bash
# The command line as a console user meets it: no display at all, nothing but the output and
# the exit status. Rows: arguments | exit status | first line of stdout | first line of stderr.
set -euo pipefail
game=$1
tmp=$(mktemp -d /tmp/zemblox-cli.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
failed=0
while IFS='|' read -r args status out err; do
  # shellcheck disable=SC2086
  got=0; env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$game" $args >"$tmp/out" 2>"$tmp/err" || got=$?
  o=$(head -n 1 "$tmp/out"); e=$(head -n 1 "$tmp/err")
  if [ "$got" != "$status" ] || [ "$o" != "$out" ] || [ "$e" != "$err" ]; then
    echo "FAIL: '$args': status $got, stdout '$o', stderr '$e'"; failed=1
  fi
  # An error is one line, then the usage.
  if [ "$status" = 2 ] && [ "$(sed -n 2p "$tmp/err")" != "Usage: zemblox [OPTION]..." ]; then
    echo "FAIL: '$args': no usage after the error"; failed=1
  fi
done <<'ROWS'
--help|0|Usage: zemblox [OPTION]...|
--version|0|zemblox 1.2|
--bogus|2||zemblox: unknown option '--bogus'
--version extra|2||zemblox: unexpected argument 'extra'
--zoom abc|2||zemblox: option '--zoom' needs a whole number of at least 1, not 'abc'
--zoom 0|2||zemblox: option '--zoom' needs a whole number of at least 1, not '0'
--zoom|2||zemblox: option '--zoom' needs a value
--computer 3|2||zemblox: option '--computer' needs 1 or 2, optionally followed by :easy, :normal or :hard, not '3'
--computer 2:expert|2||zemblox: option '--computer' needs 1 or 2, optionally followed by :easy, :normal or :hard, not '2:expert'
--computer|2||zemblox: option '--computer' needs a value
ROWS
exit $failed
