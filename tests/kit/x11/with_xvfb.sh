#!/usr/bin/env bash
# Runs a command under a private Xvfb (a free display number, no TCP), optionally
# with openbox as the window manager, then stops everything it started.
#   with_xvfb.sh [--wm] [--size 1024x768x24] [--] command [args ...]
# The command sees DISPLAY; its exit status is the script's.
set -uo pipefail
wm=0
size=1024x768x24
while [ $# -gt 0 ]; do
  case "$1" in
    --wm) wm=1; shift ;;
    --size) size="$2"; shift 2 ;;
    --) shift; break ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: with_xvfb.sh [--wm] [--size WxHxD] command ..." >&2; exit 2; }

tmp="$(mktemp -d "${TMPDIR:-/tmp}/vst-xvfb.XXXXXX")"
xvfb_pid=""
wm_pid=""
cleanup() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Xvfb picks a free display itself and writes its number on the descriptor we give.
Xvfb -displayfd 3 -screen 0 "$size" -nolisten tcp -noreset 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 1 200); do
  [ -s "$tmp/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { cat "$tmp/xvfb.log" >&2; exit 1; }
  sleep 0.05
done
[ -s "$tmp/display" ] || { echo "with_xvfb: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$tmp/display")"
export XAUTHORITY=/dev/null

if [ "$wm" = 1 ]; then
  openbox --sm-disable >"$tmp/openbox.log" 2>&1 &
  wm_pid=$!
  for _ in $(seq 1 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    kill -0 "$wm_pid" 2>/dev/null || { cat "$tmp/openbox.log" >&2; exit 1; }
    sleep 0.05
  done
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
    { echo "with_xvfb: openbox did not start" >&2; exit 1; }
  # openbox names itself before its event loop runs: wait until it manages a window.
  xclock -geometry 20x20+0+0 -name vst-wm-ready >/dev/null 2>&1 &
  probe_pid=$!
  for _ in $(seq 1 200); do
    xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -q '0x' && break
    sleep 0.05
  done
  kill "$probe_pid" 2>/dev/null; wait "$probe_pid" 2>/dev/null
  for _ in $(seq 1 200); do
    xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -q '0x' || break
    sleep 0.05
  done
  export VST_TEST_WM=openbox
else
  export VST_TEST_WM=none
fi

"$@"
