#!/usr/bin/env bash
# The clipboard viewer on a real X display: another program (xclip) holds a
# picture on the CLIPBOARD selection; the viewer shows its pixels.
#   x11_clipbrd.sh <vistrel-clipbrd>   (run under with_xvfb.sh)
set -uo pipefail
viewer="$1"
tmp="$(mktemp -d "${TMPDIR:-/tmp}/vst-clipbrd.XXXXXX")"
xclip_pid=""
viewer_pid=""
cleanup() {
  [ -n "$viewer_pid" ] && kill "$viewer_pid" 2>/dev/null && wait "$viewer_pid" 2>/dev/null
  [ -n "$xclip_pid" ] && kill "$xclip_pid" 2>/dev/null && wait "$xclip_pid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

/usr/bin/convert -size 40x30 'xc:rgb(0,200,0)' "$tmp/green.png" || exit 1
xclip -quiet -selection clipboard -t image/png -i "$tmp/green.png" >/dev/null 2>&1 &
xclip_pid=$!
for _ in $(seq 50); do
  xclip -selection clipboard -t TARGETS -o 2>/dev/null | grep -q image/png && break
  sleep 0.1
done

VISTREL_WINDIR="$tmp/windir" "$viewer" &
viewer_pid=$!
found=0
for _ in $(seq 100); do
  if xdotool search --name '^Clipboard$' >/dev/null 2>&1; then found=1; break; fi
  sleep 0.1
done
[ "$found" = 1 ] || { echo "the viewer's window did not appear" >&2; exit 1; }
sleep 1
import -window root "$tmp/shot.png" || exit 1
green=$(/usr/bin/convert "$tmp/shot.png" -alpha off txt:- | grep -c '#00C800')
echo "green pixels on the screen: $green"
[ "$green" -ge 1200 ] || { echo "the viewer does not show the picture" >&2; exit 1; }
exit 0
