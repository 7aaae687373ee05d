#!/usr/bin/env bash
# Runs a command on a private Xvfb whose program sees a screenshot portal on a
# private session bus, then stops everything it started.
#   with_portal_stack.sh --sway [--] command ...        the real stack: a headless sway
#       (pixman, no input devices), PipeWire, xdg-desktop-portal with its wlr and
#       gtk back ends, and weston-image showing a known picture; checked once
#       (the portal's picture must equal grim's) before the command runs
#   with_portal_stack.sh --fake MODE [--] command ...   tests/kit/portal/fake_portal.py
#       in MODE (picture, spoofed, cancel, refuse, noscreenshot) in place of the portal
#   with_portal_stack.sh --none [--] command ...        a session bus without any portal
#   with_portal_stack.sh --xwayland [--] command ...    the real stack with sway's XWayland:
#       the command is an X client of it (DISPLAY), in a Wayland session
#       (WAYLAND_DISPLAY, XDG_SESSION_TYPE), with no Xvfb and no portal switch
# The command runs with VST_X11_PORTAL=1 (the program's switch that reads the
# screen through the portal), DISPLAY (an Xvfb of sway's output size, 800x600),
# DBUS_SESSION_BUS_ADDRESS, XDG_RUNTIME_DIR, VST_STACK_DIR (a folder of the
# stack: picture.png is the fake portal's picture), and with --sway
# VST_STACK_WAYLAND (sway's socket, for grim) and FAKE_PORTAL_LOG with --fake.
#
# sway refuses to run as root: as root, the whole stack and the command run as
# the user nobody, inside private PID, mount and network namespaces with a /tmp
# of their own, so that nothing of it (the wlr back end writes its screenshots
# at one fixed path, /tmp/out.png) meets anything else on the machine, and
# everything in it ends with it. Run by another user, it runs as that user and
# takes a lock, so that two stacks never share that file.
# Exit 77 (a skip) only when the stack's packages are not installed; the
# message says so on stderr, loudly.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
xvfb="$here/../x11/with_xvfb.sh"

mode=""
xwayland=0
fake=""
inner=0
while [ $# -gt 0 ]; do
  case "$1" in
    --sway) mode=sway; shift ;;
    --xwayland) mode=sway; xwayland=1; shift ;;
    --fake) mode=fake; fake="$2"; shift 2 ;;
    --none) mode=none; shift ;;
    --inner) inner=1; shift ;;
    --enter) inner=2; shift ;;
    --) shift; break ;;
    *) break ;;
  esac
done
[ -n "$mode" ] && [ $# -gt 0 ] || {
  echo "usage: with_portal_stack.sh --sway|--fake MODE|--none [--] command ..." >&2
  exit 2
}

skip() {
  echo "" >&2
  echo "########################################################################" >&2
  echo "SKIPPED: $1" >&2
  echo "The portal tests need these packages; scripts/setup installs them." >&2
  echo "They skip only where the packages cannot be installed." >&2
  echo "########################################################################" >&2
  exit 77
}

need=(/usr/bin/dbus-daemon /usr/bin/Xvfb /usr/bin/xdotool /usr/bin/python3 /usr/bin/setpriv
      /usr/bin/unshare)
if [ "$mode" = sway ]; then
  need+=(/usr/bin/sway /usr/libexec/xdg-desktop-portal /usr/libexec/xdg-desktop-portal-wlr
         /usr/libexec/xdg-desktop-portal-gtk /usr/bin/pipewire /usr/bin/grim /usr/bin/weston-image)
fi
for f in "${need[@]}"; do
  [ -x "$f" ] || skip "$f is not installed"
done
/usr/bin/python3 -c 'import gi; gi.require_version("Gio", "2.0"); from gi.repository import Gio; import PIL' \
  2>/dev/null || skip "python3-gi or python3-pil is not installed"

args=("--$mode")
[ "$mode" = fake ] && args=(--fake "$fake")
[ "$xwayland" = 1 ] && args=(--xwayland)
if [ "$inner" = 0 ] && [ "$(id -u)" -eq 0 ]; then
  # Into the namespaces, with a /tmp of our own there, and on as nobody.
  exec /usr/bin/unshare --pid --fork --mount-proc --mount --net --propagation private \
    /bin/bash "$0" --enter "${args[@]}" -- "$@"
