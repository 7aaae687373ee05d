// GDI objects and DCs: bitmap creation and GetObject in every format, selection
// rules, DeleteObject of selected and stock objects, SaveDC/RestoreDC, bitmap bits,
// device capabilities.
#include "fake_backend.h"
#include "windows.h"
#include <gtest/gtest.h>

using namespace vst;

namespace {

// EXPECT does not stop the caller, so if GetObject fails the caller goes on with whatever the
// zeroed record holds.
BITMAP InfoOf(HBITMAP h) {
    BITMAP bm{};
    EXPECT_EQ(GetObject(h, sizeof(BITMAP), &bm), int(sizeof(BITMAP)));
    return bm;
}

// Each row breaks one rule: zero or negative sizes, a width of 40000 (above the signed 16-bit
// maximum of 32767), or an unsupported plane or bit count. 30000 x 30000 at 24 bits has sides that
// fit, but needs 90000 * 30000 = 2.7 billion bytes, more than a signed 32-bit size can hold.
TEST(GdiBitmaps, BadSizesAreRefused) {
    test::StartGdi(24);
    struct Case {
        int cx, cy;
        UINT planes, bits;
    } cases[] = {{0, 5, 1, 1},   {5, 0, 1, 1},      {-1, 5, 1, 1},
                 {5, -3, 1, 24}, {40000, 10, 1, 1}, {30000, 30000, 1, 24},
                 {4, 4, 3, 1},   {4, 4, 1, 7},      {4, 4, 0, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(CreateBitmap(c.cx, c.cy, c.planes, c.bits, nullptr), 0) << c.cx;
    HDC dc = CreateCompatibleDC(0);
    EXPECT_EQ(CreateCompatibleBitmap(dc, -4, 4), 0);
    EXPECT_EQ(CreateCompatibleBitmap(0, 4, 4), 0);
    DeleteDC(dc);
}

// Sixteen colours come in two layouts, one plane of 4 bits or four planes of 1 bit, and a
// compatible bitmap must take the screen's own. The screen is restarted for each case, so the
// bitmap and DC are given back before the next round.
TEST(GdiBitmaps, GetObjectReportsTheDeviceFormat) {
    struct Case {
        int screenBpp, planes, wantPlanes, wantBits;
    } cases[] = {{1, 1, 1, 1}, {4, 1, 1, 4},   {4, 4, 4, 1},
                 {8, 1, 1, 8}, {24, 1, 1, 24}, {32, 1, 1, 32}};
    for (const Case& c : cases) {
        test::StartGdi(c.screenBpp, 64, 48, c.planes);
        HDC scr = gdi::CreateScreenDc();
        HBITMAP b = CreateCompatibleBitmap(scr, 13, 5);
        ASSERT_NE(b, 0);
        BITMAP bm = InfoOf(b);
        EXPECT_EQ(bm.bmType, 0);
        EXPECT_EQ(bm.bmWidth, 13);
        EXPECT_EQ(bm.bmHeight, 5);
        EXPECT_EQ(bm.bmPlanes, c.wantPlanes) << c.screenBpp;
        EXPECT_EQ(bm.bmBitsPixel, c.wantBits) << c.screenBpp;
        // Rows are padded to 16 bits and counted per plane: 13 pixels at 24 bits are 312 bits,
        // (312 + 15) / 16 = 20 words, so 40 bytes; at 1 bit they take 2 bytes.
        EXPECT_EQ(bm.bmWidthBytes, ((13 * c.wantBits + 15) / 16) * 2);
        EXPECT_EQ(GetDeviceCaps(scr, PLANES), c.wantPlanes);
        EXPECT_EQ(GetDeviceCaps(scr, BITSPIXEL), c.wantBits);
        // The 14-byte record of the 16-bit API.
        uint8_t rec[14];
        // In this record the type fills bytes 0 and 1 and the width bytes 2 and 3, low byte first.
        EXPECT_EQ(GetObject(b, 14, rec), 14);
        EXPECT_EQ(rec[2] | (rec[3] << 8), 13);
        DeleteObject(b);
        gdi::ReleaseWindowDc(scr);
    }
}

// A new memory DC holds a 1 x 1 monochrome stock bitmap, and a compatible bitmap follows what is
// selected. Even on a 24-bit screen the result therefore has 1 bit a pixel; code that wants colour
// must pass a screen DC.
TEST(GdiBitmaps, MemoryDcStartsMonochrome) {
    test::StartGdi(24);
    HDC dc = CreateCompatibleDC(0);
    HBITMAP mono = CreateCompatibleBitmap(dc, 8, 8);
    EXPECT_EQ(InfoOf(mono).bmBitsPixel, 1);
    HBITMAP first = HBITMAP(SelectObject(dc, mono));
    BITMAP stock = InfoOf(first);
    EXPECT_EQ(stock.bmWidth, 1);
    EXPECT_EQ(stock.bmBitsPixel, 1);
    EXPECT_TRUE(gdi::IsStockObject(first));
    // Putting the stock bitmap back frees mono, which could not be deleted while selected.
    SelectObject(dc, first);
    DeleteObject(mono);
    DeleteDC(dc);
}

TEST(GdiBitmaps, BitmapBitsRoundTripInEveryLayout) {
    test::StartGdi(24);
    for (auto [planes, bits] :
         std::vector<std::pair<UINT, UINT>>{{1, 1}, {4, 1}, {1, 4}, {1, 8}, {1, 24}, {1, 32}}) {
        HBITMAP b = CreateBitmap(5, 3, planes, bits, nullptr);
        ASSERT_NE(b, 0);
        BITMAP bm = InfoOf(b);
        long size = long(bm.bmWidthBytes) * bm.bmPlanes * bm.bmHeight;
        std::vector<uint8_t> in(static_cast<size_t>(size));
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = uint8_t(i * 37 + 11);
        // Padding bits past the last pixel are not kept: compare what a read gives back.
        EXPECT_EQ(SetBitmapBits(b, DWORD(size), in.data()), size);
        std::vector<uint8_t> out(static_cast<size_t>(size)), again(static_cast<size_t>(size));
        EXPECT_EQ(GetBitmapBits(b, size, out.data()), size);
        // The first read has already dropped the padding, so writing it back and reading again
        // must change nothing.
        SetBitmapBits(b, DWORD(size), out.data());
        GetBitmapBits(b, size, again.data());
        EXPECT_EQ(out, again);
        // At 8 bits each pixel is a whole byte and can be compared with the input directly. Five
        // pixels pad to a 6-byte row, hence y * 6 + x, which skips the sixth byte.
        if (bits == 8) {
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 5; ++x)
                    EXPECT_EQ(out[size_t(y * 6 + x)], in[size_t(y * 6 + x)]);
        }
        EXPECT_EQ(GetBitmapBits(b, 3, out.data()), 3);
        DeleteObject(b);
    }
}

// The order of steps matters: bmp sits in a while the refusals are checked, then moves to b, and
// can be deleted only once neither DC holds it.
TEST(GdiObjects, SelectionRulesAndDeletion) {
    test::StartGdi(24);
    HDC a = CreateCompatibleDC(0), b = CreateCompatibleDC(0);
    HBITMAP bmp = CreateBitmap(4, 4, 1, 1, nullptr);
    HGDIOBJ oldA = SelectObject(a, bmp);
    EXPECT_NE(oldA, 0);
    EXPECT_EQ(SelectObject(b, bmp), 0); // already in another DC
    EXPECT_FALSE(DeleteObject(bmp));    // still selected
    HDC scr = gdi::CreateScreenDc();
    EXPECT_EQ(SelectObject(scr, bmp), 0); // bitmaps go only into memory DCs
    HBRUSH br = CreateSolidBrush(RGB(1, 2, 3));
    HGDIOBJ oldBrush = SelectObject(a, br);
    EXPECT_EQ(oldBrush, GetStockObject(WHITE_BRUSH));
    EXPECT_FALSE(DeleteObject(br));
    EXPECT_EQ(SelectObject(a, oldBrush), br);
    EXPECT_TRUE(DeleteObject(br));
    EXPECT_FALSE(DeleteObject(br)); // stale now
    EXPECT_EQ(SelectObject(a, oldA), bmp);
    EXPECT_NE(SelectObject(b, bmp), 0);
    // oldA is a's original stock bitmap and is already back in a. Stock bitmaps are exempt from
    // the one-DC rule, so b can take it too and let go of bmp.
    SelectObject(b, oldA);
    EXPECT_TRUE(DeleteObject(bmp));
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN))); // stock: a no-op
    EXPECT_NE(SelectObject(a, GetStockObject(BLACK_PEN)), 0);
    LOGBRUSH lb{};
    EXPECT_EQ(GetObject(GetStockObject(GRAY_BRUSH), sizeof lb, &lb), int(sizeof lb));
    EXPECT_EQ(lb.lbColor, RGB(128, 128, 128));
    // For a palette GetObject gives just the entry count, as one WORD.
    WORD n = 0;
    EXPECT_EQ(GetObject(GetStockObject(DEFAULT_PALETTE), 2, &n), 2);
    EXPECT_EQ(n, 20);
    // Deleting a DC releases what it held.
    HBITMAP held = CreateBitmap(2, 2, 1, 1, nullptr);
    SelectObject(a, held);
    DeleteDC(a);
    EXPECT_TRUE(DeleteObject(held));
    DeleteDC(b);
    gdi::ReleaseWindowDc(scr);
}

