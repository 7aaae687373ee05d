#!/usr/bin/env bash
# The clipboard viewer on a real X display lists every format another program
# offers and shows what it can: a program (hostile_clipboard.py text-and-png)
# offers text and a picture, and the viewer names both and shows the picture
# without asking for the text; then xclip offers only a long text, and the
# viewer shows its lines; then one offers a text in pieces without end, and the
# viewer takes no more of it than the text limit.
#   x11_clipbrd_formats.sh <vistrel-clipbrd> <hostile_clipboard.py>   (under with_xvfb.sh)
set -uo pipefail
viewer="$1"
hostile="$2"
tmp="$(mktemp -d "${TMPDIR:-/tmp}/vst-clipbrd.XXXXXX")"
owner_pid=""
viewer_pid=""
cleanup() {
  [ -n "$viewer_pid" ] && kill "$viewer_pid" 2>/dev/null && wait "$viewer_pid" 2>/dev/null
  [ -n "$owner_pid" ] && kill "$owner_pid" 2>/dev/null && wait "$owner_pid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
  echo "$*" >&2
  # What the screen showed stays for a look.
  keep="${TMPDIR:-/tmp}/vst-clipbrd-formats-failed"
  rm -rf "$keep" && mkdir -p "$keep" && cp "$tmp"/*.png "$tmp"/*.log "$keep"/ 2>/dev/null
  echo "screenshots and the owner's log: $keep" >&2
  exit 1
}

# Counts the viewer's lines of text on a screenshot: bands of rows with dark
# ink in its window below its caption, above the first green row (the picture)
# if there is one; and the green pixels.
count() {
  /usr/bin/python3 - "$1" "$2" <<'PY'
import sys
from PIL import Image
shot, geom = sys.argv[1], sys.argv[2]
x0, y0, w, h = (int(v) for v in geom.split())
im = Image.open(shot).convert("RGB")
px = im.load()
green = sum(1 for y in range(y0, y0 + h) for x in range(x0, x0 + w) if px[x, y] == (0, 200, 0))
top = next((y for y in range(y0, y0 + h)
            if any(px[x, y] == (0, 200, 0) for x in range(x0, x0 + w))), y0 + h)
caption = px[x0 + w // 5, y0 + 8]
below = next(y for y in range(y0 + 8, y0 + h) if px[x0 + w // 5, y] != caption) + 2
lines, inside = 0, False
for y in range(below, top):
    ink = any(max(px[x, y]) < 64 for x in range(x0 + 10, min(x0 + w - 24, x0 + 300)))
    lines += ink and not inside
    inside = ink
print(lines, green)
PY
}

# The viewer's window on the screen: "x y w h", less the bottom edge where a
# horizontal bar would show.
client() {
  local id="$1"
  eval "$(xdotool getwindowgeometry --shell "$id")"
  echo "$X $Y $WIDTH $((HEIGHT - 24))"
}

start_viewer() {
  VISTREL_WINDIR="$tmp/windir" "$viewer" &
  viewer_pid=$!
  for _ in $(seq 100); do
    id=$(xdotool search --name '^Clipboard$' 2>/dev/null | head -1)
    [ -n "$id" ] && return 0
    sleep 0.1
  done
  fail "the viewer's window did not appear"
}

/usr/bin/python3 "$hostile" text-and-png 60 >"$tmp/owner.log" 2>&1 &
owner_pid=$!
for _ in $(seq 100); do grep -q ready "$tmp/owner.log" && break; sleep 0.1; done
grep -q ready "$tmp/owner.log" || fail "the owner did not start"

start_viewer
sleep 1.5
import -window root "$tmp/text-and-png.png" || fail "no screenshot"
read -r lines green < <(count "$tmp/text-and-png.png" "$(client "$id")")
echo "text and a picture: $lines lines above the picture, $green green pixels"
[ "$green" -eq 1200 ] || fail "the viewer does not show the picture whole ($green green pixels)"
[ "$lines" -eq 3 ] || fail "the viewer lists $lines lines, not the heading and two formats"
grep -q "served image/png" "$tmp/owner.log" || fail "the picture was not asked for"
if grep -q "served UTF8_STRING\|served STRING" "$tmp/owner.log"; then
  fail "the viewer asked for the text it does not show"
fi

base=$(awk '/VmHWM/ { print $2 }' "/proc/$viewer_pid/status") # what the viewer takes anyway

# Only text, longer than the window: its first lines show.
kill "$viewer_pid" 2>/dev/null; wait "$viewer_pid" 2>/dev/null; viewer_pid=""
kill "$owner_pid" 2>/dev/null; wait "$owner_pid" 2>/dev/null; owner_pid=""
for i in $(seq 1 200); do echo "line $i of a long text"; done >"$tmp/long.txt"
xclip -quiet -selection clipboard -i "$tmp/long.txt" >/dev/null 2>&1 &
owner_pid=$!
for _ in $(seq 50); do
  xclip -selection clipboard -o 2>/dev/null | grep -q "line 200" && break
  sleep 0.1
done
start_viewer
sleep 1.5
import -window root "$tmp/text.png" || fail "no screenshot"
read -r lines green < <(count "$tmp/text.png" "$(client "$id")")
echo "a long text: $lines lines"
[ "$lines" -ge 12 ] || fail "the viewer does not show the text ($lines lines)"

# A text whose pieces never end: the viewer takes no more than the text limit
# and goes on answering.
kill "$viewer_pid" 2>/dev/null; wait "$viewer_pid" 2>/dev/null; viewer_pid=""
kill "$owner_pid" 2>/dev/null; wait "$owner_pid" 2>/dev/null; owner_pid=""
/usr/bin/python3 "$hostile" text-endless-incr 60 >"$tmp/endless.log" 2>&1 &
owner_pid=$!
for _ in $(seq 100); do grep -q ready "$tmp/endless.log" && break; sleep 0.1; done
grep -q ready "$tmp/endless.log" || fail "the endless owner did not start"
start_viewer
sleep 6 # past the fetch's deadline
peak=$(awk '/VmHWM/ { print $2 }' "/proc/$viewer_pid/status")
echo "an endless text: the viewer's peak memory $peak kB ($base kB with a picture)"
# The text limit is 4 MiB (and its CF_TEXT twice that): far less than 32 MiB more.
[ "$peak" -lt $((base + 32768)) ] || fail "the viewer took $peak kB of an endless text"
xdotool key --window "$id" Down # still answering: a key, then a close
xdotool search --name '^Clipboard$' >/dev/null || fail "the viewer went away"
exit 0
