// Scrolling on a real X server: the platform on the X11 backend, a window of a
// picture with children scrolled step by step in every direction while another
// window covers part of it (a popup partly off the screen, and a managed
// window), each step compared with a full repaint of it on the screen.
#include <gtest/gtest.h> // before Xlib, whose macros clash with it
#include "platform_x11.h"
#include "../user/scroll_repaint.h"
#include <chrono>
#include <thread>

namespace {

struct Case {
    const char* name;
    DWORD style;
    POINT at;
};

TEST(ScrollOnX11, EachStepShowsWhatAFullRepaintShows) {
    ASSERT_TRUE(vst::x11test::PlatformOnX11()) << "no X display";
    const Case cases[] = {
        {"a popup partly off the screen", WS_POPUP | WS_BORDER, POINT{-40, 60}},
        {"a managed window", WS_OVERLAPPEDWINDOW, POINT{120, 90}},
    };
    for (const Case& c : cases)
        vst::scrolltest::ScrollAgainstRepaint(
            c.style, c.at, 360, 260, vst::scrolltest::TheSteps(), vst::x11test::Settle,
            [&](const std::string& what) { ADD_FAILURE() << c.name << ": " << what; });
}

} // namespace
