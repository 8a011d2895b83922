#!/usr/bin/env bash
# Makes the Debian package of this build into OUT_DIR with CPack, as a packager would.
#   package_build.sh BUILD_DIR OUT_DIR
set -euo pipefail
build=$1 out=$2
for tool in dpkg-shlibdeps dpkg-deb fakeroot; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/install-deps.sh installs it)"; exit 77; }
done
rm -rf "$out"; mkdir -p "$out"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 \
  || { cat "$out/cpack.log"; echo "FAIL: cpack"; exit 1; }
rm -rf "$out/_CPack_Packages"
deb=$(ls "$out"/*.deb)
dpkg-deb --info "$deb"
# The dependencies come from the shared libraries the executable links.
deps=$(dpkg-deb --field "$deb" Depends)
for lib in libqt6widgets6 libsdl2-2.0-0 libcurl; do
  grep -q "$lib" <<<"$deps" || { echo "FAIL: Depends lacks $lib: $deps"; exit 1; }
done
# Debian's layout: the game in /usr/games, the licence as copyright, no plain licence file.
contents=$(dpkg-deb --contents "$deb" | awk '{print $NF}')
for want in ./usr/games/zemblox ./usr/share/doc/zemblox/copyright ./usr/share/doc/zemblox/changelog.Debian.gz \
            ./usr/share/applications/org.zemblox.Zemblox.desktop ./usr/share/man/man6/zemblox.6.gz; do
  grep -qx -- "$want" <<<"$contents" || { echo "FAIL: the package lacks $want"; exit 1; }
done
for unwanted in ./usr/bin/zemblox ./usr/share/doc/zemblox/LICENSE; do
  grep -qx -- "$unwanted" <<<"$contents" && { echo "FAIL: the package carries $unwanted"; exit 1; }
done
echo "made $deb"
