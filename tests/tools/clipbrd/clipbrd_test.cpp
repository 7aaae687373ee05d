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
    // The keyboard scrolls back up: the window took the focus when it became active.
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

// CF_TEXT's bytes: the text and its NUL.
std::vector<uint8_t> CfText(const std::string& text) {
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

// Where `text`, drawn at x as the viewer draws its lines (the window's font, in
// the window's text colour on its background), shows in the client area's pixels
// `px`: the top of the first band of rows that holds exactly it, or -1.
int FindLine(HWND hwnd, const vst::Surface& px, int x, const char* text) {
    HDC hdc = GetDC(hwnd);
    TEXTMETRIC tm;
    GetTextMetrics(hdc, &tm);
    int cx = LOWORD(GetTextExtent(hdc, text, lstrlen(text))), cy = tm.tmHeight;
    HDC hdcMem = CreateCompatibleDC(hdc);
    HBITMAP hbm = CreateCompatibleBitmap(hdc, cx + 4, cy);
    HGDIOBJ hOld = SelectObject(hdcMem, hbm);
    RECT rc = {0, 0, int16_t(cx + 4), int16_t(cy)};
    HBRUSH hbr = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
    FillRect(hdcMem, &rc, hbr);
    DeleteObject(hbr);
    SetTextColor(hdcMem, GetSysColor(COLOR_WINDOWTEXT));
    SetBkMode(hdcMem, TRANSPARENT);
    TextOut(hdcMem, 0, 0, text, lstrlen(text));
    std::vector<COLORREF> want(size_t((cx + 4) * cy));
    for (int y = 0; y < cy; ++y)
        for (int i = 0; i < cx + 4; ++i)
            want[size_t(y * (cx + 4) + i)] = GetPixel(hdcMem, i, y);
    SelectObject(hdcMem, hOld);
    DeleteObject(hbm);
    DeleteDC(hdcMem);
    ReleaseDC(hwnd, hdc);
    for (int top = 0; top + cy <= px.height; ++top) {
        bool same = x + cx + 4 <= px.width;
        for (int y = 0; y < cy && same; ++y)
            for (int i = 0; i < cx + 4 && same; ++i) {
                vst::Rgb c = vst::UnpackRgb(px.at(x + i, top + y));
                COLORREF w = want[size_t(y * (cx + 4) + i)];
                same = c.r == GetRValue(w) && c.g == GetGValue(w) && c.b == GetBValue(w);
            }
        if (same) return top;
    }
    return -1;
}

// Another program's text and picture: the list names both by the era's names,
// in the order they are offered, and the picture is what shows.
TEST_F(Viewer, NamesTheFormatsInTheirOrder) {
    HWND viewer = Start();
    ASSERT_TRUE(viewer);
    Size(viewer, 400, 400);
    const std::string text = "a text that is not shown\r\n";
    Backend().setForeignClipboard(
        {{CF_TEXT, CfText(text)}, {CF_DIB, Dib4x4(0, 200, 0)}, {CF_PALETTE, {}}});
    sc.runUntilIdle();
    vst::Surface px = sc.clientPixels(viewer);
    int heading = FindLine(viewer, px, 8, "The clipboard holds:");
    int first = FindLine(viewer, px, 24, "Text"), second = FindLine(viewer, px, 24, "DIB Bitmap"),
        third = FindLine(viewer, px, 24, "Palette");
    EXPECT_GE(heading, 0);
    EXPECT_GT(first, heading);
    EXPECT_GT(second, first);
    EXPECT_GT(third, second);
    EXPECT_EQ(FindLine(viewer, px, 8, "a text that is not shown"), -1);
    EXPECT_EQ(CountColour(px, vst::Rgb{0, 200, 0}), 16);
    sc.closeRequest(viewer);
    ASSERT_TRUE(sc.waitForExit());
}

// Text alone is shown, its lines as they end (CR LF), and a long one scrolls
// to its last line.
TEST_F(Viewer, ShowsTextAndScrollsALongOne) {
    HWND viewer = Start();
    ASSERT_TRUE(viewer);
    Size(viewer, 400, 300);
    std::string text;
    for (int i = 1; i <= 60; ++i)
        text += "Line " + std::to_string(i) + (i < 60 ? "\r\n" : "");
    Backend().setForeignClipboard({{CF_TEXT, CfText(text)}});
    sc.runUntilIdle();
    vst::Surface px = sc.clientPixels(viewer);
    int one = FindLine(viewer, px, 8, "Line 1"), two = FindLine(viewer, px, 8, "Line 2");
    EXPECT_GT(one, FindLine(viewer, px, 24, "Text"));
    EXPECT_GT(two, one) << "the second line below the first";
    EXPECT_EQ(FindLine(viewer, px, 8, "Line 60"), -1);
    EXPECT_GT(Range(viewer, SB_VERT).second, 0);
    SendMessage(viewer, WM_VSCROLL, SB_BOTTOM, 0);
    sc.runUntilIdle();
    px = sc.clientPixels(viewer);
    EXPECT_GE(FindLine(viewer, px, 8, "Line 60"), 0) << "scrolled to its end";
    // A text taller than a window's coordinates hold shows as much as they do,
    // and says so at the end.
    std::string tall;
    for (int i = 1; i <= 5000; ++i)
        tall += "Line " + std::to_string(i) + "\r\n";
    Backend().setForeignClipboard({{CF_TEXT, CfText(tall)}});
    sc.runUntilIdle();
    EXPECT_GT(Range(viewer, SB_VERT).second, 20000);
    EXPECT_LT(Range(viewer, SB_VERT).second, 32767);
    SendMessage(viewer, WM_VSCROLL, SB_BOTTOM, 0);
    sc.runUntilIdle();
    EXPECT_GE(FindLine(viewer, sc.clientPixels(viewer), 8,
                       "(The rest of the text does not fit in the viewer.)"),
              0);
    sc.closeRequest(viewer);
    ASSERT_TRUE(sc.waitForExit());
}

} // namespace
