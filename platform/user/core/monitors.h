// The monitors as the window manager places windows on them (monitors.cpp):
// the backend's list made sound (never empty, each inside the screen with a
// work area inside it, exactly one primary), and the choices made from it.
#pragma once
#include "core/backend.h"
#include "windows.h"
#include <vector>

namespace vst::user {

std::vector<display::Monitor> Monitors();
display::Monitor PrimaryMonitor();
// The monitor a rectangle lies most on; on none, the nearest one.
display::Monitor MonitorOfRect(const Rect& r);
display::Monitor MonitorOfPoint(Point p);
// The monitor of a window's top-level window; the pointer's for none.
display::Monitor MonitorOfWindow(HWND hwnd);
bool OnSomeMonitor(const Rect& r);
// `r` moved (not sized) as little as needs be to lie inside `area`, its
// top-left corner kept inside when it is larger.
Rect KeepInside(const Rect& r, const Rect& area);
Rect CentreIn(int width, int height, const Rect& area);

} // namespace vst::user
