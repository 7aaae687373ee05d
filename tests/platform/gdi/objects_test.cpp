// GDI objects and DCs: bitmap creation and GetObject in every format, selection
// rules, DeleteObject of selected and stock objects, SaveDC/RestoreDC, bitmap bits,
// device capabilities.
#include "core/region.h"
#include "fake_backend.h"
#include "windows.h"
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include <algorithm>
#include <fstream>

using namespace vst;

namespace {

// Uses EXPECT, so a failed GetObject marks the test but lets it run on; bm starts zeroed to keep
// the later comparisons defined.
BITMAP InfoOf(HBITMAP h) {
    BITMAP bm{};
    EXPECT_EQ(GetObject(h, sizeof(BITMAP), &bm), int(sizeof(BITMAP)));
    return bm;
}

TEST(GdiBitmaps, BadSizesAreRefused) {
    test::StartGdi(24);
    // Each row breaks one rule: a zero or negative side, a side of 40000, which a signed 16-bit
    // number cannot hold, or a plane or bit count that is not a bitmap format. In the 30000 x
    // 30000 row each side would fit, but the total of 900 million pixels is refused.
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
    // A null DC gives no format to be compatible with, so this is refused although the size is
    // good.
    EXPECT_EQ(CreateCompatibleBitmap(0, 4, 4), 0);
    DeleteDC(dc);
}

// With room for a little more than the process holds now, a bitmap of 8192 x
// 8192 pixels (256 MiB) is refused and a small one still made: 0 when so.
int BitmapsUnderAMemoryLimit() {
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    // The first number in statm is the address space in pages, so the limit is the present size
    // plus 64 MiB: too little for 256 MiB, ample for 64 x 64 pixels.
    rlimit lim{rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(64) << 20), RLIM_INFINITY};
    // The other results tell failures apart: 2 when the limit could not be set, 1 when the large
    // bitmap was made after all, 3 when the small one was refused.
    if (setrlimit(RLIMIT_AS, &lim) != 0) return 2;
    if (CreateBitmap(8192, 8192, 1, 24, nullptr) != 0) return 1;
    return CreateBitmap(64, 64, 1, 24, nullptr) != 0 ? 0 : 3;
}

// A bitmap within the size limit that the memory cannot hold is refused (0),
// and the process goes on: no allocation failure escapes.
TEST(GdiBitmaps, ABitmapTheMemoryCannotHoldIsRefused) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than any limit";
#endif
    test::StartGdi(24);
    // EXPECT_EXIT evaluates the statement in a child process, so the lowered limit ends with the
    // child and does not reach later tests. _exit leaves without running exit handlers under that
    // limit.
    EXPECT_EXIT(_exit(BitmapsUnderAMemoryLimit()), ::testing::ExitedWithCode(0), "");
}

TEST(GdiBitmaps, GetObjectReportsTheDeviceFormat) {
    struct Case {
        int screenBpp, planes, wantPlanes, wantBits;
    } cases[] = {{1, 1, 1, 1}, {4, 1, 1, 4},   {4, 4, 4, 1},
                 {8, 1, 1, 8}, {24, 1, 1, 24}, {32, 1, 1, 32}};
    for (const Case& c : cases) {
        // Each row installs a new screen, so the DC and the bitmap are made and released within
        // the same pass.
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
        // Rows are padded to whole 16-bit words and measured per plane. At 24 bits, 13 pixels take
        // 312 bits, (312 + 15) / 16 gives 20 words, hence 40 bytes; at 1 bit they take one word, 2
        // bytes.
        EXPECT_EQ(bm.bmWidthBytes, ((13 * c.wantBits + 15) / 16) * 2);
        EXPECT_EQ(GetDeviceCaps(scr, PLANES), c.wantPlanes);
        EXPECT_EQ(GetDeviceCaps(scr, BITSPIXEL), c.wantBits);
        // The 14-byte record of the 16-bit API.
        uint8_t rec[14];
        // The size passed selects the layout: 14 gives packed 16-bit fields, with the width in
        // bytes 2 and 3, low byte first.
        EXPECT_EQ(GetObject(b, 14, rec), 14);
        EXPECT_EQ(rec[2] | (rec[3] << 8), 13);
        DeleteObject(b);
        gdi::ReleaseWindowDc(scr);
    }
}

