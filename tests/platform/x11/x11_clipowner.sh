#!/usr/bin/env bash
# Our clipboard on a real X display: a program of the platform offers CF_DIB by
# delayed rendering; another program (xclip) asks for image/bmp and gets the
# picture, rendered through WM_RENDERFORMAT at that moment.
#   x11_clipowner.sh <x11_clipowner>   (run under with_xvfb.sh)
set -uo pipefail
owner="$1"
tmp="$(mktemp -d "${TMPDIR:-/tmp}/vst-clipowner.XXXXXX")"
owner_pid=""
cleanup() {
  [ -n "$owner_pid" ] && kill "$owner_pid" 2>/dev/null && wait "$owner_pid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

VISTREL_WINDIR="$tmp/windir" "$owner" 2>"$tmp/log" &
owner_pid=$!
for _ in $(seq 100); do
  grep -q offered "$tmp/log" 2>/dev/null && break
  sleep 0.1
done
grep -q offered "$tmp/log" || { echo "the program did not offer the clipboard" >&2; exit 1; }
grep -q rendered "$tmp/log" && { echo "rendered before anybody asked" >&2; exit 1; }
targets=$(timeout 10 xclip -selection clipboard -t TARGETS -o 2>/dev/null)
echo "targets: $(echo $targets)"
echo "$targets" | grep -q image/bmp || { echo "image/bmp is not offered" >&2; exit 1; }
timeout 20 xclip -selection clipboard -t image/bmp -o >"$tmp/out.bmp" 2>/dev/null
grep -q rendered "$tmp/log" || { echo "the owner was not asked to render" >&2; exit 1; }
pixel=$(/usr/bin/convert "$tmp/out.bmp" -format '%wx%h %[pixel:p{1,1}]' info: 2>&1)
echo "got: $pixel"
case "$pixel" in
  "4x4 srgb(200,60,30)"*) exit 0 ;;
  *) echo "the picture is not the rendered one" >&2; exit 1 ;;
esac