// Level 1 is saved before the brush, colour, origin and clip change, level 2 after them.
// RestoreDC(-1) pops the newest level and brings back colour (1, 1, 1); RestoreDC(id) pops level 1
// and brings back the defaults. That also deselects the brush, which is why it can be deleted at
// the end.
TEST(GdiObjects, SaveAndRestoreDc) {
    test::StartGdi(24);
    HDC dc = CreateCompatibleDC(0);
    HBRUSH br = CreateSolidBrush(RGB(9, 9, 9));
    int id = SaveDC(dc);
    EXPECT_EQ(id, 1);
    SelectObject(dc, br);
    SetTextColor(dc, RGB(1, 1, 1));
    SetWindowOrg(dc, 5, 5);
    IntersectClipRect(dc, 0, 0, 1, 1);
    SaveDC(dc);
    SetTextColor(dc, RGB(2, 2, 2));
    EXPECT_TRUE(RestoreDC(dc, -1));
    EXPECT_EQ(GetTextColor(dc), RGB(1, 1, 1));
    EXPECT_TRUE(RestoreDC(dc, id));
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
    EXPECT_EQ(GetWindowOrg(dc), 0u);
    EXPECT_FALSE(RestoreDC(dc, 1)); // nothing saved any more
    EXPECT_TRUE(DeleteObject(br));  // no longer selected
    DeleteDC(dc);
}

