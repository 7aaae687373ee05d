#!/usr/bin/env bash
# Vistrel on an X display without a TrueColor visual (run under with_xvfb.sh
# --size WxHx8): one line on standard error that says why, and status 2.
#   eight_bit_display.sh <vistrel>
set -uo pipefail
tmp="$(mktemp -d "${TMPDIR:-/tmp}/vst-8bit.XXXXXX")"
trap 'rm -rf "$tmp"' EXIT
VISTREL_WINDIR="$tmp" "$1" 2>"$tmp/err" >/dev/null
status=$?
cat "$tmp/err"
[ "$status" -eq 2 ] || { echo "exit status $status, not 2" >&2; exit 1; }
[ "$(wc -l <"$tmp/err")" -eq 1 ] || { echo "not one line" >&2; exit 1; }
grep -q 'is not TrueColor' "$tmp/err" || { echo "no word of TrueColor" >&2; exit 1; }
if grep -q 'cannot open' "$tmp/err"; then echo "says it cannot open the display" >&2; exit 1; fi
exit 0