TEST(GdiBitmaps, MemoryDcStartsMonochrome) {
    test::StartGdi(24);
    HDC dc = CreateCompatibleDC(0);
    // The bitmap follows what is selected in dc, not the 24-bit screen. A new memory DC holds a 1
    // x 1 monochrome stock bitmap, so mono gets 1 bit per pixel.
    HBITMAP mono = CreateCompatibleBitmap(dc, 8, 8);
    EXPECT_EQ(InfoOf(mono).bmBitsPixel, 1);
    HBITMAP first = HBITMAP(SelectObject(dc, mono));
    BITMAP stock = InfoOf(first);
    EXPECT_EQ(stock.bmWidth, 1);
    EXPECT_EQ(stock.bmBitsPixel, 1);
    EXPECT_TRUE(gdi::IsStockObject(first));
    // The stock bitmap goes back in first, because DeleteObject refuses a bitmap that is still
    // selected.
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
        // bmWidthBytes covers one plane, so the planes multiply the size: 5 x 3 pixels take 2 * 1
        // * 3 = 6 bytes with one plane of 1 bit and 2 * 4 * 3 = 24 with four.
        long size = long(bm.bmWidthBytes) * bm.bmPlanes * bm.bmHeight;
        std::vector<uint8_t> in(static_cast<size_t>(size));
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = uint8_t(i * 37 + 11);
        // Padding bits past the last pixel are not kept: compare what a read gives back.
        EXPECT_EQ(SetBitmapBits(b, DWORD(size), in.data()), size);
        std::vector<uint8_t> out(static_cast<size_t>(size)), again(static_cast<size_t>(size));
        EXPECT_EQ(GetBitmapBits(b, size, out.data()), size);
        // Writing back what was read must change nothing. The first read has already settled the
        // padding, so out and again can be compared whole.
        SetBitmapBits(b, DWORD(size), out.data());
        GetBitmapBits(b, size, again.data());
        EXPECT_EQ(out, again);
        // At 8 bits a pixel is one byte, so input and output can be compared directly. Five pixels
        // are padded to a 6-byte row, hence y * 6 + x, and the sixth byte of each row is left out.
        if (bits == 8) {
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 5; ++x)
                    EXPECT_EQ(out[size_t(y * 6 + x)], in[size_t(y * 6 + x)]);
        }
        // A count below the full size is a partial read, and the return value is the number of
        // bytes copied.
        EXPECT_EQ(GetBitmapBits(b, 3, out.data()), 3);
        DeleteObject(b);
    }
}

