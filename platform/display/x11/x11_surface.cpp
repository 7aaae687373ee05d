// The X11 backend's surfaces: our top-level windows as undecorated X windows
// (their hints to the window manager, position, title, shape, showing, raising
// and the focus), presenting their pixels, and scrolling them on the server with
// what a copy could not carry drawn again from the kept pixels.
#include "display/x11/x11_internal.h"
#include "core/cp1252.h"
#include <X11/Xatom.h>
#include <X11/extensions/shape.h>
#include <algorithm>
#include <unistd.h>

namespace vst::display::x11 {

X11Backend::Surf* X11Backend::find(SurfaceId id) {
    auto it = surfaces_.find(id);
    return it == surfaces_.end() ? nullptr : &it->second;
}

SurfaceId X11Backend::surfaceOf(Window w) const {
    auto it = byWindow_.find(w);
    return it == byWindow_.end() ? 0 : it->second;
}

SurfaceId X11Backend::createSurface(const SurfaceDesc& desc) {
    Surf s;
    s.kind = desc.kind;
    s.rect = desc.rect;
    int w = std::max(1, desc.rect.width()), h = std::max(1, desc.rect.height());
    XSetWindowAttributes a{};
    a.background_pixmap = None; // no flash of a background before the first present
    a.border_pixel = 0;
    a.colormap = colormap_;
    a.event_mask = ExposureMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask |
                   ButtonPressMask | ButtonReleaseMask | PointerMotionMask | FocusChangeMask;
    a.override_redirect = desc.kind == SurfaceKind::Popup;
    a.save_under = desc.kind == SurfaceKind::Popup;
    a.cursor = xcursor(current_);
    s.win = XCreateWindow(dpy_, root_, desc.rect.left, desc.rect.top, unsigned(w), unsigned(h), 0,
                          depth_, InputOutput, visual_,
                          CWBackPixmap | CWBorderPixel | CWColormap | CWEventMask |
                              CWOverrideRedirect | CWSaveUnder | CWCursor,
                          &a);

    XWMHints* hints = XAllocWMHints();
    hints->flags = InputHint | StateHint;
    hints->input = True;
    hints->initial_state = NormalState;
    XClassHint* cls = XAllocClassHint();
    char resName[] = "vistrel", resClass[] = "Vistrel";
    cls->res_name = resName;
    cls->res_class = resClass;
    XSetWMProperties(dpy_, s.win, nullptr, nullptr, nullptr, 0, nullptr, hints, cls);
    setNormalHints(s);
    XFree(hints);
    XFree(cls);

    Atom protocols[] = {atoms_->wmDeleteWindow, atoms_->netWmPing};
    XSetWMProtocols(dpy_, s.win, protocols, 2);
    if (desc.acceptsDrops) xdndMark(s.win, true);
    long pid = long(getpid());
    XChangeProperty(dpy_, s.win, atoms_->netWmPid, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&pid), 1);
    long motif[5] = {2 /* decorations */, 0, 0 /* none */, 0, 0};
    XChangeProperty(dpy_, s.win, atoms_->motifHints, atoms_->motifHints, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(motif), 5);
    setWindowType(s);
    if (Surf* owner = find(desc.owner); owner && desc.kind != SurfaceKind::Normal)
        XSetTransientForHint(dpy_, s.win, owner->win);
    if (desc.kind == SurfaceKind::Icon) {
        Atom states[] = {atoms_->netSkipTaskbar, atoms_->netSkipPager};
        XChangeProperty(dpy_, s.win, atoms_->netWmState, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(states), 2);
        // How another program on this platform knows it for a desktop icon.
        static const char role[] = "vst-desktop-icon";
        XChangeProperty(dpy_, s.win, atoms_->wmWindowRole, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(role), int(sizeof role - 1));
    }
    SurfaceId id = nextSurface_++;
    byWindow_[s.win] = id;
    surfaces_.emplace(id, std::move(s));
    setSurfaceTitle(id, desc.title);
    return id;
}

void X11Backend::destroySurface(SurfaceId id) {
    Surf* s = find(id);
    if (!s) return;
    if (s->visible) noteHidden();
    if (id == active_) activeGone_ = true;
    byWindow_.erase(s->win);
    s->image.reset();
    XDestroyWindow(dpy_, s->win);
    XFlush(dpy_);
    surfaces_.erase(id);
    std::erase_if(queue_, [id](const Event& e) { return e.surface == id; });
}

