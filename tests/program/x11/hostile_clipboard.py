#!/usr/bin/python3
"""A hostile other program on the X clipboard, for the tests.

    hostile_clipboard.py MODE [SECONDS]

As an owner it takes CLIPBOARD, prints "ready" and serves for SECONDS (30):
  endless-incr   image/png as an INCR transfer whose pieces never end
  trickle-incr   image/png as an INCR transfer of one byte every 1.5 s
  targets-incr   the format list (TARGETS) itself as an endless INCR transfer
  targets-trickle  the format list as an INCR transfer of one atom every 1.5 s
  huge-png       a 16384 x 16384 PNG (a few KB: one-bit grey, all black)
  huge-bmp       a 58-byte image/bmp whose header claims 16384 x 16384 at 24 bits
  png-and-bmp    image/bmp (listed first) of a red 16 x 16 picture and image/png
                 of a green one: a paste must take the PNG
  text-and-png   UTF8_STRING and STRING (listed first) of two lines of text, with
                 letters Windows-1252 has and some it lacks, and image/png of a
                 green 40 x 30 picture; what it serves of each goes to the log
  text-endless-incr  UTF8_STRING as an INCR transfer whose pieces never end
As a requestor:
  stall-requestor  asks the owner for image/png, takes the INCR announcement and
                 the first piece, leaves the second unread for 11 s, then reads
                 it and prints "dropped" if no further piece comes (the owner let
                 the transfer go) or "served" if one does.
  slow-reader OUT  asks the owner for image/bmp, takes the INCR announcement and
                 the first piece, prints "started", waits 3 s, then reads the
                 rest as it comes and writes the whole file to OUT ("done"), or
                 says what went wrong.
  multiple-none  asks the owner for MULTIPLE with three pairs: TARGETS into a
                 property, TIMESTAMP with the property None, TIMESTAMP into a
                 property; prints "ok" when the answer refuses the None pair alone
                 and fills the other two, else what it got.
"""
import struct
import sys
import time
import zlib

from Xlib import X, Xatom, display
from Xlib.protocol import event

PIECE = 200 * 1024  # one request of python-xlib, which has no big requests


