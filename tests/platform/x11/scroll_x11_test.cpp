// Scrolling on a real X server: the platform on the X11 backend, a window of a
// picture with children scrolled step by step in every direction while another
// window covers part of it (a popup partly off the screen, and a managed
// window), each step compared with a full repaint of it on the screen.
#include <gtest/gtest.h> // before Xlib, whose macros clash with it
#include "hostmain/runtime.h"
#include "display/x11/x11_backend.h"
#include "../user/scroll_repaint.h"
#include <chrono>
#include <thread>

namespace {

bool Started() {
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
void Settle() {
    MSG m;
    for (int i = 0; i < 2; ++i) {
        while (PeekMessage(&m, 0, 0, 0, PM_REMOVE))
            DispatchMessage(&m);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

struct Case {
    const char* name;
    DWORD style;
    POINT at;
};

TEST(ScrollOnX11, EachStepShowsWhatAFullRepaintShows) {
    ASSERT_TRUE(Started()) << "no X display";
    const Case cases[] = {
        {"a popup partly off the screen", WS_POPUP | WS_BORDER, POINT{-40, 60}},
        {"a managed window", WS_OVERLAPPEDWINDOW, POINT{120, 90}},
    };
    for (const Case& c : cases)
        vst::scrolltest::ScrollAgainstRepaint(
            c.style, c.at, 360, 260, vst::scrolltest::TheSteps(), Settle,
            [&](const std::string& what) { ADD_FAILURE() << c.name << ": " << what; });
}

} // namespace
