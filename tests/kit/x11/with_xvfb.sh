#!/usr/bin/env bash
# Runs a command under a private Xvfb (a free display number, no TCP), optionally
# with a window manager (openbox, or the tiling i3), then stops everything it started.
#   with_xvfb.sh [--wm | --wm=openbox | --wm=i3] [--size 1024x768x24] [--] command [args ...]
# The command sees DISPLAY, and VST_TEST_WM names the manager (none, openbox, i3);
# its exit status is the script's.
set -uo pipefail
wm=none
size=1024x768x24
while [ $# -gt 0 ]; do
  case "$1" in
    --wm|--wm=openbox) wm=openbox; shift ;;
    --wm=i3) wm=i3; shift ;;
    --size) size="$2"; shift 2 ;;
    --) shift; break ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: with_xvfb.sh [--wm[=openbox|=i3]] [--size WxHxD] command ..." >&2; exit 2; }

tmp="$(mktemp -d "${TMPDIR:-/tmp}/vst-xvfb.XXXXXX")"
xvfb_pid=""
wm_pid=""
wm_dir=""
cleanup() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  [ -n "$wm_dir" ] && rm -rf "$wm_dir"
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

if [ "$wm" != none ]; then
  if [ "$wm" = i3 ]; then
    # A plain configuration: no bar, no wizard, the focus where the clicks go,
    # floating windows dragged with Alt held.
    printf '%s\n' '# i3 config file (v4)' 'focus_follows_mouse no' 'floating_modifier Mod1' \
      'default_border pixel 1' 'default_floating_border pixel 1' >"$tmp/i3.config"
    i3 -c "$tmp/i3.config" >"$tmp/wm.log" 2>&1 &
  else
    openbox --sm-disable >"$tmp/wm.log" 2>&1 &
  fi
  wm_pid=$!
  for _ in $(seq 1 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    kill -0 "$wm_pid" 2>/dev/null || { cat "$tmp/wm.log" >&2; exit 1; }
    sleep 0.05
  done
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
    { echo "with_xvfb: $wm did not start" >&2; exit 1; }
  if [ "$wm" = i3 ]; then
    # i3 keeps its socket and error log in a folder of its own in /tmp, named
    # on the root window: it goes with us.
    sock="$(xprop -root -notype I3_SOCKET_PATH 2>/dev/null | sed -n 's/^I3_SOCKET_PATH = "\(.*\)"$/\1/p')"
    case "$sock" in /tmp/i3-*/*) wm_dir="$(dirname "$sock")" ;; esac
  fi
  # The manager names itself before its event loop runs: wait until it manages a window.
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
  export VST_TEST_WM=$wm
else
  export VST_TEST_WM=none
fi

"$@"
