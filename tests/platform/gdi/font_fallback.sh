#!/usr/bin/env bash
# Text without the Windows 3.x bitmap faces: the text tests pass on the scalable
# faces, and the missing fonts are said once on stderr, however many fonts the
# process realizes.
#   font_fallback.sh <gdi_tests>
set -uo pipefail
tmp="$(mktemp -d "${TMPDIR:-/tmp}/vst-fonts.XXXXXX")"
trap 'rm -rf "$tmp"' EXIT
VST_BITMAP_FONT_DIR="$tmp/none" "$1" --gtest_filter='Text*:TextOnPalette*' >"$tmp/out" 2>"$tmp/err"
rc=$?
[ $rc -eq 0 ] || { cat "$tmp/out" "$tmp/err"; echo "the text tests fail on the scalable faces" >&2; exit 1; }
said=$(grep -c 'bitmap fonts' "$tmp/err")
[ "$said" -eq 1 ] || { cat "$tmp/err"; echo "the missing fonts were said $said times" >&2; exit 1; }
grep -q "$tmp/none" "$tmp/err" || { echo "the message does not name the folder" >&2; exit 1; }
exit 0
