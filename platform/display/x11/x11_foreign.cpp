// The X11 backend's view of the windows of other programs: which window lies
// under a point, a window's frame, client area and title, raising one, and the
// desktop icons other programs of this platform show.
#include "display/x11/x11_internal.h"
#include "core/cp1252.h"
#include <X11/Xatom.h>

namespace vst::display::x11 {

// Looks at other programs' windows through the server's window tree. A window manager puts a
// program's window inside a frame, so clientOf searches down from a child of the root for the
// managed window, and topLevelOf climbs from a window back to the root's child. hitTest hands out
// the managed window as a ForeignId, which foreignInfo and raiseForeign take back. Such windows
// can vanish between two requests: the entry points hold an ErrorTrap, and the helpers topLevelOf,
// clientOf and titleOf rely on their caller's.
Window X11Backend::topLevelOf(Window w) {
    for (int depth = 0; depth < 64 && w; ++depth) {
        Window r = 0, parent = 0, *kids = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(dpy_, w, &r, &parent, &kids, &n)) return 0;
        if (kids) XFree(kids);
        if (parent == root_ || parent == 0) return w;
        w = parent;
    }
    return 0;
}

std::vector<Rect> X11Backend::foreignDesktopIcons() {
    std::vector<Rect> out;
    ErrorTrap trap(dpy_);
    Window r = 0, parent = 0, *tops = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(dpy_, root_, &r, &parent, &tops, &n)) return out;
    for (unsigned int i = 0; i < n; ++i) {
        XWindowAttributes wa;
        // A window destroyed since the tree was read fails here and is skipped, like an unmapped
        // one.
        if (!XGetWindowAttributes(dpy_, tops[i], &wa) || wa.map_state != IsViewable) continue;
        Window client = clientOf(tops[i]);
        if (surfaceOf(client)) continue; // one of ours
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        bool icon = false;
        // The length counts units of four bytes, so up to 32 bytes are read. The role looked for
        // has 16, and a longer one cannot compare equal.
        if (XGetWindowProperty(dpy_, client, atoms_->wmWindowRole, 0, 8, False, XA_STRING, &type,
                               &format, &count, &after, &data) == Success &&
            data && format == 8)
            icon = std::string(reinterpret_cast<char*>(data), count) == "vst-desktop-icon";
        if (data) XFree(data);
        XWindowAttributes ca;
        if (!icon || !XGetWindowAttributes(dpy_, client, &ca)) continue;
        // The client's own x and y would be relative to its frame, so its origin is translated to
        // the root.
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(dpy_, client, root_, 0, 0, &x, &y, &child);
        out.push_back(Rect{x, y, x + ca.width, y + ca.height});
    }
    if (tops) XFree(tops);
    return out;
}

// Searches level by level, starting with top itself and going at most three levels below it.
// Without a match the answer is top, which is right where no window manager has added a frame.
Window X11Backend::clientOf(Window top) {
    // The window the window manager manages carries WM_STATE; a bare server has none.
    std::vector<Window> level{top};
    for (int depth = 0; depth < 4 && !level.empty(); ++depth) {
        std::vector<Window> next;
        for (Window w : level) {
            Atom type = None;
            int format;
            unsigned long n, after;
            unsigned char* data = nullptr;
            // A read of length 0 fetches no value but still reports the type, and None means the
            // property is not there.
            XGetWindowProperty(dpy_, w, atoms_->wmState, 0, 0, False, AnyPropertyType, &type,
                               &format, &n, &after, &data);
            if (data) XFree(data);
            if (type != None) return w;
            Window r, parent, *kids = nullptr;
            unsigned int count = 0;
            if (XQueryTree(dpy_, w, &r, &parent, &kids, &count) && kids) {
                next.insert(next.end(), kids, kids + count);
                XFree(kids);
            }
        }
        level = std::move(next);
    }
    return top;
}

// Prefers the UTF-8 title, converted to Cp1252 and read up to 1024 * 4 = 4096 bytes, and falls
// back to the older WM_NAME as it stands.
std::string X11Backend::titleOf(Window w) {
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(dpy_, w, atoms_->netWmName, 0, 1024, False, atoms_->utf8String, &type,
                           &format, &n, &after, &data) == Success &&
        data && type == atoms_->utf8String) {
        title = Utf8ToCp1252(std::string(reinterpret_cast<char*>(data), n));
    } else {
        char* name = nullptr;
        if (XFetchName(dpy_, w, &name) && name) {
            title = name;
            XFree(name);
        }
    }
    if (data) XFree(data);
    return title;
}