def huge_png():
    w = h = 16384
    row = b"\0" + b"\0" * (w // 8)  # filter none, 2048 bytes of black
    comp = zlib.compressobj(9)
    data = b"".join(comp.compress(row) for _ in range(h)) + comp.flush()

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    ihdr = struct.pack(">IIBBBBB", w, h, 1, 0, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", data) +
            chunk(b"IEND", b""))


def huge_bmp():
    info = struct.pack("<IiiHHIIiiII", 40, 16384, 16384, 1, 24, 0, 0, 2835, 2835, 0, 0)
    head = b"BM" + struct.pack("<IHHI", 14 + len(info) + 4, 0, 0, 54)
    return head + info + b"\0\0\0\0"


# Two lines: Latin letters Windows-1252 has, Greek and a CJK word it lacks.
TEXT = "Gr\u00fc\u00dfe, caf\u00e9 \u20ac5\n\u0391\u03b2\u03b3 \u65e5\u672c\n"


def solid_png(rgb, size=16, height=None):
    height = height or size
    row = b"\0" + bytes(rgb) * size
    data = zlib.compress(row * height)

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    ihdr = struct.pack(">IIBBBBB", size, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", data) +
            chunk(b"IEND", b""))


def solid_bmp(rgb, size=16):
    row = bytes((rgb[2], rgb[1], rgb[0])) * size  # 48 bytes: no padding
    bits = row * size
    info = struct.pack("<IiiHHIIiiII", 40, size, size, 1, 24, 0, len(bits), 0, 0, 0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + 40 + len(bits), 0, 0, 54) + info + bits


class Owner:
    def __init__(self, mode):
        self.mode = mode
        self.d = display.Display()
        self.w = self.d.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
        self.atom = lambda name: self.d.intern_atom(name)
        self.clip = self.atom("CLIPBOARD")
        self.targets = self.atom("TARGETS")
        self.incr = self.atom("INCR")
        self.png = self.atom("image/png")
        self.bmp = self.atom("image/bmp")
        self.utf8 = self.atom("UTF8_STRING")
        self.offer = {"huge-bmp": self.bmp, "text-endless-incr": self.utf8}.get(mode, self.png)
        self.body = {"huge-png": huge_png, "huge-bmp": huge_bmp}.get(mode, lambda: b"")()
        self.transfers = {}  # (requestor window id, property) -> [window, type, next piece time]
        self.w.set_selection_owner(self.clip, X.CurrentTime)
        self.d.sync()

    def notify(self, rq, prop):
        ev = event.SelectionNotify(time=rq.time, requestor=rq.requestor,
                                           selection=rq.selection, target=rq.target,
                                           property=prop)
        rq.requestor.send_event(ev)

    def start_incr(self, rq, kind, announced):
        rq.requestor.change_attributes(event_mask=X.PropertyChangeMask)
        rq.requestor.change_property(rq.property, self.incr, 32, [announced])
        self.transfers[(rq.requestor.id, rq.property)] = [rq.requestor, kind, 0.0]
        self.notify(rq, rq.property)

    def serve(self, rq):
        if rq.target == self.targets:
            if self.mode == "targets-incr":
                return self.start_incr(rq, Xatom.ATOM, 1 << 30)
            if self.mode == "targets-trickle":
                return self.start_incr(rq, Xatom.ATOM, 1000)
            offered = {"png-and-bmp": [self.bmp, self.png],
                       "text-and-png": [self.utf8, Xatom.STRING, self.png]}.get(
                           self.mode, [self.offer])
            rq.requestor.change_property(rq.property, Xatom.ATOM, 32, [self.targets] + offered)
            return self.notify(rq, rq.property)
        if self.mode == "png-and-bmp" and rq.target in (self.png, self.bmp):
            body = solid_png((0, 200, 0)) if rq.target == self.png else solid_bmp((200, 0, 0))
            rq.requestor.change_property(rq.property, rq.target, 8, body)
            return self.notify(rq, rq.property)
        if self.mode == "text-and-png" and rq.target in (self.utf8, Xatom.STRING, self.png):
            if rq.target == self.png:
                body = solid_png((0, 200, 0), 40, 30)
            else:
                body = TEXT.encode("utf-8" if rq.target == self.utf8 else "latin-1", "replace")
            print("served", self.d.get_atom_name(rq.target), flush=True)
            rq.requestor.change_property(rq.property, rq.target, 8, body)
            return self.notify(rq, rq.property)
        if rq.target != self.offer or self.mode.startswith("targets-"):
            return self.notify(rq, X.NONE)
        if self.mode in ("endless-incr", "text-endless-incr"):
            return self.start_incr(rq, self.offer, 1 << 30)
        if self.mode == "trickle-incr":
            return self.start_incr(rq, self.png, 1000)
        rq.requestor.change_property(rq.property, self.offer, 8, self.body)
        self.notify(rq, rq.property)

    def piece(self, key):
        window, kind, _ = self.transfers[key]
        if self.mode in ("trickle-incr", "targets-trickle"):
            self.transfers[key][2] = time.monotonic() + 1.5
            return
        if kind == Xatom.ATOM:
            window.change_property(key[1], kind, 32, [self.targets] * (PIECE // 4))
        else:
            window.change_property(key[1], kind, 8, b"\x55" * PIECE)

    def run(self, seconds):
        print("ready", flush=True)
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            now = time.monotonic()
            for key, (window, kind, due) in list(self.transfers.items()):
                if due and now >= due:
                    self.transfers[key][2] = 0.0
                    if kind == Xatom.ATOM:
                        window.change_property(key[1], kind, 32, [self.targets])
                    else:
                        window.change_property(key[1], kind, 8, b"\x55")
            self.d.flush()
            if not self.d.pending_events():
                time.sleep(0.01)
                continue
            e = self.d.next_event()
            if e.type == X.SelectionRequest:
                self.serve(e)
            elif e.type == X.PropertyNotify and e.state == X.PropertyDelete:
                key = (e.window.id, e.atom)
                if key in self.transfers:
                    self.piece(key)
            elif e.type == X.SelectionClear:
                return


class IncrRequestor:
    """Asks the CLIPBOARD's owner for `target` into a property of its own
    window and takes the answer's INCR announcement; `error` says what went
    wrong instead."""

    def __init__(self, target, prop_name):
        d = self.d = display.Display()
        self.w = d.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent,
                                               event_mask=X.PropertyChangeMask)
        self.prop = d.intern_atom(prop_name)
        self.w.convert_selection(d.intern_atom("CLIPBOARD"), d.intern_atom(target), self.prop,
                                 X.CurrentTime)
        d.flush()
        self.error = None
        e = self.next_event(10)
        while e is not None and e.type != X.SelectionNotify:
            e = self.next_event(10)
        if e is None or e.property == X.NONE:
            self.error = "no answer"
            return
        r = self.w.get_full_property(self.prop, X.AnyPropertyType)
        if r is None or r.property_type != d.intern_atom("INCR"):
            self.error = "not in pieces"
            return
        self.ask()  # for the first piece

    def next_event(self, timeout):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if self.d.pending_events():
                return self.d.next_event()
            time.sleep(0.005)
        return None

    def new_value(self, timeout):
        """Waits for the next piece to be there."""
        end = time.monotonic() + timeout
        while True:
            e = self.next_event(end - time.monotonic())
            if e is None:
                return False
            if (e.type == X.PropertyNotify and e.atom == self.prop and
                    e.state == X.PropertyNewValue):
                return True

    def take(self):
        """The piece that is there (b"" for the end), not yet asking for the next."""
        r = self.w.get_full_property(self.prop, X.AnyPropertyType)
        return bytes(r.value) if r is not None else b""

    def ask(self):
        """Deletes the property: the owner's cue for the next piece."""
        self.w.delete_property(self.prop)
        self.d.flush()


def stall_requestor():
    r = IncrRequestor("image/png", "VST_STALL")
    if r.error:
        print(r.error, flush=True)
        return 1
    if not r.new_value(5):
        print("no first piece", flush=True)
        return 1
    r.take()
    r.ask()  # and the second
    if not r.new_value(5):
        print("no second piece", flush=True)
        return 1
    print("stalled", flush=True)
    time.sleep(11)  # the second piece is left unread
    r.take()
    r.ask()
    print("served" if r.new_value(3) else "dropped", flush=True)
    return 0


def slow_reader(out):
    r = IncrRequestor("image/bmp", "VST_SLOW")
    if r.error:
        print(r.error, flush=True)
        return 1
    data = b""
    while True:
        if not r.new_value(5):
            print("stopped after", len(data), "bytes", flush=True)
            return 1
        piece = r.take()
        if data == b"" and piece:
            print("started", flush=True)
            time.sleep(3)
        r.ask()
        if not piece:
            break
        data += piece
    with open(out, "wb") as f:
        f.write(data)
    print("done", len(data), flush=True)
    return 0


def multiple_none():
    d = display.Display()
    w = d.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
    a = d.intern_atom
    pairs_prop, p1, p3 = a("VST_PAIRS"), a("VST_P1"), a("VST_P3")
    targets, stamp = a("TARGETS"), a("TIMESTAMP")
    w.change_property(pairs_prop, a("ATOM_PAIR"), 32, [targets, p1, stamp, X.NONE, stamp, p3])
    w.convert_selection(a("CLIPBOARD"), a("MULTIPLE"), pairs_prop, X.CurrentTime)
    d.flush()
    end = time.monotonic() + 10
    e = None
    while time.monotonic() < end:
        if d.pending_events():
            e = d.next_event()
            if e.type == X.SelectionNotify:
                break
        time.sleep(0.01)
    if e is None or e.type != X.SelectionNotify or e.property == X.NONE:
        print("no answer", flush=True)
        return 1
    got = w.get_full_property(pairs_prop, X.AnyPropertyType)
    answer = list(got.value) if got else []
    have1 = w.get_full_property(p1, X.AnyPropertyType)
    have3 = w.get_full_property(p3, X.AnyPropertyType)
    want = [targets, p1, stamp, X.NONE, stamp, p3]
    if answer == want and have1 is not None and have3 is not None:
        print("ok", flush=True)
    else:
        print("got", answer, "want", want, "p1", have1 is not None, "p3", have3 is not None,
              flush=True)
    return 0


def main():
    mode = sys.argv[1]
    if mode == "stall-requestor":
        return stall_requestor()
    if mode == "slow-reader":
        return slow_reader(sys.argv[3])
    if mode == "multiple-none":
        return multiple_none()
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 30
    Owner(mode).run(seconds)
    return 0


if __name__ == "__main__":
    sys.exit(main())
