// Blits, raster operations, format conversion, clipping, stretching, inversion
// and the screen DC, in every device format.
#include "fake_backend.h"
#include "windows.h"
#include <gtest/gtest.h>

using namespace vst;
using vst::gdi::BitmapSurface;

namespace {

// A memory DC with its own bitmap selected, both released at the end of the scope. Tests draw
// through dc and look at the stored pixels through s().
struct MemDc {
    HDC dc = 0;
    HBITMAP bmp = 0;
    HGDIOBJ old = 0;
    MemDc(int w, int h, int bpp) {
        dc = CreateCompatibleDC(0);
        bmp = CreateBitmap(w, h, 1, UINT(bpp), nullptr);
        old = SelectObject(dc, bmp);
    }
    ~MemDc() {
        // The order matters: a bitmap should not be deleted while a DC still has it selected, so
        // the earlier object goes back in first.
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bmp);
    }
    // Gives the live pixels, not a copy. A test that needs the earlier state copies the Surface,
    // and the reference must not outlive the MemDc.
    Surface& s() { return *BitmapSurface(bmp); }
};

// Surfaces hold a 24 bit pixel with red highest, while a COLORREF has red lowest: 0x0A141E becomes
// RGB(10, 20, 30), which is 0x1E140A.
COLORREF RgbColorrefOf(uint32_t v) {
    return RGB((v >> 16) & 255, (v >> 8) & 255, v & 255);
}

// The bits a pixel value can use. At 32 bits per pixel that is still only the low 24, and the test
// for 24 and up also keeps the shift from reaching 32.
uint32_t Mask(int bpp) {
    return bpp >= 24 ? 0xFFFFFFu : (1u << bpp) - 1;
}

// A recognisable pixel value of the format at (x, y).
uint32_t Pat(int bpp, int x, int y) {
    // Unsigned arithmetic: wraps, never overflows, at any size.
    uint32_t ux = uint32_t(x), uy = uint32_t(y);
    // The factors 7 and 13 differ so that swapping x and y generally changes the value. At 24 bits
    // (1, 0) gives 7 + 0x123457 = 0x12345E, and at 4 bits the mask leaves 0xE.
    return (ux * 7 + uy * 13 + 0x123457u * (ux ^ uy)) & Mask(bpp);
}

// Writes the stored values directly, so no pen, brush or colour matching can alter the pattern
// before a test uses it.
void FillPat(Surface& s) {
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            s.at(x, y) = Pat(s.bpp, x, y);
}

// Runs each test once for each bitmap depth. The device has the same depth as the bitmap, except
// that 1 bit bitmaps are tested on a 24 bit device.
class BlitFormat : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override { test::StartGdi(GetParam() == 1 ? 24 : GetParam()); }
};

TEST_P(BlitFormat, SrcCopyAndInvertingRops) {
    int bpp = GetParam();
    MemDc a(16, 12, bpp), b(16, 12, bpp);
    FillPat(a.s());
    // Source (1, 1) lands on (2, 3), so a pixel at (x, y) comes from (x - 1, y - 2). Outside the
    // rectangle the new bitmap must still hold its zeros.
    ASSERT_TRUE(BitBlt(b.dc, 2, 3, 10, 6, a.dc, 1, 1, SRCCOPY));
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) {
            bool in = x >= 2 && x < 12 && y >= 3 && y < 9;
            EXPECT_EQ(b.s().at(x, y), in ? Pat(bpp, x - 1, y - 2) : 0u) << x << "," << y;
        }
    // SRCINVERT twice gives back what was there; DSTINVERT flips every bit.
    Surface before = b.s();
    BitBlt(b.dc, 0, 0, 16, 12, a.dc, 0, 0, SRCINVERT);
    EXPECT_EQ(b.s().at(0, 0), Pat(bpp, 0, 0));
    BitBlt(b.dc, 0, 0, 16, 12, a.dc, 0, 0, SRCINVERT);
    EXPECT_EQ(b.s().pixels, before.pixels);
    PatBlt(b.dc, 0, 0, 16, 12, DSTINVERT);
    EXPECT_EQ(b.s().at(0, 0), Mask(bpp));
    // (5, 5) lies inside the first copy and took its value from source (4, 3). The two SRCINVERT
    // passes cancelled out, so only the last inversion shows.
    EXPECT_EQ(b.s().at(5, 5), Pat(bpp, 4, 3) ^ Mask(bpp));
    PatBlt(b.dc, 0, 0, 16, 12, BLACKNESS);
    EXPECT_EQ(b.s().at(3, 3), 0u);
    PatBlt(b.dc, 0, 0, 16, 12, WHITENESS);
    EXPECT_EQ(b.s().at(3, 3), Mask(bpp));
}