void X11Backend::setSurfaceRect(SurfaceId id, const Rect& rect) {
    Surf* s = find(id);
    if (!s || rect == s->rect) return;
    if (s->visible) noteHidden();
    s->rect = rect;
    s->asked.push_back(rect);
    if (s->asked.size() > 16) s->asked.pop_front();
    if (s->kind == SurfaceKind::Icon) setNormalHints(*s); // its fixed size changes with it
    XMoveResizeWindow(dpy_, s->win, rect.left, rect.top, unsigned(std::max(1, rect.width())),
                      unsigned(std::max(1, rect.height())));
    XFlush(dpy_);
}

void X11Backend::setSurfaceTitle(SurfaceId id, const std::string& title) {
    Surf* s = find(id);
    if (!s) return;
    std::string latin = title; // WM_NAME is Latin-1: the characters 0x80-0x9F are not there
    for (char& c : latin)
        if (static_cast<unsigned char>(c) >= 0x80 && static_cast<unsigned char>(c) < 0xA0) c = '?';
    XStoreName(dpy_, s->win, latin.c_str());
    XSetIconName(dpy_, s->win, latin.c_str());
    std::string utf8 = Cp1252ToUtf8(title);
    for (Atom prop : {atoms_->netWmName, atoms_->netWmIconName})
        XChangeProperty(dpy_, s->win, prop, atoms_->utf8String, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(utf8.data()), int(utf8.size()));
    XFlush(dpy_);
}

void X11Backend::setSurfaceShape(SurfaceId id, const std::vector<Rect>& shape) {
    Surf* s = find(id);
    int event = 0, error = 0;
    if (!s || shape == s->shape || !XShapeQueryExtension(dpy_, &event, &error)) return;
    s->shape = shape;
    if (shape.empty()) {
        XShapeCombineMask(dpy_, s->win, ShapeBounding, 0, 0, None, ShapeSet);
    } else {
        std::vector<XRectangle> rects;
        for (const Rect& r : shape)
            if (!r.empty())
                rects.push_back(XRectangle{short(r.left), short(r.top),
                                           static_cast<unsigned short>(r.width()),
                                           static_cast<unsigned short>(r.height())});
        XShapeCombineRectangles(dpy_, s->win, ShapeBounding, 0, 0, rects.data(), int(rects.size()),
                                ShapeSet, Unsorted);
    }
    XFlush(dpy_);
}

void X11Backend::showSurface(SurfaceId id, bool visible) {
    Surf* s = find(id);
    if (!s || s->visible == visible) return;
    s->visible = visible;
    if (visible) {
        // A window manager may have moved the withdrawn window: put it back first.
        setNormalHints(*s);
        XMoveResizeWindow(dpy_, s->win, s->rect.left, s->rect.top,
                          unsigned(std::max(1, s->rect.width())),
                          unsigned(std::max(1, s->rect.height())));
        s->asked.clear();
        // The active window of ours went away and this one takes its place (a
        // minimized window's icon giving way to the restored window): it gets the focus.
        if (activeGone_ && s->kind != SurfaceKind::Popup) {
            activeGone_ = false;
            active_ = id;
            s->focusWhenMapped = true;
        }
        // The window manager focuses a new window only for a user's action: the
        // time of the last press, or 0 (not at all) before there was one, so that
        // the icon we start as leaves the focus where it was.
        if (s->kind != SurfaceKind::Popup) setUserTime(s->win, userTime_);
        XMapRaised(dpy_, s->win);
        if (s->focusWhenMapped && !windowManagerRunning()) {
            s->focusWhenMapped = false;
            ErrorTrap trap(dpy_);
            XSetInputFocus(dpy_, s->win, RevertToParent, CurrentTime);
        }
    } else {
        noteHidden();
        if (id == active_) activeGone_ = true;
        s->viewable = false;
        s->focusWhenMapped = false;
        if (s->kind == SurfaceKind::Popup)
            XUnmapWindow(dpy_, s->win);
        else
            XWithdrawWindow(dpy_, s->win, screenNo_);
    }
    XFlush(dpy_);
}

bool X11Backend::windowManagerRunning() {
    if (XGetSelectionOwner(dpy_, atoms_->wmS0) != None) return true;
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    bool running = false;
    ErrorTrap trap(dpy_);
    if (XGetWindowProperty(dpy_, root_, atoms_->netSupportingWmCheck, 0, 1, False, XA_WINDOW, &type,
                           &format, &n, &after, &data) == Success &&
        data && n == 1) {
        Window check = *reinterpret_cast<Window*>(data);
        XWindowAttributes wa;
        running = XGetWindowAttributes(dpy_, check, &wa) != 0;
    }
    if (data) XFree(data);
    return running && !trap.failed();
}