// Sets at most one of the two results. Both stay 0 over the bare root, over a desktop window and
// after an error.
void X11Backend::hitTest(Point p, SurfaceId& ours, ForeignId& foreign) {
    ours = 0;
    foreign = 0;
    ErrorTrap trap(dpy_);
    Window r, parent, *kids = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(dpy_, root_, &r, &parent, &kids, &n)) return;
    Window top = 0;
    for (unsigned int i = n; i-- > 0 && !top;) { // topmost first
        Window w = kids[i];
        // The backend's overlay and clip_.win are passed over, so that the window beneath them is
        // found.
        if (w == overlay_.win || w == clip_.win) continue;
        XWindowAttributes wa;
        if (!XGetWindowAttributes(dpy_, w, &wa)) continue;
        if (wa.map_state != IsViewable || wa.c_class == InputOnly) continue;
        // X gives the position of the border's outer corner but a size without the border: x =
        // 100, width 200 and border 1 end at 302.
        Rect box{wa.x, wa.y, wa.x + wa.width + 2 * wa.border_width,
                 wa.y + wa.height + 2 * wa.border_width};
        if (box.contains(p.x, p.y)) top = w;
    }
    if (kids) XFree(kids);
    if (!top) return;
    if (SurfaceId id = surfaceOf(top)) {
        ours = id;
        return;
    }
    // Inside a window manager's frame even a surface of ours is not the root's child, so ownership
    // is tested again on the client.
    Window client = clientOf(top);
    if (SurfaceId id = surfaceOf(client)) {
        ours = id;
        return;
    }
    // A desktop program's window is the desktop itself.
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    bool desktop = false;
    if (XGetWindowProperty(dpy_, client, atoms_->netWmType, 0, 16, False, XA_ATOM, &type, &format,
                           &count, &after, &data) == Success &&
        data) {
        // Xlib delivers 32-bit properties as an array of longs, the size of an Atom, whatever the
        // width of a long. A window may list several types, and one match is enough.
        const Atom* types = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; ++i)
            desktop |= types[i] == atoms_->netTypeDesktop;
    }
    if (data) XFree(data);
    if (trap.failed() || desktop) return;
    foreign = ForeignId(client);
}

// Refuses our own surfaces. Use info only after true: an error noticed at the end gives false with
// the fields already filled in.
bool X11Backend::foreignInfo(ForeignId id, ForeignInfo& info) {
    Window w = Window(id);
    if (!w || surfaceOf(w)) return false;
    ErrorTrap trap(dpy_);
    XWindowAttributes wa;
    if (!XGetWindowAttributes(dpy_, w, &wa)) return false;
    int x = 0, y = 0;
    Window child;
    if (!XTranslateCoordinates(dpy_, w, root_, 0, 0, &x, &y, &child)) return false;
    // Without a frame this is w itself, and outer then differs from client by the border at most.
    Window top = topLevelOf(w);
    XWindowAttributes ta;
    if (!top || !XGetWindowAttributes(dpy_, top, &ta)) return false;
    info.client = Rect{x, y, x + wa.width, y + wa.height};
    info.outer = Rect{ta.x, ta.y, ta.x + ta.width + 2 * ta.border_width,
                      ta.y + ta.height + 2 * ta.border_width};
    info.title = titleOf(w);
    return !trap.failed();
}

bool X11Backend::raiseForeign(ForeignId id) {
    Window w = Window(id);
    if (!w || surfaceOf(w)) return false;
    ErrorTrap trap(dpy_);
    XWindowAttributes wa;
    if (!XGetWindowAttributes(dpy_, w, &wa)) return false;
    Window top = topLevelOf(w);
    if (!top) return false;
    // Stacking works among siblings, so the root's child has to be raised; raising a client inside
    // its frame would not bring it above other programs.
    XRaiseWindow(dpy_, top);
    // A window manager decides about focus itself and is asked. On a bare server we set it, but
    // only on a viewable window, since X refuses others.
    if (windowManagerRunning())
        sendNetActive(w, lastTime_);
    else if (wa.map_state == IsViewable)
        XSetInputFocus(dpy_, w, RevertToParent, CurrentTime);
    return !trap.failed();
}
} // namespace vst::display::x11