TEST(GdiObjects, SelectionRulesAndDeletion) {
    test::StartGdi(24);
    HDC a = CreateCompatibleDC(0), b = CreateCompatibleDC(0);
    HBITMAP bmp = CreateBitmap(4, 4, 1, 1, nullptr);
    // oldA is the stock bitmap that came with the DC. It is kept because putting it back is how
    // bmp is later freed from a.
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
    // SelectObject returns the object it replaces, which shows that the refused DeleteObject left
    // br both alive and selected.
    EXPECT_EQ(SelectObject(a, oldBrush), br);
    EXPECT_TRUE(DeleteObject(br));
    EXPECT_FALSE(DeleteObject(br)); // stale now
    EXPECT_EQ(SelectObject(a, oldA), bmp);
    EXPECT_NE(SelectObject(b, bmp), 0);
    // oldA is also selected in a at this point. The one-DC rule that stopped bmp above does not
    // hold for the stock bitmap, and bmp must leave b before it can be deleted.
    SelectObject(b, oldA);
    EXPECT_TRUE(DeleteObject(bmp));
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN))); // stock: a no-op
    // The pen still selects after its DeleteObject returned TRUE, so the stock handle was not
    // released.
    EXPECT_NE(SelectObject(a, GetStockObject(BLACK_PEN)), 0);
    LOGBRUSH lb{};
    EXPECT_EQ(GetObject(GetStockObject(GRAY_BRUSH), sizeof lb, &lb), int(sizeof lb));
    EXPECT_EQ(lb.lbColor, RGB(128, 128, 128));
    // For a palette GetObject gives the number of entries as one 16-bit value, not a record.
    WORD n = 0;
    EXPECT_EQ(GetObject(GetStockObject(DEFAULT_PALETTE), 2, &n), 2);
    EXPECT_EQ(n, 20);
    // Deleting a DC releases what it held.
    HBITMAP held = CreateBitmap(2, 2, 1, 1, nullptr);
    // held is left selected on purpose: its DeleteObject can succeed only if DeleteDC has let go
    // of it.
    SelectObject(a, held);
    DeleteDC(a);
    EXPECT_TRUE(DeleteObject(held));
    DeleteDC(b);
    gdi::ReleaseWindowDc(scr);
}