void X11Backend::sendNetActive(Window w, Time t) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = atoms_->netActiveWindow;
    e.xclient.format = 32;
    e.xclient.data.l[0] = 2; // asked for by the user through us
    e.xclient.data.l[1] = long(t);
    XSendEvent(dpy_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
}

void X11Backend::setUserTime(Window w, Time t) {
    long v = long(t);
    XChangeProperty(dpy_, w, atoms_->netWmUserTime, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&v), 1);
}

void X11Backend::raiseSurface(SurfaceId id, bool activate) {
    Surf* s = find(id);
    if (!s) return;
    XRaiseWindow(dpy_, s->win);
    if (overlay_.win) XRaiseWindow(dpy_, overlay_.win);
    if (activate && s->kind != SurfaceKind::Popup) {
        active_ = id;
        activeGone_ = false;
        if (windowManagerRunning()) {
            // The window manager maps the window in its own time: ask once it is there.
            if (s->viewable)
                sendNetActive(s->win, lastTime_);
            else
                s->focusWhenMapped = true;
        } else if (s->visible) {
            // Without one the server has mapped it before it reads this request, so
            // the focus follows at once, with no gap for keys to go elsewhere.
            ErrorTrap trap(dpy_);
            XSetInputFocus(dpy_, s->win, RevertToParent, CurrentTime);
        } else {
            s->focusWhenMapped = true;
        }
    }
    XFlush(dpy_);
}

Surface X11Backend::makeBacking(SurfaceId id, int width, int height, int bpp, uint32_t fill) {
    (void)id;
    if (!shmBacking_ || (bpp != 24 && bpp != 32)) return Surface(width, height, bpp, fill);
    return Surface(width, height, bpp, fill, shmBacking_);
}

void X11Backend::present(SurfaceId id, const Surface& pixels, const Rect& damage) {
    Surf* s = find(id);
    if (!s || pixels.width <= 0 || pixels.height <= 0) return;
    Rect r = damage.intersect(pixels.bounds());
    if (shmBacking_ && shmBacking_->holds(pixels)) {
        // The pixels are the segment the server reads: no copy of ours.
        s->direct = true;
        s->pixels = &pixels;
        s->image.reset();
        s->stale.clear();
        if (s->visible && !r.empty() && shmBacking_->put(s->win, gc_, pixels, r))
            s->ahead = false; // its wait covers what went ahead of it
        XFlush(dpy_);
        return;
    }
    if (s->direct) { // a backing of plain memory after one in a segment
        s->direct = false;
        s->pixels = nullptr;
    }
    if (!s->image || s->image->width() != pixels.width || s->image->height() != pixels.height) {
        s->image = std::make_unique<Image>(dpy_, visual_, depth_, pixels.width, pixels.height,
                                           shmAvailable_);
        r = pixels.bounds();
        s->stale.clear();
        s->pixels = nullptr;
    }
    if (!s->image->ok() || r.empty()) return;
    s->image->fill(pixels, r, pf_);
    if (!s->stale.empty()) s->stale.subtract(r);
    if (s->visible) s->image->put(s->win, gc_, r);
    XFlush(dpy_);
}

void X11Backend::presentRects(SurfaceId id, const Surface& pixels,
                              const std::vector<Rect>& damage) {
    Surf* s = find(id);
    if (!s || damage.size() < 2 || !shmBacking_ || !shmBacking_->holds(pixels)) {
        Backend::presentRects(id, pixels, damage);
        return;
    }
    // Straight from the segment, as present does, with one wait for them all:
    // one round trip for a scrolled strip and the scroll bar beside it.
    s->direct = true;
    s->pixels = &pixels;
    s->image.reset();
    s->stale.clear();
    if (s->visible) {
        for (const Rect& r : damage)
            shmBacking_->put(s->win, gc_, pixels, r.intersect(pixels.bounds()), false);
        XSync(dpy_, False); // the backing may be drawn into again as soon as we return
        s->ahead = false;   // and what went ahead of it is read too
    } else {
        XFlush(dpy_);
    }
}

bool X11Backend::presentAhead(SurfaceId id, const Surface& pixels, const Rect& damage) {
    // Only a visible surface drawn straight from its segment, whose rows the
    // server reads while we copy the next ones; the rest is presented as usual.
    Surf* s = find(id);
    if (!s || !s->visible || !shmBacking_ || !shmBacking_->holds(pixels)) return false;
    s->direct = true;
    s->pixels = &pixels;
    s->image.reset();
    s->stale.clear();
    Rect r = damage.intersect(pixels.bounds());
    if (r.empty()) return true;
    if (!shmBacking_->put(s->win, gc_, pixels, r, false)) return false;
    s->ahead = true;
    return true;
}

