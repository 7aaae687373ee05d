// The clipboard viewer on the headless display: it lists every format the
// clipboard holds, shows a picture that another program put there, and scrolls
// a picture larger than its window with ranges that follow the window's size.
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

// A packed w x h DIB of 24 bits: grey, with its last row and column red and its
// bottom right pixel blue.
std::vector<uint8_t> EdgedDib(int w, int h) {
    vst::test::BmpFields f;
    f.biWidth = w;
    f.biHeight = h;
    int stride = (w * 3 + 3) & ~3;
    std::vector<uint8_t> bits(size_t(stride) * size_t(h), 0);
    for (int y = 0; y < h; ++y) // bottom-up: row 0 of the picture is the last stored
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &bits[size_t((h - 1 - y) * stride + x * 3)];
            bool last = x == w - 1 || y == h - 1;
            p[0] = x == w - 1 && y == h - 1 ? 255 : last ? 0 : 128;
            p[1] = last ? 0 : 128;
            p[2] = x == w - 1 && y == h - 1 ? 0 : last ? 255 : 128;
        }
    return vst::test::DibBytes(f, bits);
}

class Viewer : public ::testing::Test {
  protected:
    HWND Start() {
        sc.start(ClipbrdWinMain);
        return sc.findWindow("VstClipboardViewer");
    }
    vst::display::HeadlessBackend& Backend() {
        return dynamic_cast<vst::display::HeadlessBackend&>(vst::display::CurrentBackend());
    }
    static std::pair<int, int> Range(HWND h, int bar) {
        int lo = 0, hi = 0;
        GetScrollRange(h, bar, &lo, &hi);
        return {lo, hi};
    }
    void Size(HWND h, int w, int hgt) {
        MoveWindow(h, 0, 0, w, hgt, TRUE);
        sc.runUntilIdle();
    }
    vst::test::Scenario sc;
};

TEST_F(Viewer, ScrollsALargePictureToItsLastRowAndColumn) {
    HWND viewer = Start();
    ASSERT_TRUE(viewer);
    Size(viewer, 400, 300);
    Backend().setForeignClipboard({{CF_DIB, EdgedDib(900, 700)}});
    sc.runUntilIdle();
    auto h = Range(viewer, SB_HORZ), v = Range(viewer, SB_VERT);
    EXPECT_GT(h.second, 900 - 400) << "the picture's width less the window's";
    EXPECT_GT(v.second, 700 - 300);
    EXPECT_EQ(CountColour(sc.clientPixels(viewer), vst::Rgb{0, 0, 255}), 0);
    // Scrolled to the end by the bars: the bottom right pixel shows, with the
    // picture's edge and nothing of it beyond.
    SendMessage(viewer, WM_HSCROLL, SB_THUMBPOSITION, MAKELPARAM(h.second, 0));
    SendMessage(viewer, WM_VSCROLL, SB_BOTTOM, 0);
    sc.runUntilIdle();
    vst::Surface px = sc.clientPixels(viewer);
    EXPECT_EQ(CountColour(px, vst::Rgb{0, 0, 255}), 1);
    EXPECT_GT(CountColour(px, vst::Rgb{255, 0, 0}), 100);
    // The keyboard scrolls back up.
    SetFocus(viewer);
    sc.key(VK_HOME);
    EXPECT_EQ(GetScrollPos(viewer, SB_VERT), 0);
    sc.closeRequest(viewer);
    ASSERT_TRUE(sc.waitForExit());
}

TEST_F(Viewer, TheRangesFollowTheWindowsSize) {
    HWND viewer = Start();
    ASSERT_TRUE(viewer);
    Size(viewer, 300, 200);
    Backend().setForeignClipboard({{CF_DIB, EdgedDib(400, 300)}});
    sc.runUntilIdle();
    int narrow = Range(viewer, SB_HORZ).second;
    EXPECT_GT(narrow, 0);
    Size(viewer, 350, 200);
    EXPECT_EQ(Range(viewer, SB_HORZ).second, narrow - 50);
    // Large enough for all of it: no bars, the whole picture in view.
    Size(viewer, 700, 600);
    EXPECT_EQ(Range(viewer, SB_HORZ).second, 0);
    EXPECT_EQ(Range(viewer, SB_VERT).second, 0);
    EXPECT_EQ(CountColour(sc.clientPixels(viewer), vst::Rgb{0, 0, 255}), 1);
    sc.closeRequest(viewer);
    ASSERT_TRUE(sc.waitForExit());
}

// Rows of the list that hold text (dark pixels right of the list's indent, above
// the picture), counted as bands of consecutive rows.
int TextLines(const vst::Surface& s, int below) {
    int lines = 0;
    bool in = false;
    for (int y = 0; y < below; ++y) {
        bool ink = false;
        for (int x = 24; x < std::min(s.width, 200) && !ink; ++x) {
            vst::Rgb c = vst::UnpackRgb(s.at(x, y));
            ink = c.r < 64 && c.g < 64 && c.b < 64;
        }
        if (ink && !in) ++lines;
        in = ink;
    }
    return lines;
}

TEST_F(Viewer, ListsEveryFormatOnTheClipboard) {
    HWND viewer = Start();
    ASSERT_TRUE(viewer);
    Size(viewer, 400, 400);
    UINT custom = RegisterClipboardFormat("Vistrel Test Format");
    const std::string text = "hello";
    Backend().setForeignClipboard({{CF_DIB, Dib4x4(0, 200, 0)},
                                   {CF_TEXT, std::vector<uint8_t>(text.begin(), text.end())},
                                   {uint16_t(custom), {1, 2, 3}}});
    sc.runUntilIdle();
    vst::Surface px = sc.clientPixels(viewer);
    int top = px.height;
    for (int y = 0; y < px.height && top == px.height; ++y)
        for (int x = 0; x < px.width; ++x)
            if (vst::UnpackRgb(px.at(x, y)) == vst::Rgb{0, 200, 0}) {
                top = y;
                break;
            }
    ASSERT_LT(top, px.height) << "no picture";
    EXPECT_EQ(TextLines(px, top), 1 + 3) << "the heading and the three formats";
    sc.closeRequest(viewer);
    ASSERT_TRUE(sc.waitForExit());
}

} // namespace
