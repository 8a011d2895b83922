#!/usr/bin/env bash
# lintian over the package made by package_build.sh: no errors; warnings are printed.
#   lintian_test.sh OUT_DIR
set -uo pipefail
command -v lintian >/dev/null || { echo "SKIP: lintian is not installed (scripts/install-deps.sh installs it)"; exit 77; }
deb=$(ls "$1"/*.deb) || { echo "FAIL: no package in $1"; exit 1; }
out=$(lintian --tag-display-limit 0 --display-info "$deb" 2>&1); status=$?
echo "$out"
if grep -q '^E: ' <<<"$out"; then echo "FAIL: lintian reports errors"; exit 1; fi
[ "$status" -eq 0 ] || [ "$status" -eq 2 ] || { echo "FAIL: lintian exited with $status"; exit 1; }
echo "lintian: no errors"
