// The monitors of the X screen: RandR 1.5's monitors where the server has
// them (`xrandr --setmonitor` ones among them), else Xinerama's screens, else
// none (the platform then takes the whole screen for one). The work area of
// each is the part of it inside the window manager's _NET_WORKAREA for the
// current desktop (all of it without one). Read afresh on every call, so a
// monitor plugged in or taken away counts from the next window placed.
#include "display/x11/x11_internal.h"
#include <X11/Xatom.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

namespace vst::display::x11 {

namespace {

// A CARDINAL list property of the root window (empty when it is not there).
std::vector<long> CardinalsOf(Display* dpy, Window root, Atom prop) {
    std::vector<long> out;
    Atom type;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, root, prop, 0, 1024, False, XA_CARDINAL, &type, &format, &n, &after,
                           &data) == Success &&
        data && format == 32)
        out.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + n);
    if (data) XFree(data);
    return out;
}

std::vector<Monitor> RandrMonitors(Display* dpy, Window root) {
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XRRQueryExtension(dpy, &event, &error) || !XRRQueryVersion(dpy, &major, &minor) ||
        major < 1 || (major == 1 && minor < 5))
        return {};
    int n = 0;
    XRRMonitorInfo* info = XRRGetMonitors(dpy, root, True, &n);
    std::vector<Monitor> out;
    for (int i = 0; info && i < n; ++i) {
        Rect r{info[i].x, info[i].y, info[i].x + info[i].width, info[i].y + info[i].height};
        out.push_back(Monitor{r, r, info[i].primary != 0});
    }
    if (info) XRRFreeMonitors(info);
    return out;
}

std::vector<Monitor> XineramaMonitors(Display* dpy) {
    int event = 0, error = 0;
    if (!XineramaQueryExtension(dpy, &event, &error) || !XineramaIsActive(dpy)) return {};
    int n = 0;
    XineramaScreenInfo* info = XineramaQueryScreens(dpy, &n);
    std::vector<Monitor> out;
    for (int i = 0; info && i < n; ++i) {
        Rect r{info[i].x_org, info[i].y_org, info[i].x_org + info[i].width,
               info[i].y_org + info[i].height};
        out.push_back(Monitor{r, r, i == 0}); // Xinerama's first screen is the primary one
    }
    if (info) XFree(info);
    return out;
}

} // namespace

std::vector<Monitor> X11Backend::monitors() {
    ErrorTrap trap(dpy_);
    std::vector<Monitor> out = RandrMonitors(dpy_, root_);
    if (out.empty()) out = XineramaMonitors(dpy_);
    // The manager's work area of the current desktop (x, y, width, height each).
    std::vector<long> area = CardinalsOf(dpy_, root_, XInternAtom(dpy_, "_NET_WORKAREA", False));
    std::vector<long> current =
        CardinalsOf(dpy_, root_, XInternAtom(dpy_, "_NET_CURRENT_DESKTOP", False));
    size_t d = current.empty() ? 0 : size_t(current[0]);
    if (area.size() >= (d + 1) * 4) {
        Rect work{int(area[d * 4]), int(area[d * 4 + 1]), int(area[d * 4] + area[d * 4 + 2]),
                  int(area[d * 4 + 1] + area[d * 4 + 3])};
        for (Monitor& m : out)
            if (Rect w = m.rect.intersect(work); !w.empty()) m.work = w;
    }
    if (trap.failed()) return {};
    return out;
}

} // namespace vst::display::x11
