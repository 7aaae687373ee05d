#!/usr/bin/python3
# The stack's check before a test judges the program: weston-image's picture is
# on sway's output, and one Screenshot through the portal equals grim's capture
# of the same output. The portal's file is copied at once (the wlr back end
# writes every screenshot at one path). Exit 0 when both hold.
#   portal_check.py STACK_DIR      (WAYLAND_DISPLAY and DBUS_SESSION_BUS_ADDRESS set)
import io
import shutil
import subprocess
import sys
import time

from gi.repository import Gio, GLib
from PIL import Image, ImageChops

stack = sys.argv[1]


def grim():
    out = subprocess.run(["/usr/bin/grim", "-"], capture_output=True, timeout=10).stdout
    return Image.open(io.BytesIO(out)).convert("RGB")


# weston-image has drawn its picture: the output holds many colours.
deadline = time.time() + 10
while True:
    g = grim()
    if len(g.getcolors(1 << 20) or []) > 1000:
        break
    if time.time() > deadline:
        sys.exit("weston-image's picture never showed")
    time.sleep(0.1)

bus = Gio.bus_get_sync(Gio.BusType.SESSION)
token = "check%d" % int(time.time() * 1000)
path = "/org/freedesktop/portal/desktop/request/%s/%s" % (
    bus.get_unique_name()[1:].replace(".", "_"), token)
loop = GLib.MainLoop()
answer = {}


def on_response(conn, sender, obj, iface, sig, params):
    answer["r"] = params.unpack()
    loop.quit()


bus.signal_subscribe(None, "org.freedesktop.portal.Request", "Response", path, None, 0,
                     on_response)
bus.call_sync("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
              "org.freedesktop.portal.Screenshot", "Screenshot",
              GLib.Variant("(sa{sv})", ("", {"handle_token": GLib.Variant("s", token),
                                             "interactive": GLib.Variant("b", False)})),
              None, 0, 20000, None)
GLib.timeout_add(20000, loop.quit)
loop.run()
code, results = answer.get("r", (None, {}))
if code != 0:
    sys.exit("the portal answered %r" % (code,))
copy = stack + "/portal-check.png"
shutil.copyfile(results["uri"][len("file://"):], copy)
shot = Image.open(copy).convert("RGB")
g = grim()
if shot.size != g.size or ImageChops.difference(shot, g).getbbox() is not None:
    sys.exit("the portal's picture differs from grim's")
g.save(stack + "/grim-check.png")
print("portal ok", shot.size)
