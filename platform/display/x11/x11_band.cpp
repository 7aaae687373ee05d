// The X11 backend's overlay band: an override-redirect window over the whole
// screen showing a snapshot of it with the band's rectangles inverted; the
// pointer passes through it.
#include "display/x11/x11_internal.h"
#include <X11/extensions/shape.h>
#include <algorithm>

namespace vst::display::x11 {

void X11Backend::setOverlay(const std::vector<Rect>& inverted) {
    std::vector<Rect> rects;
    for (const Rect& r : inverted)
        if (!r.empty()) rects.push_back(r);
    if (rects.empty()) {
        if (!overlay_.win) return;
        XDestroyWindow(dpy_, overlay_.win);
        XFreePixmap(dpy_, overlay_.base);
        XFreePixmap(dpy_, overlay_.work);
        overlay_ = Overlay{};
        noteHidden(); // what it covered repaints now
        XFlush(dpy_);
        return;
    }
    if (!overlay_.win) {
        ScreenInfo si = screen();
        Surface snap;
        readScreen(Rect{0, 0, si.width, si.height}, snap);
        overlay_.base =
            XCreatePixmap(dpy_, root_, unsigned(si.width), unsigned(si.height), unsigned(depth_));
        overlay_.work =
            XCreatePixmap(dpy_, root_, unsigned(si.width), unsigned(si.height), unsigned(depth_));
        {
            Image img(dpy_, visual_, depth_, si.width, si.height, shmAvailable_);
            img.fill(snap, snap.bounds(), pf_);
            img.put(overlay_.base, gc_, snap.bounds());
        }
        XCopyArea(dpy_, overlay_.base, overlay_.work, gc_, 0, 0, unsigned(si.width),
                  unsigned(si.height), 0, 0);
        overlay_.snapshot = std::move(snap);
        XSetWindowAttributes a{};
        a.override_redirect = True;
        a.background_pixmap = overlay_.work;
        a.event_mask = ExposureMask;
        a.cursor = xcursor(current_);
        a.colormap = colormap_;
        a.border_pixel = 0;
        overlay_.win = XCreateWindow(dpy_, root_, 0, 0, unsigned(si.width), unsigned(si.height), 0,
                                     depth_, InputOutput, visual_,
                                     CWOverrideRedirect | CWBackPixmap | CWEventMask | CWCursor |
                                         CWColormap | CWBorderPixel,
                                     &a);
        // The pointer passes through the band to whatever is below it.
        XShapeCombineRectangles(dpy_, overlay_.win, ShapeInput, 0, 0, nullptr, 0, ShapeSet,
                                Unsorted);
        XStoreName(dpy_, overlay_.win, "vistrel band");
        XMapRaised(dpy_, overlay_.win);
    }
    overlayUpdate(rects);
    XRaiseWindow(dpy_, overlay_.win);
    XFlush(dpy_);
}

void X11Backend::overlayUpdate(const std::vector<Rect>& rects) {
    // work = base with the old rectangles inverted; put it back to base where they were,
    // invert the new ones (parity falls out of inverting each in turn), show the change.
    Rect changed;
    auto grow = [&changed](const Rect& r) {
        if (changed.empty()) {
            changed = r;
        } else {
            changed = Rect{std::min(changed.left, r.left), std::min(changed.top, r.top),
                           std::max(changed.right, r.right), std::max(changed.bottom, r.bottom)};
        }
    };
    for (const Rect& r : overlay_.rects) {
        XCopyArea(dpy_, overlay_.base, overlay_.work, gc_, r.left, r.top, unsigned(r.width()),
                  unsigned(r.height()), r.left, r.top);
        grow(r);
    }
    XSetFunction(dpy_, gc_, GXinvert);
    for (const Rect& r : rects) {
        XFillRectangle(dpy_, overlay_.work, gc_, r.left, r.top, unsigned(r.width()),
                       unsigned(r.height()));
        grow(r);
    }
    XSetFunction(dpy_, gc_, GXcopy);
    overlay_.rects = rects;
    if (!changed.empty()) overlayExpose(changed);
}

void X11Backend::overlayExpose(const Rect& r) {
    ScreenInfo si = screen();
    Rect c = ClipTo(r, si.width, si.height);
    if (c.empty()) return;
    XCopyArea(dpy_, overlay_.work, overlay_.win, gc_, c.left, c.top, unsigned(c.width()),
              unsigned(c.height()), c.left, c.top);
}
} // namespace vst::display::x11