TEST_P(BlitFormat, EveryTernaryRopMatchesItsTruthTable) {
    int bpp = GetParam();
    MemDc src(8, 8, bpp), dst(8, 8, bpp);
    FillPat(src.s());
    HBRUSH brush = CreateSolidBrush(RGB(255, 255, 255)); // all ones in every format
    HGDIOBJ oldBrush = SelectObject(dst.dc, brush);
    uint32_t m = Mask(bpp);
    for (int code = 0; code < 256; ++code) {
        // Each code needs a fresh destination, as the blit before has overwritten it. The pattern
        // is laid in with x and y swapped so that source and destination differ away from the
        // diagonal.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                dst.s().at(x, y) = Pat(bpp, y, x);
        // The operation's code sits in bits 16 to 23. The low word, which named constants such as
        // SRCCOPY also fill, is left at zero, so the blit has to work from the code alone.
        ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 8, 8, src.dc, 0, 0, DWORD(code) << 16));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                uint32_t P = m, S = Pat(bpp, x, y), D = Pat(bpp, y, x), want = 0;
                // Bit i of the code is the result where the pattern, source and destination bits
                // spell i in binary, pattern highest. Code 0xCC has bits 2, 3, 6 and 7 set,
                // exactly the values of i with the source bit on, so it is a plain copy.
                for (int i = 0; i < 8; ++i)
                    if ((code >> i) & 1)
                        want |= ((i & 4) ? P : ~P) & ((i & 2) ? S : ~S) & ((i & 1) ? D : ~D);
                // The complements set bits above the pixel's depth, so the expected value is
                // masked before comparing.
                ASSERT_EQ(dst.s().at(x, y), want & m) << "rop " << code << " at " << x << "," << y;
            }
    }
    SelectObject(dst.dc, oldBrush);
    DeleteObject(brush);
}

TEST_P(BlitFormat, StretchDoublesAndMirrors) {
    int bpp = GetParam();
    MemDc a(4, 3, bpp), b(8, 6, bpp);
    FillPat(a.s());
    ASSERT_TRUE(StretchBlt(b.dc, 0, 0, 8, 6, a.dc, 0, 0, 4, 3, SRCCOPY));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(b.s().at(x, y), Pat(bpp, x / 2, y / 2));
    SetStretchBltMode(b.dc, COLORONCOLOR);
    // A width of -8 from column 7 covers columns 7 down to 0, the starting column included. Source
    // column 0 lands at the right end, so x = 0 shows source column 3 and x = 7 shows column 0.
    ASSERT_TRUE(StretchBlt(b.dc, 7, 0, -8, 6, a.dc, 0, 0, 4, 3, SRCCOPY));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(b.s().at(x, y), Pat(bpp, 3 - x / 2, y / 2));
    // Shrinking picks source pixels.
    MemDc c(2, 3, bpp);
    // Going from 4 columns to 2 keeps the second of each pair, 1 and 3, and the values come
    // through unmixed.
    ASSERT_TRUE(StretchBlt(c.dc, 0, 0, 2, 3, a.dc, 0, 0, 4, 3, SRCCOPY));
    EXPECT_EQ(c.s().at(0, 0), Pat(bpp, 1, 0));
    EXPECT_EQ(c.s().at(1, 2), Pat(bpp, 3, 2));
}

