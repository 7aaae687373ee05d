// Text: font metrics are sane and consistent with what is drawn, text draws pixels
// in the text colour, DrawText measures and aligns, mnemonics are underlined.
#include "fake_backend.h"
#include "gdi/fonts.h"
#include "windows.h"
#include <gtest/gtest.h>

using namespace vst;

namespace {

class Text : public ::testing::Test {
  protected:
    HDC dc = 0;
    HBITMAP bmp = 0;
    HGDIOBJ old = 0;
    void SetUp() override {
        test::StartGdi(GetBpp());
        dc = CreateCompatibleDC(0);
        bmp = CreateBitmap(200, 60, 1, UINT(GetBpp()), nullptr);
        old = SelectObject(dc, bmp);
        PatBlt(dc, 0, 0, 200, 60, WHITENESS);
    }
    void TearDown() override {
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
    virtual int GetBpp() const { return 24; }
    Surface& s() { return *gdi::BitmapSurface(bmp); }
    Rect Inked(uint32_t paper) {
        Rect r{1 << 20, 1 << 20, -1, -1};
        for (int y = 0; y < s().height; ++y)
            for (int x = 0; x < s().width; ++x)
                if (s().at(x, y) != paper) {
                    r.left = std::min(r.left, x);
                    r.top = std::min(r.top, y);
                    r.right = std::max(r.right, x + 1);
                    r.bottom = std::max(r.bottom, y + 1);
                }
        return r;
    }
};

TEST_F(Text, StockAndDialogFontMetrics) {
    // With the Windows 3.x bitmap faces each font is one of their VGA strikes,
    // with that strike's own metrics (height snapped down to a strike there is);
    // scalable faces are sized to the height and measure the letters' mean width.
    bool bitmap = vst::gdi::BitmapFacesInstalled();
    struct Case {
        HFONT font;
        int minH, maxH;
        int height, aveWidth; // the strike's, with the bitmap faces
    };
    HFONT helv = CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Helv");
    HFONT big =
        CreateFont(24, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
    HFONT tiny = CreateFont(-4, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Helv");
    HFONT huge = CreateFont(-24, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Helv");
    Case cases[] = {{HFONT(GetStockObject(SYSTEM_FONT)), 14, 16, 16, 7},
                    {HFONT(GetStockObject(ANSI_VAR_FONT)), 11, 13, 13, 5},
                    {HFONT(GetStockObject(ANSI_FIXED_FONT)), 11, 13, 13, 8},
                    {helv, 11, 15, 13, 5},
                    {big, 20, 24, 20, 8},  // 12 points, the largest strike
                    {tiny, 4, 13, 13, 5}}; // below every strike: the smallest
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        SelectObject(dc, c.font);
        TEXTMETRIC tm;
        ASSERT_TRUE(GetTextMetrics(dc, &tm));
        EXPECT_GE(tm.tmHeight, c.minH);
        EXPECT_LE(tm.tmHeight, c.maxH);
        EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
        EXPECT_GT(tm.tmAveCharWidth, 1);
        EXPECT_LT(tm.tmAveCharWidth, tm.tmHeight);
        EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);
        DWORD ext = GetTextExtent(dc, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ", 52);
        EXPECT_EQ(HIWORD(ext), tm.tmHeight);
        if (bitmap) {
            EXPECT_EQ(tm.tmHeight, c.height);
            EXPECT_EQ(tm.tmAveCharWidth, c.aveWidth);
        } else if (c.font != tiny) {
            EXPECT_NEAR(LOWORD(ext) / 52.0, tm.tmAveCharWidth, 1.0);
        }
    }
    SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
    EXPECT_EQ(LOWORD(GetTextExtent(dc, "iiii", 4)), LOWORD(GetTextExtent(dc, "WWWW", 4)));
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    EXPECT_EQ(tm.tmWeight, FW_BOLD);
    SelectObject(dc, helv);
    char face[LF_FACESIZE];
    EXPECT_EQ(GetTextFace(dc, sizeof face, face), 4);
    EXPECT_STREQ(face, "Helv");
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    EXPECT_TRUE(DeleteObject(helv));
    EXPECT_TRUE(DeleteObject(big));
    EXPECT_TRUE(DeleteObject(tiny));
    EXPECT_TRUE(DeleteObject(huge));
}

TEST_F(Text, TextOutDrawsInsideItsCell) {
    SetTextColor(dc, RGB(255, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    DWORD ext = GetTextExtent(dc, "Hello\xAE", 6);
    ASSERT_TRUE(TextOut(dc, 10, 5, "Hello\xAE", 6));
    Rect ink = Inked(0xFFFFFF);
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(ink.right, 10 + LOWORD(ext) + 1);
    EXPECT_GE(ink.top, 5);
    EXPECT_LE(ink.bottom, 5 + tm.tmHeight);
    EXPECT_GT(ink.width(), LOWORD(ext) / 2);
    for (uint32_t p : s().pixels)
        EXPECT_TRUE(p == 0xFFFFFF || p == 0xFF0000);
    // Opaque mode paints the whole cell in the background colour.
    PatBlt(dc, 0, 0, 200, 60, WHITENESS);
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, RGB(0, 0, 255));
    TextOut(dc, 0, 0, "W", 1);
    EXPECT_EQ(s().at(0, tm.tmHeight - 1), 0x0000FFu);
    EXPECT_EQ(s().at(0, tm.tmHeight), 0xFFFFFFu);
    // ETO_CLIPPED keeps everything inside the rectangle.
    PatBlt(dc, 0, 0, 200, 60, WHITENESS);
    RECT clip{0, 0, 4, 4};
    ExtTextOut(dc, 0, 0, ETO_CLIPPED | ETO_OPAQUE, &clip, "WWWW", 4, nullptr);
    Rect ink2 = Inked(0xFFFFFF);
    EXPECT_LE(ink2.right, 4);
    EXPECT_LE(ink2.bottom, 4);
}

TEST_F(Text, DialogTextAndItsBoldAreCrispAndBoldIsAPixelWider) {
    // 8-point Helv as dialogs ask for it, regular and bold (made from the regular
    // face where it has no bold of its own): only paper and ink, no smoothing.
    SetTextColor(dc, RGB(0, 0, 255));
    SetBkMode(dc, TRANSPARENT);
    int inked[2] = {};
    DWORD width[2] = {};
    for (int bold = 0; bold < 2; ++bold) {
        HFONT f = CreateFont(-11, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0,
                             0, VARIABLE_PITCH | FF_SWISS, "Helv");
        HGDIOBJ was = SelectObject(dc, f);
        PatBlt(dc, 0, 0, 200, 60, WHITENESS);
        width[bold] = LOWORD(GetTextExtent(dc, "Il", 2));
        ASSERT_TRUE(TextOut(dc, 4, 4, "Il", 2));
        for (uint32_t p : s().pixels) {
            EXPECT_TRUE(p == 0xFFFFFF || p == 0x0000FF) << std::hex << p;
            inked[bold] += p == 0x0000FF;
        }
        SelectObject(dc, was);
        DeleteObject(f);
    }
    EXPECT_GT(inked[1], inked[0]);
    EXPECT_GE(width[1], width[0] + 1);
}

TEST_F(Text, DrawTextMeasuresAlignsAndUnderlinesMnemonics) {
    SetBkMode(dc, TRANSPARENT);
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    RECT rc{0, 0, 200, 60};
    int h = DrawText(dc, "Save", -1, &rc, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(h, tm.tmHeight);
    EXPECT_EQ(rc.right, LOWORD(GetTextExtent(dc, "Save", 4)));
    // A prefix is not measured; "&&" is one ampersand.
    RECT r2{0, 0, 200, 60};
    DrawText(dc, "&Save", -1, &r2, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(r2.right, rc.right);
    RECT r3{0, 0, 200, 60};
    DrawText(dc, "a&&b", -1, &r3, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(r3.right, LOWORD(GetTextExtent(dc, "a&b", 3)));
    // Word breaks make lines no wider than the rectangle.
    RECT r4{0, 0, 60, 60};
    int h4 = DrawText(dc, "one two three four", -1, &r4, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_GE(h4, 2 * tm.tmHeight);
    EXPECT_LE(r4.right, 60);
    // Centred and right-aligned text lands where it should.
    RECT full{0, 0, 200, 60};
    DrawText(dc, "Save", -1, &full, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    Rect ink = Inked(0xFFFFFF);
    EXPECT_NEAR((ink.left + ink.right) / 2.0, 100, 4);
    EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 30, tm.tmHeight / 2.0);
    PatBlt(dc, 0, 0, 200, 60, WHITENESS);
    DrawText(dc, "Save", -1, &full, DT_RIGHT | DT_SINGLELINE);
    EXPECT_GE(Inked(0xFFFFFF).right, 195);
    // The mnemonic's underline sits below the baseline.
    PatBlt(dc, 0, 0, 200, 60, WHITENESS);
    DrawText(dc, "&x", -1, &full, DT_LEFT | DT_SINGLELINE);
    int underlineRow = tm.tmAscent + 1;
    int inked = 0;
    for (int x = 0; x < LOWORD(GetTextExtent(dc, "x", 1)); ++x)
        inked += s().at(x, underlineRow) == 0;
    EXPECT_GE(inked, 3);
}

class TextOnPalette : public Text {
    int GetBpp() const override { return 8; }
};

TEST_F(TextOnPalette, DrawsCrispPixelsOfTheTextColour) {
    SetTextColor(dc, RGB(0, 0, 255));
    SetBkMode(dc, TRANSPARENT);
    TextOut(dc, 2, 2, "Capture", 7);
    int blue = 0;
    for (uint32_t p : s().pixels) {
        EXPECT_TRUE(p == 255 || p == 252) << p;
        blue += p == 252;
    }
    EXPECT_GT(blue, 20);
}

} // namespace