fi

if [ "$inner" = 2 ]; then
  # Root inside the namespaces: a /tmp of our own. The trees the command needs
  # (this checkout, the build, the binaries it names) stay where they are even
  # when they lie in the machine's /tmp, and nobody reaches them even when a
  # folder above them is closed to others (a checkout in root's home): in here
  # only, such a folder is covered by an open one that holds just that path.
  as_nobody() { /usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups -- "$@"; }
  needed=()
  for p in "$here/../../.." "$PWD" "${VST_VISTREL:-}" "$@"; do
    case "$p" in /*) [ -e "$p" ] && needed+=("$(realpath -e "$p")") ;; esac
  done
  keep=/run/vst-portal-keep
  mkdir -p "$keep" && mount -t tmpfs -o mode=755 vst-portal-keep "$keep" || exit 1
  mkdir -p "$keep/tmp" && mount --bind /tmp "$keep/tmp" || exit 1
  mount -t tmpfs -o mode=1777 vst-portal-tmp /tmp || exit 1
  n=0
  # Binds the kept `from` at `to`, a folder or a file like it.
  bind_back() {
    if [ -d "$1" ]; then mkdir -p "$2"; else mkdir -p "$(dirname "$2")" && touch "$2"; fi
    mount --bind "$1" "$2"
  }
  reach() {
    local p="$1" cur="" part
    case "$p" in
      /tmp/*)
        local sub="${p#/tmp/}"
        local top="/tmp/${sub%%/*}"
        [ -e "$top" ] || bind_back "$keep/tmp/${sub%%/*}" "$top" || return 1 ;;
    esac
    local IFS=/
    for part in ${p#/}; do
      cur="$cur/$part"
      [ "$cur" = "$p" ] && return 0
      as_nobody test -x "$cur" && continue
      # Closed to nobody: keep it, cover it, and put back the one path below.
      n=$((n + 1))
      mkdir -p "$keep/$n" && mount --bind "$cur" "$keep/$n" || return 1
      mount -t tmpfs -o mode=755 vst-portal-reach "$cur" || return 1
      bind_back "$keep/$n/${p#"$cur"/}" "$p"
      return
    done
  }
  for p in "${needed[@]}"; do
    reach "$p" || exit 1
  done
  as_nobody test -r "$0" || {
    echo "with_portal_stack: the user nobody cannot read $0" >&2
    exit 1
  }
  cd "$PWD" 2>/dev/null || cd /
  exec /usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups -- /usr/bin/env -i \
    PATH=/usr/bin:/bin LANG=C.UTF-8 VST_VISTREL="${VST_VISTREL:-}" /bin/bash "$0" --inner \
    "${args[@]}" -- "$@"
fi

if [ "$inner" = 0 ]; then
  # Not root: one stack at a time on this machine, for the wlr back end's file.
  exec 9>"${TMPDIR:-/tmp}/vistrel-portal-stack.lock"
  flock 9
fi

stack="$(mktemp -d "${TMPDIR:-/tmp}/vst-portal.XXXXXX")"
mkdir -p "$stack/run" "$stack/home/.config"
chmod 700 "$stack/run"
pids=()
cleanup() {
  # By process id, the last started first; SIGKILL after a grace period.
  local p
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[$i]}" 2>/dev/null; done
  for _ in $(seq 1 40); do
    local alive=0
    for p in "${pids[@]}"; do kill -0 "$p" 2>/dev/null && alive=1; done
    [ "$alive" = 0 ] && break
    sleep 0.05
  done
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
  rm -rf "$stack"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

export HOME="$stack/home" XDG_RUNTIME_DIR="$stack/run" XDG_CURRENT_DESKTOP=sway
export VST_STACK_DIR="$stack"
unset WAYLAND_DISPLAY DISPLAY

# A picture every pixel of which is its own colour, mostly.
/usr/bin/python3 - "$stack/picture.png" <<'EOF'
import sys
from PIL import Image
im = Image.new("RGB", (320, 200))
im.putdata([((x * 7) % 256, (y * 5) % 256, (x * y) % 256) for y in range(200) for x in range(320)])
im.save(sys.argv[1])
EOF

if [ "$mode" = sway ]; then
  cat >"$stack/sway.conf" <<'EOF'
output HEADLESS-1 resolution 800x600 bg #336699 solid_color
default_border none
EOF
  [ "$xwayland" = 1 ] || echo "xwayland disable" >>"$stack/sway.conf"
  WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    sway -c "$stack/sway.conf" >"$stack/sway.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 100); do
    ls "$stack/run"/wayland-? >/dev/null 2>&1 && break
    sleep 0.05
  done
  sock="$(basename "$(ls "$stack/run"/wayland-? 2>/dev/null | head -n1)")"
  [ -n "$sock" ] || { cat "$stack/sway.log" >&2; echo "with_portal_stack: sway did not start" >&2; exit 1; }
  export VST_STACK_WAYLAND="$sock"
fi

# The session bus. With sway, the session's own configuration: the portals
# start on demand and see sway's socket. Otherwise a bus that knows no services.
if [ "$mode" = sway ]; then
  cat >"$stack/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <include>/usr/share/dbus-1/session.conf</include>
  <listen>unix:path=$stack/run/bus</listen>
</busconfig>
EOF
else
  mkdir -p "$stack/services"
  cat >"$stack/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$stack/run/bus</listen>
  <auth>EXTERNAL</auth>
  <servicedir>$stack/services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
fi
WAYLAND_DISPLAY="${VST_STACK_WAYLAND:-}" dbus-daemon --config-file="$stack/bus.conf" --nofork \
  --nopidfile >"$stack/dbus.log" 2>&1 &
pids+=($!)
export DBUS_SESSION_BUS_ADDRESS="unix:path=$stack/run/bus"
for _ in $(seq 1 100); do
  [ -S "$stack/run/bus" ] && break
  sleep 0.05
done
[ -S "$stack/run/bus" ] || { cat "$stack/dbus.log" >&2; echo "with_portal_stack: no session bus" >&2; exit 1; }

if [ "$mode" = sway ]; then
  WAYLAND_DISPLAY="$sock" pipewire >"$stack/pipewire.log" 2>&1 &
  pids+=($!)
  WAYLAND_DISPLAY="$sock" weston-image "$stack/picture.png" >"$stack/weston-image.log" 2>&1 &
  pids+=($!)
  # The portal once, before the program is judged: its first call fails now
  # and then, so up to five tries, each compared with grim's picture.
  ok=0
  for _ in 1 2 3 4 5; do
    if WAYLAND_DISPLAY="$sock" /usr/bin/python3 "$here/portal_check.py" "$stack" >>"$stack/check.log" 2>&1; then
      ok=1
      break
    fi
    sleep 0.3
  done
  if [ "$ok" = 0 ]; then
    cat "$stack"/*.log >&2
    echo "with_portal_stack: the portal's picture never equalled grim's" >&2
    exit 1
  fi
elif [ "$mode" = fake ]; then
  export FAKE_PORTAL_LOG="$stack/fake.log"
  : >"$FAKE_PORTAL_LOG"
  /usr/bin/python3 "$here/fake_portal.py" "$fake" "$stack/picture.png" >"$stack/fake.out" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 100); do
    grep -q ready "$stack/fake.out" 2>/dev/null && break
    sleep 0.05
  done
  grep -q ready "$stack/fake.out" || { cat "$stack/fake.out" >&2; echo "with_portal_stack: the fake portal did not start" >&2; exit 1; }
fi

if [ "$xwayland" = 1 ]; then
  # The command is an X client of sway's XWayland, in a Wayland session as a
  # user's would be: no switch, the portal chosen by the session.
  if [ "$inner" = 1 ]; then export DISPLAY=:0; else export DISPLAY="$(grep -o 'DISPLAY=[^ ]*' "$stack/sway.log" | head -n1)"; fi
  export WAYLAND_DISPLAY="$sock" XDG_SESSION_TYPE=wayland
  "$@"
  status=$?
else
  export VST_X11_PORTAL=1
  "$xvfb" --size 800x600x24 "$@"
  status=$?
fi
[ "$status" = 0 ] || { echo "---- the stack's logs ----" >&2; tail -n 20 "$stack"/*.log >&2; }
exit "$status"