TEST_P(BlitFormat, InvertRectTwiceRestores) {
    int bpp = GetParam();
    MemDc a(10, 10, bpp);
    FillPat(a.s());
    Surface before = a.s();
    // The right and bottom edges are not part of the rectangle, so column 6 is the last one
    // inverted and (7, 2) keeps its value.
    RECT rc{2, 2, 7, 5};
    InvertRect(a.dc, &rc);
    EXPECT_EQ(a.s().at(2, 2), Pat(bpp, 2, 2) ^ Mask(bpp));
    EXPECT_EQ(a.s().at(7, 2), Pat(bpp, 7, 2));
    InvertRect(a.dc, &rc);
    EXPECT_EQ(a.s().pixels, before.pixels);
}

TEST_P(BlitFormat, FillRectUsesNearestColourOfTheFormat) {
    int bpp = GetParam();
    MemDc a(6, 6, bpp);
    HBRUSH red = CreateSolidBrush(RGB(250, 10, 10));
    RECT rc{1, 1, 4, 4};
    EXPECT_TRUE(FillRect(a.dc, &rc, red));
    COLORREF got = GetPixel(a.dc, 2, 2);
    // At 1 bit the choice is black or white, and this red is nearer to black: its squared distance
    // is 62700 against 120075 to white. At 4 and 8 bits it becomes the palette's pure red, and
    // deeper formats store it exactly.
    COLORREF want = bpp == 1 ? RGB(0, 0, 0) : bpp >= 24 ? RGB(250, 10, 10) : RGB(255, 0, 0);
    EXPECT_EQ(got, want);
    EXPECT_EQ(GetPixel(a.dc, 4, 4), RGB(0, 0, 0));
    // Asking for the nearest colour must give the same answer as drawing with it.
    EXPECT_EQ(GetNearestColor(a.dc, RGB(250, 10, 10)), want);
    DeleteObject(red);
}

INSTANTIATE_TEST_SUITE_P(Formats, BlitFormat, ::testing::Values(1, 4, 8, 24, 32));

class Blit24 : public ::testing::Test {
  protected:
    void SetUp() override { test::StartGdi(24); }
};