// The record forms make the same objects as the calls that take the fields,
// and GetObject gives the record back; a record of no known style makes nothing.
TEST(GdiObjects, IndirectFormsMakeWhatTheirRecordsSay) {
    test::StartGdi(24);
    const LOGPEN pens[] = {{PS_DASH, POINT{1, 0}, RGB(10, 20, 30)},
                           {PS_SOLID, POINT{3, 0}, RGB(200, 0, 5)},
                           {PS_NULL, POINT{0, 0}, 0}};
    for (const LOGPEN& lp : pens) {
        HPEN pen = CreatePenIndirect(&lp);
        ASSERT_NE(pen, 0) << lp.lopnStyle;
        LOGPEN got{};
        EXPECT_EQ(GetObject(pen, sizeof got, &got), int(sizeof got));
        EXPECT_EQ(got.lopnStyle, lp.lopnStyle);
        EXPECT_EQ(got.lopnWidth.x, lp.lopnWidth.x);
        EXPECT_EQ(got.lopnColor, lp.lopnColor);
        EXPECT_TRUE(DeleteObject(pen));
    }
    // One past PS_INSIDEFRAME is a number that names no pen style.
    const LOGPEN badPen{PS_INSIDEFRAME + 1, POINT{1, 0}, 0};
    EXPECT_EQ(CreatePenIndirect(&badPen), 0);
    EXPECT_EQ(CreatePenIndirect(nullptr), 0);

    // A 16 x 2 monochrome bitmap from its record, bits and all.
    uint8_t bits[4] = {0xF0, 0x0F, 0xAA, 0x55};
    // Sixteen pixels fill a row of 2 bytes exactly. With no padding bits to lose, the 4 bytes read
    // back can be compared with the input as they are.
    BITMAP bm{0, 16, 2, 2, 1, 1, bits};
    HBITMAP bmp = CreateBitmapIndirect(&bm);
    ASSERT_NE(bmp, 0);
    BITMAP back = InfoOf(bmp);
    EXPECT_EQ(back.bmWidth, 16);
    EXPECT_EQ(back.bmHeight, 2);
    EXPECT_EQ(back.bmBitsPixel, 1);
    uint8_t read[4] = {};
    EXPECT_EQ(GetBitmapBits(bmp, sizeof read, read), LONG(sizeof read));
    EXPECT_EQ(std::vector<uint8_t>(read, read + 4), std::vector<uint8_t>(bits, bits + 4));
    EXPECT_EQ(CreateBitmapIndirect(nullptr), 0);

    // lbHatch means something different in each style: a hatch number for BS_HATCHED, the handle
    // of the pattern bitmap for BS_PATTERN. bmp must therefore live until the last brush has been
    // made.
    const LOGBRUSH brushes[] = {{BS_SOLID, RGB(1, 2, 3), 0},
                                {BS_NULL, 0, 0},
                                {BS_HATCHED, RGB(4, 5, 6), 2},
                                {BS_PATTERN, 0, int16_t(bmp)}};
    for (const LOGBRUSH& lb : brushes) {
        HBRUSH br = CreateBrushIndirect(&lb);
        ASSERT_NE(br, 0) << lb.lbStyle;
        LOGBRUSH got{};
        EXPECT_EQ(GetObject(br, sizeof got, &got), int(sizeof got));
        EXPECT_EQ(got.lbStyle, lb.lbStyle);
        EXPECT_EQ(got.lbColor, lb.lbColor) << lb.lbStyle;
        EXPECT_EQ(got.lbHatch, lb.lbHatch) << lb.lbStyle;
        EXPECT_TRUE(DeleteObject(br));
    }
    const LOGBRUSH badBrush{99, 0, 0};
    EXPECT_EQ(CreateBrushIndirect(&badBrush), 0);
    // Succeeds after the pattern brush is gone, so deleting that brush did not delete the bitmap
    // it was made from.
    EXPECT_TRUE(DeleteObject(bmp));

    RECT rc{3, 4, 30, 40};
    HRGN rgn = CreateRectRgnIndirect(&rc);
    RECT box{};
    EXPECT_EQ(GetRgnBox(rgn, &box), SIMPLEREGION);
    EXPECT_TRUE(EqualRect(&box, &rc));
    EXPECT_TRUE(DeleteObject(rgn));
    EXPECT_EQ(CreateRectRgnIndirect(nullptr), 0);
}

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
    // This second level holds the brush, text colour (1, 1, 1), origin (5, 5) and the clip, but
    // still the white background, as SetBkColor comes later.
    SaveDC(dc);
    SetTextColor(dc, RGB(2, 2, 2));
    EXPECT_EQ(SetBkColor(dc, RGB(7, 7, 7)), RGB(255, 255, 255));
    EXPECT_EQ(GetBkColor(dc), RGB(7, 7, 7));
    // A negative number counts back from the newest save, so -1 undoes the two colour changes made
    // since the second SaveDC and leaves the first level in place.
    EXPECT_TRUE(RestoreDC(dc, -1));
    EXPECT_EQ(GetTextColor(dc), RGB(1, 1, 1));
    EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 255));
    // A positive number names a level by the value SaveDC returned. Level 1 was saved before br
    // was selected, so this also puts the first brush back and lets br be deleted below.
    EXPECT_TRUE(RestoreDC(dc, id));
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
    EXPECT_EQ(GetWindowOrg(dc), 0u);
    EXPECT_FALSE(RestoreDC(dc, 1)); // nothing saved any more
    EXPECT_TRUE(DeleteObject(br));  // no longer selected
    DeleteDC(dc);
}