void X11Backend::presentSettle(SurfaceId id) {
    Surf* s = find(id);
    if (!s || !s->ahead) return;
    s->ahead = false;
    XSync(dpy_, False); // every put sent ahead is read: the pixels may change again
}

bool X11Backend::scrollSurface(SurfaceId id, const Surface& pixels, const std::vector<Rect>& moved,
                               int dx, int dy) {
    Surf* s = find(id);
    if (!s || moved.empty()) return false;
    bool direct = s->direct && s->pixels == &pixels && shmBacking_->holds(pixels);
    if (!direct && (!s->image || !s->image->ok())) return false;
    Rect all = direct ? pixels.bounds() : Rect{0, 0, s->image->width(), s->image->height()};
    for (const Rect& r : moved)
        if (r.intersect(all) != r || r.offset(-dx, -dy).intersect(all) != r.offset(-dx, -dy))
            return false; // not presented at this size yet
    if (pixels.width != all.width() || pixels.height != all.height()) return false;
    if (!direct) {
        // The image is not moved: where the window moved it no longer holds what
        // shows, and an exposure there is drawn from the caller's pixels.
        s->pixels = &pixels;
        for (const Rect& r : moved)
            s->stale.add(r);
    }
    // A direct backing moves with the window right after (the caller moves
    // it), and every put from it has been read already: nothing to keep.
    if (!s->visible) return true;
    // One copy within the window, clipped to the rectangles that move. The
    // server does it while we go on; what it could not copy (its source off the
    // screen or under another window) comes back as GraphicsExpose.
    std::vector<XRectangle> clip;
    Rect box = moved[0];
    for (const Rect& r : moved) {
        clip.push_back(XRectangle{short(r.left), short(r.top), (unsigned short)r.width(),
                                  (unsigned short)r.height()});
        box = Rect{std::min(box.left, r.left), std::min(box.top, r.top),
                   std::max(box.right, r.right), std::max(box.bottom, r.bottom)};
    }
    XSetClipRectangles(dpy_, scrollGc_, 0, 0, clip.data(), int(clip.size()), Unsorted);
    XCopyArea(dpy_, s->win, s->win, scrollGc_, box.left - dx, box.top - dy, unsigned(box.width()),
              unsigned(box.height()), box.left, box.top);
    s->copies.push_back(Surf::Copy{NextRequest(dpy_) - 1, moved, dx, dy}); // the copy's serial
    XFlush(dpy_);
    return true;
}

void X11Backend::redrawLost(Surf& s, const Rect& r, unsigned long serial) {
    std::vector<Rect> lost{r};
    for (const Surf::Copy& c : s.copies) {
        if (c.serial <= serial) continue; // done before the pixels were lost
        size_t n = lost.size();
        for (size_t i = 0; i < n; ++i)
            for (const Rect& d : c.dest) {
                Rect t = lost[i].offset(c.dx, c.dy).intersect(d);
                if (!t.empty()) lost.push_back(t);
            }
    }
    for (const Rect& l : lost)
        redraw(s, l);
}

void X11Backend::redraw(Surf& s, const Rect& r) {
    if (s.direct) {
        // Straight from the backing; one that was replaced (a resize not yet
        // presented) is asked for again.
        if (!s.pixels || !shmBacking_->put(s.win, gc_, *s.pixels, r)) {
            Event ev;
            ev.type = kEventExpose;
            ev.surface = surfaceOf(s.win);
            ev.rect = r;
            queue_.push_back(ev);
        }
        return;
    }
    if (!s.stale.empty() && s.pixels && s.pixels->width == s.image->width() &&
        s.pixels->height == s.image->height()) {
        Region old = s.stale;
        old.intersect(r);
        for (const Rect& k : old.rects())
            s.image->fill(*s.pixels, k, pf_);
        if (!old.empty()) s.stale.subtract(r);
    }
    s.image->put(s.win, gc_, r);
}

void X11Backend::onCopyExposure(const XEvent& xe) {
    Drawable d = xe.type == GraphicsExpose ? xe.xgraphicsexpose.drawable : xe.xnoexpose.drawable;
    Surf* s = find(surfaceOf(d));
    if (!s) return;
    unsigned long serial = xe.xany.serial;
    if (xe.type == GraphicsExpose && drawsExposures(*s)) {
        const XGraphicsExposeEvent& g = xe.xgraphicsexpose;
        redrawLost(*s, Rect{g.x, g.y, g.x + g.width, g.y + g.height}, serial);
        if (g.count > 0) return;
    }
    // That copy's exposures are all in: it and those before it are done.
    while (!s->copies.empty() && s->copies.front().serial <= serial)
        s->copies.pop_front();
}
} // namespace vst::display::x11
