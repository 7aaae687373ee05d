// The screenshot portal as the backend's source of the screen's pixels: when it
// is used (a Wayland session, XWayland, the VST_X11_PORTAL switch, or a read of
// the root window that failed) and how one of its pictures answers a read of a rectangle.
// While it is used, every read is one new screenshot, and the platform is told
// so (screenReadsAreSnapshots), so that a grab that needs the pointer freezes
// one picture instead of reading the screen as the user points.
#include "display/x11/x11_internal.h"
#include "display/x11/x11_portal.h"
#include <X11/extensions/Xrandr.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vst::display::x11 {

namespace {

// XWayland's root window holds nothing of the desktop: its reads fail, or
// through MIT-SHM they succeed and give black. It is known by its extension
// (XWayland 23 and later) or by the names of its outputs ("XWAYLAND0", ...).
bool IsXWayland(Display* dpy, Window root) {
    int opcode = 0, event = 0, error = 0;
    if (XQueryExtension(dpy, "XWAYLAND", &opcode, &event, &error)) return true;
    int major = 0, minor = 0;
    if (!XRRQueryExtension(dpy, &event, &error) || !XRRQueryVersion(dpy, &major, &minor) ||
        (major == 1 && minor < 3))
        return false;
    XRRScreenResources* res = XRRGetScreenResourcesCurrent(dpy, root);
    if (!res) return false;
    bool xwayland = false;
    for (int i = 0; i < res->noutput && !xwayland; ++i) {
        XRROutputInfo* info = XRRGetOutputInfo(dpy, res, res->outputs[i]);
        if (!info) continue;
        xwayland = info->name && std::strncmp(info->name, "XWAYLAND", 8) == 0;
        XRRFreeOutputInfo(info);
    }
    XRRFreeScreenResources(res);
    return xwayland;
}

} // namespace

void X11Backend::portalInit() {
    // VST_X11_PORTAL=1 reads the screen through the portal always, =0 never.
    const char* force = std::getenv("VST_X11_PORTAL");
    if (force && *force) {
        portalUse_ = *force == '0' ? PortalUse::Never : PortalUse::Only;
    } else {
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        const char* session = std::getenv("XDG_SESSION_TYPE");
        if ((wayland && *wayland) || (session && std::strcmp(session, "wayland") == 0))
            portalUse_ = PortalUse::Only;
    }
    rootUnreadable_ = IsXWayland(dpy_, root_);
    if (rootUnreadable_ && portalUse_ == PortalUse::AfterXFails) portalUse_ = PortalUse::Only;
    portalNow_ = portalUse_ == PortalUse::Only;
    if (trace_ && portalNow_) std::fprintf(stderr, "x11: the screen is read through the portal\n");
}

bool X11Backend::portalRead(const Rect& rect, const Rect& clipped, Surface& out) {
    Surface shot;
    std::string why;
    if (!PortalScreenshot(shot, why)) {
        readError_ =
            portalNow_ ? why : "The X server does not let Vistrel read the screen.\n" + why;
        if (trace_) std::fprintf(stderr, "x11: portal: %s\n", readError_.c_str());
        return false;
    }
    if (!portalNow_ && trace_)
        std::fprintf(stderr,
                     "x11: the root cannot be read: the screen is read through the portal\n");
    portalNow_ = true;
    // The picture's pixel (x, y) is the screen's; what it does not cover is 0.
    Rect have = clipped.intersect(Rect{0, 0, shot.width, shot.height});
    if (have != clipped) std::fill(out.pixels.begin(), out.pixels.end(), 0u);
    for (int y = have.top; y < have.bottom; ++y)
        std::copy_n(
            &shot.pixels[size_t(y) * size_t(shot.width) + size_t(have.left)], have.width(),
            &out.pixels[size_t(y - rect.top) * size_t(out.width) + size_t(have.left - rect.left)]);
    return true;
}

} // namespace vst::display::x11
