// The monitors as the window manager places windows on them: the backend's
// list made sound (each inside the screen, a work area inside each, one
// primary, the whole screen when there is none), and the choices made from
// it: which monitor a rectangle, a point or a window belongs to (the nearest
// one for a place on a monitor that went), and a rectangle kept inside or
// centred in an area. The screen itself (SM_CXSCREEN, screen grabs) stays the
// whole screen: monitors only decide where windows go.
#include "user/core/monitors.h"
#include "user/core/user_internal.h"
#include <algorithm>
#include <climits>

namespace vst::user {

std::vector<display::Monitor> Monitors() {
    const display::ScreenInfo& scr = WindowManager().screen;
    Rect screen{0, 0, scr.width, scr.height};
    std::vector<display::Monitor> out;
    bool primary = false;
    for (display::Monitor m : display::CurrentBackend().monitors()) {
        m.rect = m.rect.intersect(screen);
        if (m.rect.empty()) continue;
        m.work = m.work.intersect(m.rect);
        if (m.work.empty()) m.work = m.rect;
        m.primary = m.primary && !primary;
        primary = primary || m.primary;
        out.push_back(m);
    }
    if (out.empty()) out.push_back(display::Monitor{screen, screen, true});
    if (!primary) out.front().primary = true;
    return out;
}

display::Monitor PrimaryMonitor() {
    for (const display::Monitor& m : Monitors())
        if (m.primary) return m;
    return Monitors().front();
}

namespace {

// How far a point lies outside a rectangle (0 inside), squared.
long long DistanceSq(const Rect& r, Point p) {
    long long dx = p.x < r.left ? r.left - p.x : p.x >= r.right ? p.x - r.right + 1 : 0;
    long long dy = p.y < r.top ? r.top - p.y : p.y >= r.bottom ? p.y - r.bottom + 1 : 0;
    return dx * dx + dy * dy;
}

} // namespace

display::Monitor MonitorOfRect(const Rect& r) {
    std::vector<display::Monitor> all = Monitors();
    const display::Monitor* best = nullptr;
    long long bestArea = 0;
    for (const display::Monitor& m : all) {
        Rect i = m.rect.intersect(r);
        long long area = i.empty() ? 0 : (long long)i.width() * i.height();
        if (area > bestArea) {
            bestArea = area;
            best = &m;
        }
    }
    if (best) return *best;
    // On no monitor (one that went, or off the screen): the nearest one.
    Point c{r.left + r.width() / 2, r.top + r.height() / 2};
    long long nearest = LLONG_MAX;
    for (const display::Monitor& m : all)
        if (long long d = DistanceSq(m.rect, c); d < nearest) {
            nearest = d;
            best = &m;
        }
    return *best;
}

display::Monitor MonitorOfPoint(Point p) {
    return MonitorOfRect(Rect{p.x, p.y, p.x + 1, p.y + 1});
}

display::Monitor MonitorOfWindow(HWND hwnd) {
    Window* w = PeekWnd(hwnd);
    if (!w || hwnd == WindowManager().desktop) return MonitorOfPoint(WindowManager().cursorPos);
    Window* top = TopOf(w);
    return MonitorOfRect(top->rc);
}

bool OnSomeMonitor(const Rect& r) {
    for (const display::Monitor& m : Monitors())
        if (!m.rect.intersect(r).empty()) return true;
    return false;
}

Rect KeepInside(const Rect& r, const Rect& area) {
    int w = r.width(), h = r.height();
    int x = std::max(area.left, std::min(r.left, area.right - w));
    int y = std::max(area.top, std::min(r.top, area.bottom - h));
    return Rect{x, y, x + w, y + h};
}

Rect CentreIn(int width, int height, const Rect& area) {
    int x = area.left + (area.width() - width) / 2, y = area.top + (area.height() - height) / 2;
    return KeepInside(Rect{x, y, x + width, y + height}, area);
}

} // namespace vst::user
