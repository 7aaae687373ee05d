#!/usr/bin/python3
# A stand-in for the desktop's screenshot portal on a private session bus, for
# the tests of the program's side: it owns org.freedesktop.portal.Desktop and
# answers Screenshot as the modes say.
#   fake_portal.py picture FILE.png   response 0, uri file://FILE.png
#   fake_portal.py cancel             response 1 (the user cancelled)
#   fake_portal.py refuse             response 2 (the desktop refused)
#   fake_portal.py noscreenshot       the portal is there, without a Screenshot interface
#   fake_portal.py spoofed FILE.png   as picture, but another peer on the bus answers first,
#                                     with a response 0 that names a file which is not there
# Each request it answered is one line "screenshot" in FILE given by
# FAKE_PORTAL_LOG, so that a test can count them. It prints "ready" once it owns its name.
import os
import sys

from gi.repository import Gio, GLib

SCREENSHOT_XML = """
<node>
  <interface name="org.freedesktop.portal.Screenshot">
    <method name="Screenshot">
      <arg type="s" name="parent_window" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="handle" direction="out"/>
    </method>
    <property name="version" type="u" access="read"/>
  </interface>
</node>
"""
OTHER_XML = """
<node>
  <interface name="org.freedesktop.portal.Settings">
    <property name="version" type="u" access="read"/>
  </interface>
</node>
"""

mode = sys.argv[1]
picture = os.path.abspath(sys.argv[2]) if mode in ("picture", "spoofed") else ""
codes = {"picture": 0, "spoofed": 0, "cancel": 1, "refuse": 2}
log = os.environ.get("FAKE_PORTAL_LOG", "")
spoofers = []


def answer(conn, sender, handle):
    results = {}
    if picture:
        results["uri"] = GLib.Variant("s", "file://" + picture.replace(" ", "%20"))
    conn.emit_signal(sender, handle, "org.freedesktop.portal.Request", "Response",
                     GLib.Variant("(ua{sv})", (codes[mode], results)))
    return False


def on_call(conn, sender, path, iface, method, params, invocation):
    options = params.unpack()[1]
    token = options.get("handle_token", "t")
    handle = "/org/freedesktop/portal/desktop/request/%s/%s" % (
        sender[1:].replace(".", "_"), token)
    if log:
        with open(log, "a") as f:
            f.write("screenshot\n")
    invocation.return_value(GLib.Variant("(o)", (handle,)))
    if mode == "spoofed":
        other = Gio.DBusConnection.new_for_address_sync(
            os.environ["DBUS_SESSION_BUS_ADDRESS"],
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
            Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        other.emit_signal(sender, handle, "org.freedesktop.portal.Request", "Response",
                          GLib.Variant("(ua{sv})", (0, {"uri": GLib.Variant(
                              "s", "file:///nonexistent/spoof.png")})))
        other.flush_sync(None)
        spoofers.append(other)
    GLib.timeout_add(300 if mode == "spoofed" else 30, answer, conn, sender, handle)


def on_get(conn, sender, path, iface, prop):
    return GLib.Variant("u", 2)


def on_bus(conn, name):
    xml = OTHER_XML if mode == "noscreenshot" else SCREENSHOT_XML
    info = Gio.DBusNodeInfo.new_for_xml(xml).interfaces[0]
    conn.register_object("/org/freedesktop/portal/desktop", info, on_call, on_get, None)


def on_name(conn, name):
    print("ready", flush=True)


loop = GLib.MainLoop()
Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.portal.Desktop",
                 Gio.BusNameOwnerFlags.NONE, on_bus, on_name, lambda c, n: loop.quit())
loop.run()