// The destination d must exist before CombineRgn, so it starts as an empty region and is
// overwritten by each mode. The out points lie where a wrong mode would show: (12, 2) is inside
// the OR's bounding box but in neither square, and (7, 7) is the overlap that XOR and DIFF remove.
TEST(GdiObjects, RegionsCombine) {
    test::StartGdi(24);
    HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15),
         d = CreateRectRgn(0, 0, 0, 0);
    struct Case {
        int mode, type;
        RECT box;
        POINT in, out;
    } cases[] = {
        {RGN_AND, SIMPLEREGION, {5, 5, 10, 10}, {7, 7}, {2, 2}},
        {RGN_OR, COMPLEXREGION, {0, 0, 15, 15}, {12, 12}, {12, 2}},
        {RGN_XOR, COMPLEXREGION, {0, 0, 15, 15}, {2, 2}, {7, 7}},
        {RGN_DIFF, COMPLEXREGION, {0, 0, 10, 10}, {2, 7}, {7, 7}},
        {RGN_COPY, SIMPLEREGION, {0, 0, 10, 10}, {9, 9}, {10, 10}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CombineRgn(d, a, b, c.mode), c.type) << c.mode;
        RECT box;
        GetRgnBox(d, &box);
        EXPECT_TRUE(EqualRect(&box, &c.box)) << c.mode;
        EXPECT_TRUE(PtInRegion(d, c.in.x, c.in.y)) << c.mode;
        EXPECT_FALSE(PtInRegion(d, c.out.x, c.out.y)) << c.mode;
    }
    for (HRGN r : {a, b, d})
        EXPECT_TRUE(DeleteObject(r));
}