TEST_F(Blit24, MonoToColourUsesTextAndBackgroundColours) {
    MemDc mono(4, 1, 1), col(4, 1, 24);
    mono.s().pixels = {0, 1, 1, 0};
    // The colours are set on the destination DC, which is the one that counts in this direction. A
    // 0 bit takes the text colour and a 1 bit the background.
    SetTextColor(col.dc, RGB(10, 20, 30));
    SetBkColor(col.dc, RGB(200, 100, 50));
    BitBlt(col.dc, 0, 0, 4, 1, mono.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(col.s().pixels, (std::vector<uint32_t>{0x0A141E, 0xC86432, 0xC86432, 0x0A141E}));
}

TEST_F(Blit24, ColourToMonoMatchesTheSourceBackground) {
    MemDc mono(4, 1, 1), col(4, 1, 24);
    col.s().pixels = {0x00FF00, 0x000000, 0x00FF00, 0xFFFFFF};
    // Going to mono it is the source DC's background that decides. Pixels equal to it become 1 and
    // everything else 0, even white.
    SetBkColor(col.dc, RGB(0, 255, 0));
    BitBlt(mono.dc, 0, 0, 4, 1, col.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(mono.s().pixels, (std::vector<uint32_t>{1, 0, 1, 0}));
}

TEST_F(Blit24, PaletteFormatsConvertByColour) {
    MemDc four(2, 1, 4), eight(2, 1, 8), rgb(2, 1, 24);
    four.s().pixels = {9, 7}; // red, light grey
    BitBlt(rgb.dc, 0, 0, 2, 1, four.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(rgb.s().pixels, (std::vector<uint32_t>{0xFF0000, 0xC0C0C0}));
    BitBlt(eight.dc, 0, 0, 2, 1, four.dc, 0, 0, SRCCOPY);
    // Red is index 9 at 4 bits but 249 at 8 bits, so the indices cannot simply be copied across.
    // This light grey happens to be 7 in both.
    EXPECT_EQ(eight.s().pixels, (std::vector<uint32_t>{249, 7}));
    rgb.s().pixels = {0x0000F0, 0xFEFEFE};
    BitBlt(four.dc, 0, 0, 2, 1, rgb.dc, 0, 0, SRCCOPY);
    // Neither colour is in the 16 colour palette exactly, so they land on the nearest entries,
    // bright blue and white.
    EXPECT_EQ(four.s().pixels, (std::vector<uint32_t>{12, 15}));
}

TEST_F(Blit24, BlitsStayInsideSurfacesAndClipRegions) {
    MemDc a(8, 8, 24), b(8, 8, 24);
    FillPat(a.s());
    // Far outside on every side: nothing written, nothing read outside.
    for (auto [x, y, xs, ys] : std::vector<std::array<int, 4>>{
             {-20, -20, 0, 0}, {6, 6, 0, 0}, {0, 0, 5, 5}, {0, 0, -6, -6}, {-3, 2, 30000, 0}})
        EXPECT_TRUE(BitBlt(b.dc, x, y, 8, 8, a.dc, xs, ys, SRCCOPY));
    // Only the part that lies inside both bitmaps is copied. With {6, 6, 0, 0} that is a 2 x 2
    // corner, so (7, 7) gets source (1, 1). The requests with no overlap copy nothing and still
    // count as successes.
    EXPECT_EQ(b.s().at(7, 7), Pat(24, 1, 1)); // from {6, 6, 0, 0}
    EXPECT_EQ(b.s().at(0, 0), Pat(24, 5, 5)); // from {0, 0, 5, 5}
    EXPECT_EQ(b.s().at(6, 6), Pat(24, 0, 0)); // from {0, 0, -6, -6}
    PatBlt(b.dc, 0, 0, 8, 8, BLACKNESS);
    IntersectClipRect(b.dc, 2, 2, 5, 5);
    // Leaves a 3 x 3 square without its middle pixel. That is no longer a single rectangle, so the
    // clip box is reported as complex although its edges are those of the square.
    ExcludeClipRect(b.dc, 3, 3, 4, 4);
    PatBlt(b.dc, -100, -100, 300, 300, WHITENESS);
    RECT box;
    EXPECT_EQ(GetClipBox(b.dc, &box), COMPLEXREGION);
    EXPECT_EQ(box.left, 2);
    EXPECT_EQ(box.right, 5);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            bool in = x >= 2 && x < 5 && y >= 2 && y < 5 && !(x == 3 && y == 3);
            EXPECT_EQ(b.s().at(x, y), in ? 0xFFFFFFu : 0u) << x << "," << y;
        }
    // Selecting no region drops the clipping, and the box is the whole bitmap again.
    SelectClipRgn(b.dc, 0);
    EXPECT_EQ(GetClipBox(b.dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 8);
}

TEST_F(Blit24, OverlappingCopyWithinOneBitmap) {
    MemDc a(8, 8, 24);
    FillPat(a.s());
    // Source and destination overlap. A plain forward copy would read pixels it had just written
    // and carry (0, 0) all the way down the diagonal, so (7, 7) would not get the old (6, 6).
    BitBlt(a.dc, 1, 1, 7, 7, a.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(a.s().at(7, 7), Pat(24, 6, 6));
    EXPECT_EQ(a.s().at(1, 1), Pat(24, 0, 0));
}

TEST_F(Blit24, WindowDcDrawsThroughOriginAndClipAndReportsDamage) {
    Surface surf(40, 30, 24, 0);
    std::vector<Rect> damage;
    gdi::DrawTarget target{&surf, [&](const Rect& r) { damage.push_back(r); }};
    Region clip(Rect{10, 10, 30, 20});
    // Cuts the clip into two separate pieces, so one fill has to be drawn in parts.
    clip.subtract(Rect{15, 10, 20, 20});
    HDC dc = gdi::CreateWindowDc(0x55, target, Point{10, 5}, clip);
    ASSERT_NE(dc, 0);
    EXPECT_EQ(gdi::WindowOfDc(dc), 0x55);
    // Logical x now maps to x - 2 + 10 on the surface and y to y + 5, so the fill below starts at
    // (8, 5) and runs well past the clip.
    SetWindowOrg(dc, 2, 0);
    EXPECT_EQ(GetWindowOrg(dc), DWORD(MAKELONG(2, 0)));
    RECT rc{0, 0, 100, 100};
    FillRect(dc, &rc, HBRUSH(GetStockObject(WHITE_BRUSH)));
    long long touched = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            bool inClip = clip.contains(x, y) && x >= 8 && y >= 5;
            EXPECT_EQ(surf.at(x, y), inClip ? 0xFFFFFFu : 0u) << x << "," << y;
            touched += surf.at(x, y) != 0;
        }
    // Merging the damage into one region counts overlapping reports once. Its area must equal the
    // number of pixels that changed.
    Region dmg;
    for (const Rect& r : damage)
        dmg.add(r);
    EXPECT_EQ(dmg.area(), touched);
    // Logical (0, 0) is at surface (8, 5); a pixel there is outside the clip.
    EXPECT_EQ(SetPixel(dc, 3, 6, RGB(1, 2, 3)), RGB(1, 2, 3));
    // 3 - 2 + 10 = 11 and 6 + 5 = 11.
    EXPECT_EQ(surf.at(11, 11), 0x010203u);
    EXPECT_EQ(SetPixel(dc, 0, 0, RGB(1, 2, 3)), 0xFFFFFFFFu);
    // Changes the origin and clip of the living DC. The window origin of 2 set earlier still
    // applies, so logical (13, 11) is the surface pixel (11, 11) written above.
    gdi::SetWindowDcGeometry(dc, Point{0, 0}, Region(Rect{0, 0, 40, 30}));
    EXPECT_EQ(GetPixel(dc, 13, 11), RGB(1, 2, 3));
    EXPECT_TRUE(gdi::ReleaseWindowDc(dc));
    EXPECT_EQ(GetPixel(dc, 0, 0), 0xFFFFFFFFu);
}

// A large plain copy into a window hands its finished bands to the display as
// it goes (each band drawn when handed, nothing outside the clip, settled once
// at the end); what the display declines is reported as damage, and either way
// every pixel drawn is reported exactly once and the pixels are the same.
TEST_F(Blit24, LargeCopiesIntoAWindowShowTheirBandsAsTheyGo) {
    constexpr int kW = 700, kH = 1300; // over two bands of rows in one rectangle
    MemDc src(kW + 40, kH + 30, 24);
    FillPat(src.s());
    struct Case {
        const char* name;
        int accept; // bands the display takes before it declines (-1: all)
        bool holed; // a second window over the middle of it
    };
    const Case cases[] = {
        {"taken", -1, false},
        {"taken, with a window over it", -1, true},
        {"declined", 0, false},
        {"declined after the first band", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Surface surf(kW + 20, kH + 10, 24, 0);
        std::vector<Rect> damage, shown;
        int settles = 0, shownAfterSettle = 0;
        bool drawnBeforeShown = true;
        Point org{10, 5}; // the DC's (0, 0) on the surface
        gdi::DrawTarget target{&surf, [&](const Rect& r) { damage.push_back(r); },
                               [&](const Rect& r) {
                                   // Declining leaves the band to be reported as damage. It is not
                                   // recorded as shown, so the totals below would notice if it
                                   // were lost or counted twice.
                                   if (c.accept >= 0 && int(shown.size()) >= c.accept) return false;
                                   // Runs at the moment the band is handed over: its pixels must
                                   // already be on the surface. Surface x maps back to source x -
                                   // 10 + 3, because the DC starts at 10 and the copy at source
                                   // column 3.
                                   for (int y = r.top; y < r.bottom; ++y)
                                       for (int x = r.left; x < r.right; ++x)
                                           if (surf.at(x, y) !=
                                               Pat(24, x - org.x + 3, y - org.y + 2))
                                               drawnBeforeShown = false;
                                   shown.push_back(r);
                                   // Stays at zero as long as no band arrives after the display
                                   // was told the copy is finished.
                                   shownAfterSettle += settles;
                                   return true;
                               },
                               [&] { ++settles; }};
        Region clip(Rect{org.x, org.y, org.x + kW, org.y + kH});
        if (c.holed) clip.subtract(Rect{500, 0, 800, 100});
        HDC dc = gdi::CreateWindowDc(0x56, target, org, clip);
        ASSERT_NE(dc, 0);
        // Asks for 50 more columns and rows than the window has, so the clip has to cut the copy
        // on the right and at the bottom.
        ASSERT_TRUE(BitBlt(dc, 0, 0, kW + 50, kH + 50, src.dc, 3, 2, SRCCOPY));
        EXPECT_TRUE(gdi::ReleaseWindowDc(dc));
        long long drawn = 0;
        int bad = 0;
        for (int y = 0; y < surf.height; ++y)
            for (int x = 0; x < surf.width; ++x) {
                bool in = clip.contains(x, y) && x - org.x + 3 < src.s().width &&
                          y - org.y + 2 < src.s().height;
                bad += surf.at(x, y) != (in ? Pat(24, x - org.x + 3, y - org.y + 2) : 0u);
                drawn += in;
            }
        EXPECT_EQ(bad, 0);
        Region reported;
        long long area = 0;
        for (const std::vector<Rect>* v : {&damage, &shown})
            for (const Rect& r : *v) {
                reported.add(r);
                area += (long long)r.width() * r.height();
            }
        // The two totals work together. The merged area shows that no drawn pixel was left out,
        // and the plain sum of the rectangles would be larger if any two of them overlapped.
        EXPECT_EQ(reported.area(), drawn);
        EXPECT_EQ(area, drawn) << "a pixel reported twice";
        Region outside = reported;
        outside.subtract(clip);
        EXPECT_TRUE(outside.empty());
        EXPECT_TRUE(drawnBeforeShown);
        EXPECT_EQ(shownAfterSettle, 0);
        // Settling belongs to bands that were shown: once if there were any, and not at all when
        // the display took none.
        EXPECT_EQ(settles, shown.empty() ? 0 : 1);
        if (c.accept < 0)
            EXPECT_GE(shown.size(), 3u);
        else
            EXPECT_EQ(int(shown.size()), c.accept);
    }
}

TEST_F(Blit24, NegativeExtentsAndStaleHandlesFail) {
    MemDc a(8, 8, 24);
    // A handle that was valid once and has been deleted must fail as destination, as source and
    // when deleted again.
    HDC dead = CreateCompatibleDC(0);
    DeleteDC(dead);
    EXPECT_FALSE(BitBlt(dead, 0, 0, 4, 4, a.dc, 0, 0, SRCCOPY));
    EXPECT_FALSE(BitBlt(a.dc, 0, 0, 4, 4, dead, 0, 0, SRCCOPY));
    EXPECT_FALSE(PatBlt(dead, 0, 0, 4, 4, PATCOPY));
    EXPECT_FALSE(DeleteDC(dead));
    // A negative width fills to the left of x, as Windows does.
    PatBlt(a.dc, 4, 0, -2, 1, WHITENESS);
    // A width of -2 from x = 4 covers columns 2 and 3. Column 4 itself is left out, unlike the
    // mirrored StretchBlt above, which includes its starting column.
    EXPECT_EQ(a.s().at(2, 0), 0xFFFFFFu);
    EXPECT_EQ(a.s().at(3, 0), 0xFFFFFFu);
    EXPECT_EQ(a.s().at(4, 0), 0u);
}

TEST_F(Blit24, ShapesAndLines) {
    MemDc a(10, 10, 24);
    PatBlt(a.dc, 0, 0, 10, 10, WHITENESS);
    MoveTo(a.dc, 1, 1);
    LineTo(a.dc, 5, 1);
    EXPECT_EQ(a.s().at(1, 1), 0u);
    EXPECT_EQ(a.s().at(4, 1), 0u);
    EXPECT_EQ(a.s().at(5, 1), 0xFFFFFFu); // the end point is not drawn
    HBRUSH gray = HBRUSH(GetStockObject(GRAY_BRUSH));
    HGDIOBJ old = SelectObject(a.dc, gray);
    // The right and bottom edges are exclusive, so the frame's last corner is (6, 7) and (7, 8)
    // stays white. The frame comes from the default black pen and the inside from the selected
    // brush.
    Rectangle(a.dc, 2, 3, 7, 8);
    EXPECT_EQ(a.s().at(2, 3), 0u); // frame
    EXPECT_EQ(a.s().at(6, 7), 0u);
    EXPECT_EQ(a.s().at(4, 5), 0x808080u); // interior
    EXPECT_EQ(a.s().at(7, 8), 0xFFFFFFu);
    SetROP2(a.dc, R2_NOT);
    MoveTo(a.dc, 0, 9);
    LineTo(a.dc, 3, 9);
    EXPECT_EQ(a.s().at(0, 9), 0u);
    // Puts the default white brush back, which the check inside the ellipse relies on.
    SelectObject(a.dc, old);
    RECT f{0, 0, 4, 4};
    Surface before = a.s();
    DrawFocusRect(a.dc, &f);
    EXPECT_NE(a.s().pixels, before.pixels);
    // The focus rectangle is drawn by inverting, so drawing it again in the same place takes it
    // away.
    DrawFocusRect(a.dc, &f);
    EXPECT_EQ(a.s().pixels, before.pixels);
    // Without this the ellipse would still be drawn with R2_NOT and invert what is there instead
    // of using the pen and brush.
    SetROP2(a.dc, R2_COPYPEN);
    Ellipse(a.dc, 0, 0, 10, 10);
    EXPECT_EQ(a.s().at(5, 5), 0xFFFFFFu); // white brush inside
    EXPECT_EQ(a.s().at(0, 5), 0u);        // black pen at the edge
}

// Tests against a fake screen of 32 x 24 pixels, whose contents and failures they control through
// fb.
class ScreenDc : public ::testing::Test {
  protected:
    test::FakeBackend* fb = nullptr;
    void SetUp() override { fb = &test::StartGdi(24, 32, 24); }
};

TEST_F(ScreenDc, BitBltReadsTheScreenClipped) {
    FillPat(fb->screenPixels);
    HDC scr = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(scr, 0);
    MemDc m(8, 8, 24);
    PatBlt(m.dc, 0, 0, 8, 8, WHITENESS);
    // Starting at (28, 20) only 4 x 4 pixels are left on the screen. They fill the corner up to
    // (3, 3), and the blit still succeeds.
    ASSERT_TRUE(BitBlt(m.dc, 0, 0, 8, 8, scr, 28, 20, SRCCOPY));
    EXPECT_EQ(m.s().at(0, 0), Pat(24, 28, 20));
    EXPECT_EQ(m.s().at(3, 3), Pat(24, 31, 23));
    EXPECT_NE(m.s().at(5, 5), Pat(24, 33, 25)); // beyond the screen: not read
    EXPECT_EQ(GetPixel(scr, 4, 5), RgbColorrefOf(Pat(24, 4, 5)));
    DeleteDC(scr);
}

// A screen that cannot be read fails every copy from it, by either road (a
// whole bitmap read straight, or a piece through a copy), and leaves the
// destination as it was; the reason is there to be shown.
TEST_F(ScreenDc, AFailedReadFailsTheCopyAndSaysWhy) {
    FillPat(fb->screenPixels);
    fb->readsFail = true;
    HDC scr = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    MemDc m(8, 8, 24);
    PatBlt(m.dc, 0, 0, 8, 8, WHITENESS);
    EXPECT_FALSE(BitBlt(m.dc, 0, 0, 8, 8, scr, 2, 2, SRCCOPY)) << "straight into the bitmap";
    EXPECT_FALSE(BitBlt(m.dc, 1, 1, 4, 4, scr, 2, 2, SRCCOPY)) << "a piece, through a copy";
    // This operation and the stretch need the source as well, so they must fail too and not draw
    // with made-up pixels.
    EXPECT_FALSE(BitBlt(m.dc, 0, 0, 8, 8, scr, 2, 2, SRCINVERT));
    EXPECT_FALSE(StretchBlt(m.dc, 0, 0, 8, 8, scr, 0, 0, 4, 4, SRCCOPY));
    for (uint32_t px : m.s().pixels)
        ASSERT_EQ(px, 0xFFFFFFu);
    EXPECT_EQ(GetPixel(scr, 4, 5), 0xFFFFFFFFu);
    char why[64];
    EXPECT_EQ(GetScreenReadError(why, sizeof(why)), 26);
    EXPECT_STREQ(why, "The screen cannot be read.");
    // The result is the number of characters written, without the terminator. A buffer of 8 holds
    // 7 of them, and the text is cut to fit.
    EXPECT_EQ(GetScreenReadError(why, 8), 7);
    EXPECT_STREQ(why, "The scr");
    EXPECT_FALSE(IsScreenReadSnapshot());
    // The same DC works again as soon as reads do, so a failure is not remembered against it.
    fb->readsFail = false;
    EXPECT_TRUE(BitBlt(m.dc, 0, 0, 8, 8, scr, 2, 2, SRCCOPY));
    EXPECT_EQ(m.s().at(0, 0), Pat(24, 2, 2));
    DeleteDC(scr);
}

TEST_F(ScreenDc, InvertRectTogglesTheOverlayBand) {
    // Inverting on the screen does not touch screen pixels here but keeps a list of rectangles in
    // the backend's overlay. Inverting a rectangle already on the list removes it, just as a
    // second inversion would.
    HDC scr = gdi::CreateScreenDc();
    RECT a{1, 1, 10, 10}, b{5, 5, 20, 20}, empty{3, 3, 3, 9};
    InvertRect(scr, &a);
    InvertRect(scr, &b);
    EXPECT_EQ(fb->overlay.size(), 2u);
    // Counts the updates sent to the backend. The empty rectangle has equal left and right edges
    // and must not cause one.
    int sets = fb->overlaySets;
    InvertRect(scr, &empty);
    EXPECT_EQ(fb->overlaySets, sets);
    InvertRect(scr, &a);
    ASSERT_EQ(fb->overlay.size(), 1u);
    EXPECT_EQ(fb->overlay[0], (Rect{5, 5, 20, 20}));
    // Given as position and size, this is the rectangle {5, 5, 20, 20} again, so PatBlt has to
    // share the list with InvertRect to clear it.
    PatBlt(scr, 5, 5, 15, 15, DSTINVERT);
    EXPECT_TRUE(fb->overlay.empty());
    EXPECT_TRUE(gdi::ReleaseWindowDc(scr));
}

} // namespace