// Regions against a grid of pixels: random unions, differences and
// intersections (of rectangles and of regions, some in place) give exactly the
// pixels they should, as non-overlapping rectangles with the right bounds and area.
TEST(GdiObjects, RegionArithmeticMatchesAPixelModel) {
    static constexpr int kN = 80; // rectangles start inside 48 x 48 and end inside 80 x 80
    using Grid = std::vector<bool>;
    // Sets or clears the pixels of r in the grid, clamped to its edges; right and bottom are
    // exclusive, as in Region.
    auto paint = [](Grid& g, const Rect& r, bool v) {
        for (int y = std::max(r.top, 0); y < std::min(r.bottom, kN); ++y)
            for (int x = std::max(r.left, 0); x < std::min(r.right, kN); ++x)
                g[size_t(y * kN + x)] = v;
    };
    // Rebuilds the pixels from the region's rectangles and compares them with the model. An ASSERT
    // here leaves just this lambda, so the loop over the steps goes on after a failure.
    auto check = [&](const Region& rg, const Grid& want, int step) {
        Grid got(kN * kN, false);
        long long area = 0;
        for (const Rect& r : rg.rects()) {
            ASSERT_FALSE(r.empty()) << step;
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x) {
                    ASSERT_FALSE(got[size_t(y * kN + x)]) << "overlap at step " << step;
                    got[size_t(y * kN + x)] = true;
                }
            area += (long long)r.width() * r.height();
        }
        ASSERT_EQ(got, want) << "step " << step;
        EXPECT_EQ(rg.area(), area) << step;
        // b starts empty and takes the first rectangle whole, so an empty region must report
        // Rect{} as its bounds.
        Rect b{};
        for (const Rect& r : rg.rects())
            b = b.empty() ? r
                          : Rect{std::min(b.left, r.left), std::min(b.top, r.top),
                                 std::max(b.right, r.right), std::max(b.bottom, r.bottom)};
        EXPECT_EQ(rg.bounds(), b) << step;
        // Tests contains on 40 scattered points that shift with the step. At step 0, i = 5 gives x
        // = 85 % 80 = 5 and y = 145 % 80 = 65.
        for (int i = 0; i < 40; ++i) {
            int x = (i * 17 + step) % kN, y = (i * 29 + step * 3) % kN;
            EXPECT_EQ(rg.contains(x, y), bool(want[size_t(y * kN + x)])) << step;
        }
    };
    // The fixed seed makes every run take the same steps, so a step number in a failure message
    // can be reproduced. rnd uses the upper 16 bits because the low bits of such a generator
    // repeat after short periods.
    uint32_t seed = 12345;
    auto rnd = [&](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % uint32_t(n));
    };
    // Never empty, and at most 12 x 24: x and y reach 47, so right is at most 59 and bottom at
    // most 71. This is what lets check index the grid without clamping.
    auto rect = [&] {
        int x = rnd(48), y = rnd(48);
        return Rect{x, y, x + 1 + rnd(12), y + 1 + rnd(24)};
    };
    Region rg;
    Grid want(kN * kN, false);
    for (int step = 0; step < 600; ++step) {
        Rect r = rect();
        // Cases 4 to 7 add, and so does case 3 three times out of four, so the region tends to
        // grow between the steps that cut it.
        switch (rnd(8)) {
        case 0:
            rg.subtract(r);
            paint(want, r, false);
            break;
        case 1: {
            Region other(r);
            other.add(rect());
            // The mask is painted from other's own rectangles, so this step judges intersect
            // alone. Case 2 paints from r and r2 instead and so also depends on other having been
            // built correctly.
            Grid mask(kN * kN, false);
            for (const Rect& x : other.rects())
                paint(mask, x, true);
            rg.intersect(other);
            for (size_t i = 0; i < want.size(); ++i)
                want[i] = want[i] && mask[i];
            break;
        }
        case 2: {
            Region other(r);
            Rect r2 = rect();
            other.add(r2);
            rg.subtract(other);
            paint(want, r, false);
            paint(want, r2, false);
            break;
        }
        case 3:
            if (rnd(4) == 0) {
                Grid clip(kN * kN, false);
                // The clip is {2, 2, 77, 75}. No rectangle reaches its right or bottom edge, so
                // what it removes lies in the first two rows and columns.
                Rect c{2, 2, kN - 3, kN - 5};
                paint(clip, c, true);
                rg.intersect(c);
                for (size_t i = 0; i < want.size(); ++i)
                    want[i] = want[i] && clip[i];
                break;
            }
            [[fallthrough]];
        default:
            rg.add(r);
            paint(want, r, true);
            break;
        }
        check(rg, want, step);
        // Starts again from nothing after every 100 steps, once the result has been checked, so
        // that sparse regions are tried as well as crowded ones.
        if (step % 100 == 99) {
            rg.clear();
            std::fill(want.begin(), want.end(), false);
        }
    }
}

