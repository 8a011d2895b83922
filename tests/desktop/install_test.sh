#!/usr/bin/env bash
# cmake --install into a scratch DESTDIR: exactly the expected files, icons of the right sizes
# that stay sharp (every bigger size is a smaller drawing with whole pixels repeated), a man page
# that man can format, and an executable that answers --version from there.
#   install_test.sh BUILD_DIR EXPECTED_LIST APP_ID VERSION
set -euo pipefail
build=$1 expected=$2 app_id=$3 version=$4
tmp=$(mktemp -d /tmp/zemblox-install.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$tmp/root" cmake --install "$build" --prefix /usr >"$tmp/install.log" \
  || { cat "$tmp/install.log"; fail "cmake --install failed"; }
(cd "$tmp/root" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort) >"$tmp/got"
sed "s/@APP_ID@/$app_id/g" "$expected" | LC_ALL=C sort >"$tmp/want"
diff -u "$tmp/want" "$tmp/got" || fail "the install tree differs from the expected list"

# An install under another prefix lands there: the destinations are relative.
DESTDIR="$tmp/other" cmake --install "$build" --prefix /opt/zemblox >/dev/null
[ -x "$tmp/other/opt/zemblox/bin/zemblox" ] || fail "--prefix is not followed"
[ -f "$tmp/other/opt/zemblox/share/metainfo/$app_id.metainfo.xml" ] || fail "--prefix is not followed for data"

icons="$tmp/root/usr/share/icons/hicolor"
for size in 16 24 32 48 64 128 256; do
  f="$icons/${size}x${size}/apps/$app_id.png"
  [ "$(identify -format '%wx%h' "$f")" = "${size}x${size}" ] || fail "icon $size has the wrong size"
  [ "$(identify -format '%[channels]' "$f")" = "srgba" ] || fail "icon $size has no transparency"
done
# Sharpness: shrinking by the repeat factor and growing back by nearest pixels gives the same
# picture only when every block of pixels is one colour.
for pair in 48:24 64:32 128:32 256:32; do
  size=${pair%:*} base=${pair#*:}
  f="$icons/${size}x${size}/apps/$app_id.png"
  convert "$f" -sample "${base}x${base}" "$tmp/shrunk.png"
  convert "$tmp/shrunk.png" -sample "${size}x${size}" "$tmp/regrown.png"
  diff=$(compare -metric AE "$f" "$tmp/regrown.png" null: 2>&1 || true)
  [ "$diff" = "0" ] || fail "icon $size is not whole pixels of a $base-pixel drawing ($diff pixels differ)"
  small="$icons/${base}x${base}/apps/$app_id.png"
  diff=$(compare -metric AE "$small" "$tmp/shrunk.png" null: 2>&1 || true)
  [ "$diff" = "0" ] || fail "icon $size is not the $base-pixel drawing enlarged ($diff pixels differ)"
done

man_out=$(MANWIDTH=80 man -l "$tmp/root/usr/share/man/man6/zemblox.6.gz" 2>"$tmp/man.err" | col -b || true)
[ ! -s "$tmp/man.err" ] || { cat "$tmp/man.err"; fail "man complains about the page"; }
for text in "ZEMBLOX(6)" "--version" "klava.ini" "XDG_CONFIG_HOME"; do
  grep -qF -- "$text" <<<"$man_out" || fail "the man page lacks $text"
done

[ "$("$tmp/root/usr/bin/zemblox" --version)" = "zemblox $version" ] || fail "the installed executable does not answer --version"
echo "install tree, icons, man page: ok"
