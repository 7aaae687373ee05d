// Files dragged from other programs (XDND, version 5): our top-level windows
// that take files carry XdndAware; while a drag passes over one the source is
// told, at each XdndPosition, whether a window there takes files and
// text/uri-list is on offer; on XdndDrop the list is fetched from the
// XdndSelection, decoded (x11_urilist.h) and handed to the platform as one Drop
// event; XdndFinished goes back once the platform has answered whether the
// files were taken.
#include "display/x11/x11_internal.h"
#include "display/x11/x11_urilist.h"
#include <X11/Xatom.h>
#include <unistd.h>

namespace vst::display::x11 {

namespace {

constexpr long kXdndVersion = 5;

std::string HostName() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

} // namespace

void X11Backend::xdndInit() {
    Dnd& d = dnd_;
    d.aware = XInternAtom(dpy_, "XdndAware", False);
    d.enter = XInternAtom(dpy_, "XdndEnter", False);
    d.position = XInternAtom(dpy_, "XdndPosition", False);
    d.status = XInternAtom(dpy_, "XdndStatus", False);
    d.leave = XInternAtom(dpy_, "XdndLeave", False);
    d.drop = XInternAtom(dpy_, "XdndDrop", False);
    d.finished = XInternAtom(dpy_, "XdndFinished", False);
    d.selection = XInternAtom(dpy_, "XdndSelection", False);
    d.typeList = XInternAtom(dpy_, "XdndTypeList", False);
    d.actionCopy = XInternAtom(dpy_, "XdndActionCopy", False);
    d.uriList = XInternAtom(dpy_, "text/uri-list", False);
    d.property = XInternAtom(dpy_, "VST_XDND_DATA", False);
}

void X11Backend::xdndMark(Window w, bool accepts) {
    if (!w) return;
    if (accepts) {
        long version = kXdndVersion;
        XChangeProperty(dpy_, w, dnd_.aware, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&version), 1);
    } else {
        XDeleteProperty(dpy_, w, dnd_.aware);
    }
    XFlush(dpy_);
}

void X11Backend::setSurfaceAcceptsDrops(SurfaceId id, bool accepts) {
    if (Surf* s = find(id)) xdndMark(s->win, accepts);
}

void X11Backend::xdndSend(Window to, Atom type, long l0, long l1, long l2, long l3, long l4) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = to;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    e.xclient.data.l[0] = l0;
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    ErrorTrap trap(dpy_); // the source may be gone
    XSendEvent(dpy_, to, False, NoEventMask, &e);
    trap.failed();
}

// The types a source offers: up to three in XdndEnter, else its XdndTypeList.
static bool OffersUriList(Display* dpy, const XClientMessageEvent& cm, Atom typeList,
                          Atom uriList) {
    if (!(cm.data.l[1] & 1)) {
        for (int i = 2; i <= 4; ++i)
            if (Atom(cm.data.l[i]) == uriList) return true;
        return false;
    }
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    ErrorTrap trap(dpy);
    if (XGetWindowProperty(dpy, Window(cm.data.l[0]), typeList, 0, 1024, False, XA_ATOM, &type,
                           &format, &n, &after, &data) == Success &&
        data && format == 32) {
        auto* atoms = reinterpret_cast<Atom*>(data);
        for (unsigned long i = 0; i < n; ++i)
            found = found || atoms[i] == uriList;
    }
    if (data) XFree(data);
    trap.failed();
    return found;
}

bool X11Backend::xdndClientMessage(const XClientMessageEvent& cm) {
    Dnd& d = dnd_;
    Atom t = cm.message_type;
    if (t != d.enter && t != d.position && t != d.leave && t != d.drop) return false;
    Window source = Window(cm.data.l[0]);
    if (t == d.enter) {
        d.source = source;
        d.fetching = false;
        d.target = cm.window;
        d.version = int((unsigned long)cm.data.l[1] >> 24);
        d.offered = OffersUriList(dpy_, cm, d.typeList, d.uriList);
        d.accepting = false;
        return true;
    }
    if (source != d.source) return true; // a drag we were not told of
    if (t == d.leave) {
        d.source = 0;
        return true;
    }
    if (t == d.position) {
        d.pos = Point{int(int16_t(((unsigned long)cm.data.l[2] >> 16) & 0xffff)),
                      int(int16_t((unsigned long)cm.data.l[2] & 0xffff))};
        d.target = cm.window;
        d.surface = surfaceOf(cm.window);
        d.accepting = d.offered && d.surface && dropWanted(d.surface, d.pos);
        // Bit 1: keep sending positions, as the answer changes from window to window.
        xdndSend(source, d.status, long(cm.window), (d.accepting ? 1 : 0) | 2, 0, 0,
                 d.accepting ? long(d.actionCopy) : 0);
        return true;
    }
    // XdndDrop.
    Time when = d.version >= 1 ? Time(cm.data.l[2]) : CurrentTime;
    if (!d.accepting) {
        xdndSend(source, d.finished, long(cm.window), 0, 0, 0, 0);
        d.source = 0;
        return true;
    }
    d.fetching = true;
    XConvertSelection(dpy_, d.selection, d.uriList, d.property, cm.window, when);
    XFlush(dpy_);
    return true;
}

bool X11Backend::xdndSelectionNotify(const XSelectionEvent& se) {
    Dnd& d = dnd_;
    if (se.selection != d.selection || !d.fetching) return false;
    d.fetching = false;
    Window source = d.source, target = d.target;
    d.source = 0;
    std::vector<std::string> paths;
    if (se.property != None) {
        Atom type = 0;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(dpy_, se.requestor, se.property, 0, long(kUriListMaxBytes / 4), True,
                               AnyPropertyType, &type, &format, &n, &after, &data) == Success &&
            data && format == 8) {
            std::string list(reinterpret_cast<char*>(data), n);
            // A list longer than we read: its last line may be cut, so it goes.
            if (after > 0) list.erase(list.rfind('\n') + 1);
            paths = DecodeUriList(list, HostName());
        }
        if (data) XFree(data);
    }
    if (paths.empty()) {
        xdndSend(source, d.finished, long(target), 0, 0, 0, 0);
        return true;
    }
    uint32_t id = d.nextRequest++;
    d.pending[id] = Dnd::Pending{source, target};
    Event ev;
    ev.type = EventType::Drop;
    ev.surface = surfaceOf(target);
    ev.pos = d.pos;
    ev.paths = std::move(paths);
    ev.requestId = id;
    ev.time = uint32_t(se.time);
    queue_.push_back(ev);
    return true;
}

void X11Backend::dropFinished(uint32_t requestId, bool taken) {
    auto it = dnd_.pending.find(requestId);
    if (it == dnd_.pending.end()) return;
    xdndSend(it->second.source, dnd_.finished, long(it->second.target), taken ? 1 : 0,
             taken ? long(dnd_.actionCopy) : 0, 0, 0);
    dnd_.pending.erase(it);
    XFlush(dpy_);
}

} // namespace vst::display::x11
