// For tests of the platform itself on a real X server (no program): the
// platform started once per test program on the X11 backend, and a settle
// that lets the server's answers to what was just drawn come back.
#pragma once
#include "hostmain/runtime.h"
#include "display/x11/x11_backend.h"
#include "windows.h"
#include <chrono>
#include <thread>

namespace vst::x11test {

// Starts the platform on the display the first time; false when there is none.
inline bool PlatformOnX11() {
    static bool ok = [] {
        auto backend = vst::display::OpenX11Backend(nullptr);
        if (!backend) return false;
        vst::PlatformStart(std::move(backend));
        return true;
    }();
    return ok;
}

// Handles what is queued, twice with a pause between, so the server's answers
// to what was just drawn or hidden are handled too.
inline void Settle() {
    MSG m;
    for (int i = 0; i < 2; ++i) {
        while (PeekMessage(&m, 0, 0, 0, PM_REMOVE))
            DispatchMessage(&m);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace vst::x11test
