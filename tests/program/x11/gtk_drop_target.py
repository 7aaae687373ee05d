#!/usr/bin/python3
"""An independent drop target for checking the tests' XDND source: a GTK
window at (0, 0), 300 x 200, that takes text/uri-list. It prints each URI it
gets, one a line, then "done", and ends; after 15 s without a drop it prints
"timeout" and ends."""
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402


def received(widget, context, x, y, data, info, time):
    for uri in data.get_uris():
        print(uri)
    print("done", flush=True)
    Gtk.drag_finish(context, True, False, time)
    GLib.timeout_add(200, Gtk.main_quit)


def main():
    win = Gtk.Window(title="gtk drop target")
    win.set_default_size(300, 200)
    win.move(0, 0)
    win.drag_dest_set(Gtk.DestDefaults.ALL, [], Gdk.DragAction.COPY)
    win.drag_dest_add_uri_targets()
    win.connect("drag-data-received", received)
    win.connect("map-event", lambda *a: print("ready", flush=True))
    GLib.timeout_add(15000, lambda: (print("timeout", flush=True), Gtk.main_quit()))
    win.show_all()
    Gtk.main()
    return 0


if __name__ == "__main__":
    sys.exit(main())
