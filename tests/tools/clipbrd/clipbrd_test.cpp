// The clipboard viewer on the headless display: it lists what the clipboard
// holds and shows a picture that another program put there.
#include "clipbrd.h"
#include "display/headless/headless_backend.h"
#include "harness.h"
#include <gtest/gtest.h>

namespace {

std::vector<uint8_t> Dib4x4(uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> d(40 + 4 * 12, 0);
    d[0] = 40;
    d[4] = 4;
    d[8] = 4;
    d[12] = 1;
    d[14] = 24;
    for (size_t i = 0; i < 16; ++i) {
        size_t o = 40 + (i / 4) * 12 + (i % 4) * 3;
        d[o] = b;
        d[o + 1] = g;
        d[o + 2] = r;
    }
    return d;
}

int CountColour(const vst::Surface& s, vst::Rgb c) {
    int n = 0;
    for (uint32_t p : s.pixels)
        if (vst::UnpackRgb(p) == c) ++n;
    return n;
}

TEST(ClipboardViewer, ShowsEmptyThenAnotherProgramsPicture) {
    vst::test::Scenario sc;
    sc.start(ClipbrdWinMain);
    HWND viewer = sc.findWindow("VstClipboardViewer");
    ASSERT_TRUE(viewer);
    EXPECT_EQ(sc.text(viewer), "Clipboard");
    EXPECT_EQ(CountColour(sc.clientPixels(viewer), vst::Rgb{0, 200, 0}), 0);
    auto& backend = dynamic_cast<vst::display::HeadlessBackend&>(vst::display::CurrentBackend());
    backend.setForeignClipboard({{CF_DIB, Dib4x4(0, 200, 0)}});
    sc.runUntilIdle();
    EXPECT_EQ(CountColour(sc.clientPixels(viewer), vst::Rgb{0, 200, 0}), 16);
    backend.setForeignClipboard({});
    sc.runUntilIdle();
    EXPECT_EQ(CountColour(sc.clientPixels(viewer), vst::Rgb{0, 200, 0}), 0);
    sc.closeRequest(viewer);
    ASSERT_TRUE(sc.waitForExit());
    EXPECT_EQ(sc.ledger().dcs, 0u);
}

} // namespace
