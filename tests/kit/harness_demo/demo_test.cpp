// The harness driving the demo program: start, find, click, type, pixels, exit.
#include "demo_program.h"
#include "harness.h"
#include <gtest/gtest.h>

using vst::test::Scenario;

TEST(HarnessDemo, RunsClicksTypesAndEnds) {
    Scenario s;
    s.start(DemoMain, "Hello");
    ASSERT_TRUE(s.running());
    HWND hwnd = s.findWindow("DemoFrame");
    ASSERT_NE(hwnd, 0);
    EXPECT_EQ(s.text(hwnd), "Hello");
    EXPECT_EQ(GetActiveWindow(), hwnd);

    // The client area: white background, red square at (10,10)-(30,30).
    vst::Surface px = s.clientPixels(hwnd);
    ASSERT_GT(px.width, 40);
    EXPECT_EQ(vst::UnpackRgb(px.at(20, 20)), (vst::Rgb{255, 0, 0}));
    EXPECT_EQ(vst::UnpackRgb(px.at(50, 50)), (vst::Rgb{255, 255, 255}));

    s.clickClient(hwnd, 100, 50);
    s.clickClient(hwnd, 110, 60);
    EXPECT_EQ(nDemoClicks, 2);

    s.type("ab C");
    EXPECT_EQ(s.text(hwnd), "ab C");

    s.key(VK_ESCAPE);
    EXPECT_TRUE(s.waitForExit());
    EXPECT_EQ(s.exitCode(), 7);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(s.ledger().dcs, 0u);
    EXPECT_EQ(s.ledger().gdiObjects, 0u);
}

TEST(HarnessDemo, EndsWhenTheTestEndsFirst) {
    Scenario s;
    s.start(DemoMain);
    EXPECT_TRUE(s.running());
    // The destructor takes the program down without hanging.
}
