#!/usr/bin/env bash
# run_tool.sh TOOL ARGS...: runs a validator and fails on anything it reports, warnings included.
# Exit 77 (skipped) only when the tool is not installed.
set -uo pipefail
tool=$1; shift
if ! command -v "$tool" >/dev/null; then
  echo "SKIP: $tool is not installed (scripts/install-deps.sh installs it)"
  exit 77
fi
out=$("$tool" "$@" 2>&1); status=$?
echo "$out"
[ "$status" -eq 0 ] || { echo "FAIL: $tool exited with $status"; exit 1; }
if grep -qiE '(^|[^a-z])(error|warning)' <<<"$out"; then echo "FAIL: $tool reported problems"; exit 1; fi
exit 0
