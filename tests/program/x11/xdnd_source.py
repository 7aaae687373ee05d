#!/usr/bin/python3
"""A small XDND (version 5) drag source for the tests: drags files to a point
of the screen and drops them there, as a file manager does.

    xdnd_source.py X Y FILE...

It finds the XdndAware window under (X, Y), sends XdndEnter (text/uri-list and
two other types in XdndTypeList), XdndPosition, waits for XdndStatus, then
XdndDrop, answers the target's request for the list, and waits for
XdndFinished. It prints one line:
    status=<0|1> finished=<0|1|none>
(status: the target would take the drop; finished: bit 0 of XdndFinished, or
none when no aware window is there or nothing came back within 10 s). Exit 0
when it ran through, 2 on a usage error.
"""
import contextlib
import io
import sys
import time
import urllib.parse

from Xlib import X, Xatom, display
from Xlib.protocol import event


def uri(path):
    return "file://" + urllib.parse.quote(path, safe="/")


def aware_window(root, x, y, aware):
    """The window under (x, y) that carries XdndAware: a top-level window, or
    the client inside a window manager's frame."""
    w = root
    for _ in range(8):
        child = w.translate_coords(root, x, y).child
        if not child:
            return None
        if child.get_full_property(aware, Xatom.ATOM) is not None:
            return child
        w = child
    return None


def main():
    if len(sys.argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    x, y = int(sys.argv[1]), int(sys.argv[2])
    files = sys.argv[3:]
    data = "".join(uri(f) + "\r\n" for f in files).encode("utf-8")

    with contextlib.redirect_stdout(io.StringIO()):  # Xlib's word on a missing xauthority
        d = display.Display()
    root = d.screen().root
    atom = lambda n: d.intern_atom(n)
    aware, enter, position, status_a = atom("XdndAware"), atom("XdndEnter"), atom("XdndPosition"), atom("XdndStatus")
    drop, finished_a, leave = atom("XdndDrop"), atom("XdndFinished"), atom("XdndLeave")
    selection, type_list, copy = atom("XdndSelection"), atom("XdndTypeList"), atom("XdndActionCopy")
    uri_list, text_plain, moz = atom("text/uri-list"), atom("text/plain"), atom("text/x-moz-url")

    src = root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
    src.change_property(type_list, Xatom.ATOM, 32, [text_plain, uri_list, moz])
    src.set_selection_owner(selection, X.CurrentTime)
    d.flush()

    target = aware_window(root, x, y, aware)
    if target is None:
        print("status=0 finished=none")
        return 0

    def send(kind, l):
        ev = event.ClientMessage(window=target, client_type=kind, data=(32, l))
        target.send_event(ev, event_mask=0)
        d.flush()

    send(enter, [src.id, (5 << 24) | 1, 0, 0, 0])
    send(position, [src.id, 0, (x << 16) | y, X.CurrentTime, copy])
    accepted = None
    finished = None
    deadline = time.time() + 10
    dropped = False
    refusals = 0
    while time.time() < deadline and finished is None:
        while d.pending_events():
            e = d.next_event()
            if e.type == X.ClientMessage and e.client_type == status_a:
                accepted = e.data[1][1] & 1
            elif e.type == X.ClientMessage and e.client_type == finished_a:
                finished = e.data[1][1] & 1
            elif e.type == X.SelectionRequest:
                req = e
                prop = req.property if req.property != X.NONE else req.target
                if req.target == uri_list:
                    req.requestor.change_property(prop, uri_list, 8, data)
                else:
                    prop = X.NONE
                notify = event.SelectionNotify(time=req.time, requestor=req.requestor,
                                               selection=req.selection, target=req.target,
                                               property=prop)
                req.requestor.send_event(notify, event_mask=0)
                d.flush()
        if accepted is not None and not dropped:
            if accepted:
                dropped = True
                send(drop, [src.id, 0, X.CurrentTime, 0, 0])
            elif refusals < 20:
                # The pointer moves on a little, as in a real drag: a target may
                # answer the first position before it knows.
                refusals += 1
                accepted = None
                send(position, [src.id, 0, (x << 16) | y, X.CurrentTime, copy])
            else:
                send(leave, [src.id, 0, 0, 0, 0])
                break
        time.sleep(0.05)
    print("status=%d finished=%s" % (accepted or 0, "none" if finished is None else finished))
    return 0


if __name__ == "__main__":
    sys.exit(main())