TEST(GdiObjects, RegionsCombine) {
    test::StartGdi(24);
    // a and b share the square from (5, 5) to (10, 10). d is made empty just to be a valid
    // destination, and each CombineRgn replaces its contents.
    HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15),
         d = CreateRectRgn(0, 0, 0, 0);
    // in must lie in the result and out must not. The out point is often inside the box: for
    // RGN_OR, (12, 2) is within 0 to 15 but in neither square, so the bounds alone would not pass.
    // RGN_COPY ignores b, and (10, 10) shows that the far edges are exclusive.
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
    // b now spans 105 to 120 and no longer meets a. IntersectRect must then also empty c, which
    // still holds the union.
    OffsetRect(&b, 100, 0);
    EXPECT_FALSE(IntersectRect(&c, &a, &b));
    EXPECT_TRUE(IsRectEmpty(&c));
    // A negative amount shrinks: x goes from 0..10 to 2..8, while y grows from 0..10 to -1..11.
    InflateRect(&a, -2, 1);
    want = RECT{2, -1, 8, 11};
    EXPECT_TRUE(EqualRect(&a, &want));
    // The left and top edges belong to the rectangle and the right edge does not, so (2, -1) is
    // inside and (8, 0) outside.
    EXPECT_TRUE(PtInRect(&a, POINT{2, -1}));
    EXPECT_FALSE(PtInRect(&a, POINT{8, 0}));
    CopyRect(&c, &a);
    EXPECT_TRUE(EqualRect(&c, &a));
    SetRectEmpty(&c);
    EXPECT_TRUE(IsRectEmpty(&c));
}

TEST(GdiDeviceCaps, AnswersFromTheScreen) {
    struct Case {
        // numColors is 2 at 1 bit and 16 at 4 bits. With a palette it is 20, the same number as
        // NUMRESERVED, not 256, and above 8 bits it is -1.
        int bpp, numColors, sizePalette, rcPalette;
    } cases[] = {
        {1, 2, 0, 0}, {4, 16, 0, 0}, {8, 20, 256, RC_PALETTE}, {24, -1, 0, 0}, {32, -1, 0, 0}};
    for (const Case& c : cases) {
        test::StartGdi(c.bpp, 800, 600);
        HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
        HDC mem = CreateCompatibleDC(dc);
        // The memory DC must answer for the device it was made from, not for the bitmap selected
        // in it.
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
        // The input is the number of the escape asked about, passed as 2 bytes, which are the low
        // half of query on a little-endian machine. 0 means the display does not take NEWFRAME.
        EXPECT_EQ(Escape(dc, QUERYESCSUPPORT, 2, &query, nullptr), 0);
        DOCINFO di{sizeof(DOCINFO), "doc", nullptr};
        EXPECT_LE(StartDoc(mem, &di), 0);
        DeleteDC(mem);
        DeleteDC(dc);
    }
    EXPECT_EQ(CreateDC("PSCRIPT", "Printer", "LPT1:", nullptr), 0);
}

} // namespace

