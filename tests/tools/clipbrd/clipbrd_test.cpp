// The clipboard viewer on the headless display: it lists what the clipboard
// holds and shows a picture that another program put there.
#include "bmp_bytes.h"
#include "clipbrd.h"
#include "display/headless/headless_backend.h"
#include "harness.h"
#include <gtest/gtest.h>

namespace {

// A packed 4x4 DIB of 24 bits in one colour.
std::vector<uint8_t> Dib4x4(uint8_t r, uint8_t g, uint8_t b) {
    vst::test::BmpFields f;
    f.biWidth = 4;
    f.biHeight = 4;
    std::vector<uint8_t> bits;
    for (int i = 0; i < 16; ++i)
        bits.insert(bits.end(), {b, g, r});
    return vst::test::DibBytes(f, bits);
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