// Right and bottom edges are exclusive. The overlap takes the larger left and top and the smaller
// right and bottom: (5, 0, 10, 5). Moved right by 100, b starts at 105 and no longer meets a, so
// the result must be emptied as well as refused. Inflating by (-2, 1) narrows a by 2 on each side
// and grows it by 1 above and below.
TEST(GdiObjects, RectangleHelpers) {
    RECT a, b, c;
    SetRect(&a, 0, 0, 10, 10);
    SetRect(&b, 5, -5, 20, 5);
    EXPECT_TRUE(IntersectRect(&c, &a, &b));
    RECT want{5, 0, 10, 5};
    EXPECT_TRUE(EqualRect(&c, &want));
    EXPECT_TRUE(UnionRect(&c, &a, &b));
    want = RECT{0, -5, 20, 10};
    EXPECT_TRUE(EqualRect(&c, &want));
    OffsetRect(&b, 100, 0);
    EXPECT_FALSE(IntersectRect(&c, &a, &b));
    EXPECT_TRUE(IsRectEmpty(&c));
    InflateRect(&a, -2, 1);
    want = RECT{2, -1, 8, 11};
    EXPECT_TRUE(EqualRect(&a, &want));
    EXPECT_TRUE(PtInRect(&a, POINT{2, -1}));
    EXPECT_FALSE(PtInRect(&a, POINT{8, 0}));
    CopyRect(&c, &a);
    EXPECT_TRUE(EqualRect(&c, &a));
    SetRectEmpty(&c);
    EXPECT_TRUE(IsRectEmpty(&c));
}

// The memory DC must answer like the screen even though the bitmap in it is monochrome. On an
// 8-bit screen NUMCOLORS is the 20 reserved colours, not the 256 palette entries; above 8 bits it
// is -1.
TEST(GdiDeviceCaps, AnswersFromTheScreen) {
    struct Case {
        int bpp, numColors, sizePalette, rcPalette;
    } cases[] = {
        {1, 2, 0, 0}, {4, 16, 0, 0}, {8, 20, 256, RC_PALETTE}, {24, -1, 0, 0}, {32, -1, 0, 0}};
    for (const Case& c : cases) {
        test::StartGdi(c.bpp, 800, 600);
        HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
        HDC mem = CreateCompatibleDC(dc);
        for (HDC h : {dc, mem}) {
            EXPECT_EQ(GetDeviceCaps(h, HORZRES), 800);
            EXPECT_EQ(GetDeviceCaps(h, VERTRES), 600);
            EXPECT_EQ(GetDeviceCaps(h, BITSPIXEL), c.bpp);
            EXPECT_EQ(GetDeviceCaps(h, NUMCOLORS), c.numColors) << c.bpp;
            EXPECT_EQ(GetDeviceCaps(h, SIZEPALETTE), c.sizePalette);
            EXPECT_EQ(GetDeviceCaps(h, RASTERCAPS) & RC_PALETTE, c.rcPalette);
            EXPECT_TRUE(GetDeviceCaps(h, RASTERCAPS) & RC_STRETCHDIB);
            EXPECT_EQ(GetDeviceCaps(h, LOGPIXELSY), 96);
            EXPECT_EQ(GetDeviceCaps(h, NUMRESERVED), 20);
            EXPECT_EQ(GetDeviceCaps(h, TECHNOLOGY), DT_RASDISPLAY);
        }
        int query = NEWFRAME;
        EXPECT_EQ(Escape(dc, QUERYESCSUPPORT, 2, &query, nullptr), 0);
        DOCINFO di{sizeof(DOCINFO), "doc", nullptr};
        // A display DC cannot print, so StartDoc must report failure with zero or a negative
        // value.
        EXPECT_LE(StartDoc(mem, &di), 0);
        DeleteDC(mem);
        DeleteDC(dc);
    }
    EXPECT_EQ(CreateDC("PSCRIPT", "Printer", "LPT1:", nullptr), 0);
}

} // namespace