namespace {

// A driver that records escapes and draws on one band of a page.
struct BandDriver : gdi::DeviceDriver {
    // Both pointers are borrowed from the test, so log and surf must outlive the DC that uses this
    // driver.
    std::vector<std::pair<int, std::string>>* log;
    Surface* surf;
    Point org;
    BandDriver(std::vector<std::pair<int, std::string>>* l, Surface* s, Point o)
        : log(l), surf(s), org(o) {}
    int escape(uint16_t, int esc, int countIn, const void* in, void*) override {
        // Input is copied just for STARTDOC, by its byte count rather than up to a terminator.
        // Other escapes are logged with an empty string.
        std::string data =
            esc == STARTDOC && in ? std::string(static_cast<const char*>(in), size_t(countIn)) : "";
        log->push_back({esc, data});
        return esc == QUERYESCSUPPORT ? 0 : 1;
    }
    int deviceCaps(int index) const override { return index == HORZRES ? 2400 : 0; }
    // Returns the surface to draw on and, through pageOrigin, the page position of its top left
    // pixel; drawing in page coordinates is shifted by that amount.
    Surface* band(Point& pageOrigin) override {
        pageOrigin = org;
        return surf;
    }
};

TEST(GdiDevices, OtherDriversDrawOnTheirBandAndTakeTheEscapes) {
    test::StartGdi(24);
    std::vector<std::pair<int, std::string>> log;
    Surface band(100, 10, 24, 0);
    // The factory holds references to log and band, which are locals, so it is taken out again at
    // the end of the test. For an unknown driver name it returns null, and CreateDC then gives 0.
    gdi::SetDeviceDriverFactory([&](const char* driver, const char*, const char*, bool) {
        std::unique_ptr<gdi::DeviceDriver> d;
        if (std::string(driver) == "BAND")
            d = std::make_unique<BandDriver>(&log, &band, Point{0, 300});
        return d;
    });
    EXPECT_EQ(CreateDC("OTHER", "x", "y", nullptr), 0);
    HDC dc = CreateDC("BAND", "Printer", "LPT1:", nullptr);
    ASSERT_NE(dc, 0);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 2400);
    DOCINFO di{sizeof(DOCINFO), "ScrnGrab", nullptr};
    EXPECT_EQ(StartDoc(dc, &di), 1);
    // The band starts at page row 300, so page rows 295 to 304 are band rows -5 to 4. The first
    // five are clipped away; row 4 is painted and row 5 stays 0.
    RECT rc{10, 295, 20, 305}; // page coordinates across the band's top edge
    FillRect(dc, &rc, HBRUSH(GetStockObject(WHITE_BRUSH)));
    EXPECT_EQ(band.at(10, 0), 0xFFFFFFu);
    EXPECT_EQ(band.at(19, 4), 0xFFFFFFu);
    EXPECT_EQ(band.at(19, 5), 0u);
    EXPECT_EQ(EndPage(dc), 1);
    EXPECT_EQ(EndDoc(dc), 1);
    // Exactly three entries: StartDoc, EndPage and EndDoc each reach the driver as one escape, and
    // FillRect draws on the band without any.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], (std::pair<int, std::string>{STARTDOC, "ScrnGrab"}));
    EXPECT_EQ(log[1].first, NEWFRAME);
    EXPECT_EQ(log[2].first, ENDDOC);
    EXPECT_TRUE(DeleteDC(dc));
    gdi::SetDeviceDriverFactory(nullptr);
}

TEST(GdiDevices, MaskedImagesKeepTheMaskedPixels) {
    test::StartGdi(8);
    HDC dc = CreateCompatibleDC(0);
    HBITMAP bmp = CreateBitmap(4, 1, 1, 8, nullptr);
    HGDIOBJ old = SelectObject(dc, bmp);
    Surface& s = *gdi::BitmapSurface(bmp);
    s.pixels = {7, 7, 7, 7};
    Surface img(4, 1, 24);
    img.pixels = {0xFF0000, 0x000000, 0xFFFFFF, 0x0000FF};
    // The leftmost pixel is the highest bit: 0x60 is 0110 in its upper half, so bits 1 and 2 are
    // set.
    std::vector<uint8_t> mask{0x60}; // pixels 1 and 2 keep the screen (2 inverted by white)
    gdi::DrawMaskedImage(dc, 0, 0, img, &mask);
    // Unmasked pixels are replaced by palette indexes, red becoming 249 and blue 252. Masked ones
    // are XORed with the image: black leaves 7 as it is, and white gives 7 ^ 255 = 248.
    EXPECT_EQ(s.pixels, (std::vector<uint32_t>{249, 7, 7 ^ 255, 252}));
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
}

} // namespace
