// DIBs through GDI: round trips CreateDIBitmap -> GetDIBits at every depth and
// form, sizes reported without bits, refusals, never writing past a block, colour
// matching through a realized palette, SetDIBitsToDevice and StretchDIBits.
#include "fake_backend.h"
#include "windows.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>

using namespace vst;

namespace {

// A packed DIB: header, table, bits in one buffer.
struct Dib {
    // One contiguous buffer, with pointers worked out from data() on each call. Copying a Dib
    // therefore gives an independent one whose info(), header() and bits() point into its own
    // copy.
    std::vector<uint8_t> data;
    BITMAPINFO* info() { return reinterpret_cast<BITMAPINFO*>(data.data()); }
    BITMAPINFOHEADER* header() { return &info()->bmiHeader; }
    // Four bytes per table entry, 0 when there is no table. bits() adds it to the 40-byte header,
    // so it has to be set before bits() is used.
    size_t tableBytes = 0;
    uint8_t* bits() { return data.data() + 40 + tableBytes; }
};

// Gives 2, 16 or 256 entries for 1, 4 or 8 bits, and 0 for 24-bit DIBs, whose pixels hold their
// colours directly.
int Entries(int bits) {
    return bits <= 8 ? 1 << bits : 0;
}

// Table and palette builders both take their colours from here, so index i names the same colour
// in each. At 8 bits red equals i, which keeps entries distinct although blue wraps: i = 100 gives
// {100, 155, 188}, since 700 mod 256 is 188.
Rgb TableColour(int bits, int i) {
    if (bits == 1) return i ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
    if (bits == 4) return kVga16[i];
    return Rgb{uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)}; // 256 distinct colours
}

// Builds an uncompressed DIB with a positive height, so row 0 of the bits is the bottom line of
// the picture. The pixel pattern is a fixed formula, which lets tests work out expected values by
// hand.
Dib MakeDib(int w, int h, int bits) {
    Dib d;
    int n = Entries(bits);
    d.tableBytes = size_t(n) * 4;
    // Rows are rounded up to whole 32-bit words. At w = 23, 4 bits need 92 bits and take 12 bytes,
    // while 24 bits need 69 bytes and take 72.
    size_t row = ((size_t(w) * bits + 31) / 32) * 4;
    // The zero fill matters beyond the padding: the 1- and 4-bit cases below OR their pixels in
    // and rely on clear bytes.
    d.data.assign(40 + d.tableBytes + row * size_t(h), 0);
    BITMAPINFOHEADER* bh = d.header();
    bh->biSize = 40;
    bh->biWidth = w;
    bh->biHeight = h;
    bh->biPlanes = 1;
    bh->biBitCount = WORD(bits);
    bh->biSizeImage = DWORD(row * size_t(h));
    for (int i = 0; i < n; ++i) {
        Rgb c = TableColour(bits, i);
        d.info()->bmiColors[i] = RGBQUAD{c.b, c.g, c.r, 0};
    }
    // Pixels: valid indices (or colours) in a pattern, padding left 0.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* r = d.bits() + row * size_t(y);
            // For x = 3, y = 2 this is 15 + 6 + 6 = 27: index 1 at 1 bit (odd), 11 at 4 bits (27 &
            // 15), 27 at 8 bits.
            unsigned v = unsigned(x * 5 + y * 3 + x * y);
            switch (bits) {
            case 1:
                // The leftmost pixel is the top bit of its byte: x = 10 sets 0x20 in byte 1.
                if (v & 1) r[x / 8] |= uint8_t(0x80 >> (x % 8));
                break;
            // Even x goes to the high nibble, odd x to the low one.
            case 4: r[x / 2] |= uint8_t((v & 15) << (x % 2 ? 0 : 4)); break;
            case 8: r[x] = uint8_t(v); break;
            default:
                r[x * 3] = uint8_t(v);
                r[x * 3 + 1] = uint8_t(v * 3);
                r[x * 3 + 2] = uint8_t(v * 7);
            }
        }
    return d;
}

// Makes a logical palette with the same colours in the same order as MakeDib's table. LOGPALETTE
// declares a single entry, so the memory is sized by hand as 4 bytes of fields plus 4 per entry.
// The caller owns the handle and must select it out of every DC before deleting it.
HPALETTE PaletteOf(int bits) {
    int n = Entries(bits);
    std::vector<uint8_t> buf(4 + size_t(n) * 4);
    auto* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = WORD(n);
    for (int i = 0; i < n; ++i) {
        Rgb c = TableColour(bits, i);
        lp->palPalEntry[i] = PALETTEENTRY{c.r, c.g, c.b, 0};
    }
    return CreatePalette(lp);
}

// One round trip: the depth of the fake screen, the depth of the DIB, and the compression asked of
// GetDIBits. The source DIB itself is always uncompressed.
struct DibCase {
    int screenBpp, bits;
    DWORD compression;
};

class DibRoundTrip : public ::testing::TestWithParam<DibCase> {};

TEST_P(DibRoundTrip, BitsComeBackUnchanged) {
    DibCase c = GetParam();
    test::StartGdi(c.screenBpp);
    HDC scr = gdi::CreateScreenDc();
    HDC mem = CreateCompatibleDC(scr);
    HPALETTE pal = c.bits == 8 ? PaletteOf(8) : 0;
    HPALETTE oldPal = 0;
    if (pal) {
        // The palette is realized on the screen DC before the bitmap is created, so that an 8-bit
        // screen has its colours to match against. The memory DC needs it too, because GetDIBits
        // is called through that DC and takes the output table from its palette.
        oldPal = SelectPalette(scr, pal, FALSE);
        RealizePalette(scr);
        SelectPalette(mem, pal, FALSE);
    }
    Dib src = MakeDib(23, 9, c.bits);
    HBITMAP bmp =
        CreateDIBitmap(scr, src.header(), CBM_INIT, src.bits(), src.info(), DIB_RGB_COLORS);
    ASSERT_NE(bmp, 0);
    // First the size, then the bits, in the asked compression.
    std::vector<uint8_t> out(40 + 256 * 4 + 8192, 0xEE);
    auto* info = reinterpret_cast<BITMAPINFO*>(out.data());
    info->bmiHeader = BITMAPINFOHEADER{40, 23, 9, 1, WORD(c.bits), c.compression, 0, 0, 0, 0, 0};
    // With a null bits pointer the call returns the line count and fills in biSizeImage, which
    // went in as 0.
    ASSERT_EQ(GetDIBits(mem, bmp, 0, 9, nullptr, info, DIB_RGB_COLORS), 9);
    DWORD size = info->bmiHeader.biSizeImage;
    EXPECT_GT(size, 0u);
    // The bits directly follow the table for this depth, at offset 44 + 4 for 1 bit, 104 for 4
    // bits, 1064 for 8 bits and 40 for 24 bits.
    uint8_t* bits = out.data() + 40 + Entries(c.bits) * 4;
    ASSERT_EQ(GetDIBits(mem, bmp, 0, 9, bits, info, DIB_RGB_COLORS), 9);
    EXPECT_EQ(info->bmiHeader.biSizeImage, size);
    EXPECT_EQ(bits[size], 0xEE); // nothing past what it said
    // (A palette device keeps 236 of the 256 colours, so only the rest is exact.)
    if (c.compression == BI_RGB && c.screenBpp != 8) {
        // The comparison covers whole rows, so the padding bytes must come back as zeros too.
        EXPECT_EQ(0, std::memcmp(bits, src.bits(), size));
    }
    // Decoding what we wrote gives the same pixels.
    HBITMAP again = CreateDIBitmap(scr, &info->bmiHeader, CBM_INIT, bits, info, DIB_RGB_COLORS);
    ASSERT_NE(again, 0);
    // This holds for RLE output and palette screens as well: both bitmaps are made through the
    // same DC with the same realized palette, so equal DIB pixels must end up as equal device
    // pixels.
    EXPECT_EQ(gdi::BitmapSurface(again)->pixels, gdi::BitmapSurface(bmp)->pixels);
    if (c.bits <= 8) {
        for (int i = 0; i < Entries(c.bits); ++i) {
            Rgb want = TableColour(c.bits, i);
            const RGBQUAD& q = info->bmiColors[i];
            // The table must carry the exact source colours even on the 8-bit screen, where some
            // of them have no slot of their own, because it lists the logical palette and not the
            // device's.
            EXPECT_EQ((Rgb{q.rgbRed, q.rgbGreen, q.rgbBlue}), want) << i;
        }
    }
    DeleteObject(again);
    DeleteObject(bmp);
    if (pal) {
        // A palette has to be out of both DCs before DeleteObject.
        SelectPalette(mem, oldPal, FALSE);
        SelectPalette(scr, oldPal, FALSE);
        DeleteObject(pal);
    }
    DeleteDC(mem);
    DeleteDC(scr);
}

// In each case the screen is at least as deep as the DIB. RLE8 is paired only with 8 bits and RLE4
// only with 4, as other pairings are refused (see RefusalsAndBlockBounds).
INSTANTIATE_TEST_SUITE_P(Forms, DibRoundTrip,
                         ::testing::Values(DibCase{24, 1, BI_RGB}, DibCase{24, 4, BI_RGB},
                                           DibCase{24, 8, BI_RGB}, DibCase{24, 24, BI_RGB},
                                           DibCase{24, 8, BI_RLE8}, DibCase{24, 4, BI_RLE4},
                                           DibCase{8, 8, BI_RGB}, DibCase{8, 8, BI_RLE8},
                                           DibCase{4, 4, BI_RGB}, DibCase{1, 1, BI_RGB},
                                           DibCase{32, 24, BI_RGB}));

// Gives each test a newly installed 24-bit screen and a screen DC on it. StartGdi has to run
// before the DC is created. Tests release whatever else they make.
class Dibs : public ::testing::Test {
  protected:
    HDC scr = 0;
    void SetUp() override {
        test::StartGdi(24);
        scr = gdi::CreateScreenDc();
    }
    void TearDown() override { DeleteDC(scr); }
};

// A sizing call's encoding is used only for the same pixels, form and table:
// a bitmap drawn on, a different band or another compression in between gets
// its own bits.
TEST_F(Dibs, BitsAfterASizingCallAreTheBitmapsAsItIsThen) {
    Dib src = MakeDib(40, 12, 24);
    HBITMAP bmp =
        CreateDIBitmap(scr, src.header(), CBM_INIT, src.bits(), src.info(), DIB_RGB_COLORS);
    ASSERT_NE(bmp, 0);
    HBITMAP other =
        CreateDIBitmap(scr, src.header(), CBM_INIT, src.bits(), src.info(), DIB_RGB_COLORS);
    HDC mem = CreateCompatibleDC(scr);
    // The bits of a fresh call (sizing, then bits, nothing between).
    auto fresh = [&](HBITMAP h, UINT start, UINT lines, DWORD comp) {
        // The buffer starts as zeros, here and in the loop below, so any byte that no call writes
        // compares equal. The result holds header, table and bits, cut to the size that the second
        // call reported.
        std::vector<uint8_t> out(40 + 1024 + 8192, 0);
        auto* info = reinterpret_cast<BITMAPINFO*>(out.data());
        info->bmiHeader = BITMAPINFOHEADER{40, 40, 12, 1, 8, comp, 0, 0, 0, 0, 0};
        GetDIBits(mem, h, start, lines, nullptr, info, DIB_RGB_COLORS);
        GetDIBits(mem, h, start, lines, out.data() + 40 + 1024, info, DIB_RGB_COLORS);
        out.resize(40 + 1024 + info->bmiHeader.biSizeImage);
        return out;
    };
    struct Step {
        const char* name;
        UINT start, lines;
        DWORD comp;
        bool draw;
        HBITMAP bitmap;
    };
    // Each step differs from the sizing call (all 12 lines of bmp, RLE8) in one respect. Only the
    // first step draws, and its white box stays in bmp for the steps after it.
    const Step steps[] = {{"drawn on", 0, 12, BI_RLE8, true, bmp},
                          {"another band", 2, 5, BI_RLE8, false, bmp},
                          {"another compression", 0, 12, BI_RGB, false, bmp},
                          {"another bitmap of the same pixels", 0, 12, BI_RLE8, false, other}};
    for (const Step& st : steps) {
        std::vector<uint8_t> out(40 + 1024 + 8192, 0);
        auto* info = reinterpret_cast<BITMAPINFO*>(out.data());
        info->bmiHeader = BITMAPINFOHEADER{40, 40, 12, 1, 8, BI_RLE8, 0, 0, 0, 0, 0};
        ASSERT_EQ(GetDIBits(mem, bmp, 0, 12, nullptr, info, DIB_RGB_COLORS), 12);
        if (st.draw) {
            // The bitmap is selected only for the drawing and put back before GetDIBits, which
            // requires a bitmap that is not selected into a DC. The box covers 80 pixels, so an
            // encoding made before it no longer describes the bitmap.
            HGDIOBJ old = SelectObject(mem, bmp);
            PatBlt(mem, 3, 2, 20, 4, WHITENESS);
            SelectObject(mem, old);
        }
        // The header is reused as the sizing call left it, so biSizeImage still holds the RLE8
        // size of the whole bitmap. The next call has to replace it, since the resize below
        // depends on it.
        info->bmiHeader.biCompression = st.comp;
        int lines = int(std::min<UINT>(st.lines, 12 - st.start));
        ASSERT_EQ(GetDIBits(mem, st.bitmap, st.start, st.lines, out.data() + 40 + 1024, info,
                            DIB_RGB_COLORS),
                  lines)
            << st.name;
        out.resize(40 + 1024 + info->bmiHeader.biSizeImage);
        // Header, table and bits are compared in one go, so a stale size or table fails just as
        // stale pixels do.
        EXPECT_EQ(out, fresh(st.bitmap, st.start, st.lines, st.comp)) << st.name;
    }
    DeleteDC(mem);
    DeleteObject(other);
    DeleteObject(bmp);
}

TEST_F(Dibs, CoreHeaderOutputUsesTriples) {
    Dib src = MakeDib(8, 4, 4);
    HBITMAP bmp =
        CreateDIBitmap(scr, src.header(), CBM_INIT, src.bits(), src.info(), DIB_RGB_COLORS);
    // A 12-byte core header, 16 three-byte entries and room for the bits, which start at offset
    // 60. The image itself needs 16 bytes: 8 pixels at 4 bits make a 4-byte row, times 4 rows.
    std::vector<uint8_t> out(12 + 16 * 3 + 64, 0);
    auto* ch = reinterpret_cast<BITMAPCOREHEADER*>(out.data());
    *ch = BITMAPCOREHEADER{12, 8, 4, 1, 4};
    HDC mem = CreateCompatibleDC(scr);
    // The size field of 12 is what tells GetDIBits that this is a core header, despite the cast to
    // BITMAPINFO. The table then has triples, with no reserved byte.
    ASSERT_EQ(GetDIBits(mem, bmp, 0, 4, out.data() + 12 + 48,
                        reinterpret_cast<BITMAPINFO*>(out.data()), DIB_RGB_COLORS),
              4);
    // Triples are stored blue, green, red, so + 2 picks the red byte of the entry.
    EXPECT_EQ(out[12 + 9 * 3 + 2], 255); // entry 9: red
    EXPECT_EQ(0, std::memcmp(out.data() + 60, src.bits(), 16));
    HBITMAP again =
        CreateDIBitmap(scr, reinterpret_cast<BITMAPINFOHEADER*>(out.data()), CBM_INIT,
                       out.data() + 60, reinterpret_cast<BITMAPINFO*>(out.data()), DIB_RGB_COLORS);
    ASSERT_NE(again, 0);
    EXPECT_EQ(gdi::BitmapSurface(again)->pixels, gdi::BitmapSurface(bmp)->pixels);
    DeleteObject(again);
    DeleteObject(bmp);
    DeleteDC(mem);
}

TEST_F(Dibs, RefusalsAndBlockBounds) {
    Dib src = MakeDib(8, 4, 8);
    // Headers the platform does not decode.
    Dib bad = src;
    bad.header()->biBitCount = 7;
    EXPECT_EQ(CreateDIBitmap(scr, bad.header(), CBM_INIT, bad.bits(), bad.info(), DIB_RGB_COLORS),
              0);
    // Starting again from the valid DIB keeps one wrong field per attempt, so each refusal has a
    // single cause.
    bad = src;
    bad.header()->biCompression = 3;
    EXPECT_EQ(CreateDIBitmap(scr, bad.header(), CBM_INIT, bad.bits(), bad.info(), DIB_RGB_COLORS),
              0);
    bad = src;
    bad.header()->biWidth = -8;
    EXPECT_EQ(CreateDIBitmap(scr, bad.header(), CBM_INIT, bad.bits(), bad.info(), DIB_RGB_COLORS),
              0);
    // A block too short for its colour table.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40 + 100);
    auto* p = static_cast<uint8_t*>(GlobalLock(h));
    std::memcpy(p, src.data.data(), 140);
    EXPECT_EQ(CreateDIBitmap(scr, reinterpret_cast<BITMAPINFOHEADER*>(p), CBM_INIT, p + 140 - 4,
                             reinterpret_cast<BITMAPINFO*>(p), DIB_RGB_COLORS),
              0);
    GlobalUnlock(h);
    GlobalFree(h);

    HBITMAP bmp =
        CreateDIBitmap(scr, src.header(), CBM_INIT, src.bits(), src.info(), DIB_RGB_COLORS);
    ASSERT_NE(bmp, 0);
    HDC mem = CreateCompatibleDC(scr);
    std::vector<uint8_t> out(40 + 1024 + 256, 0);
    auto* info = reinterpret_cast<BITMAPINFO*>(out.data());
    // An RLE form is refused at any depth but its own, and 16-bit output is refused even
    // uncompressed.
    for (auto [bits, comp] : std::vector<std::pair<WORD, DWORD>>{
             {4, BI_RLE8}, {8, BI_RLE4}, {24, BI_RLE8}, {16, BI_RGB}}) {
        info->bmiHeader = BITMAPINFOHEADER{40, 8, 4, 1, bits, comp, 0, 0, 0, 0, 0};
        EXPECT_EQ(GetDIBits(mem, bmp, 0, 4, out.data() + 1064, info, DIB_RGB_COLORS), 0) << bits;
    }
    // Bits in a block one byte too small: nothing is written, the call fails.
    info->bmiHeader = BITMAPINFOHEADER{40, 8, 4, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
    // Four rows of 8 bytes need 32. Header and table live in the separate out buffer, so only the
    // bits are short of room.
    HGLOBAL hb = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 31);
    auto* pb = static_cast<uint8_t*>(GlobalLock(hb));
    EXPECT_EQ(GetDIBits(mem, bmp, 0, 4, pb, info, DIB_RGB_COLORS), 0);
    EXPECT_EQ(pb[0], 0);
    GlobalUnlock(hb);
    GlobalFree(hb);
    // A band: lines from the bottom, reduced to the image's own palette.
    HPALETTE pal = PaletteOf(8);
    // With the DIB's own 256 distinct colours selected, the nearest entry to each pixel is the
    // entry it came from, so the indices can be compared byte for byte.
    SelectPalette(mem, pal, FALSE);
    EXPECT_EQ(GetDIBits(mem, bmp, 1, 10, out.data() + 1064, info, DIB_RGB_COLORS), 3);
    // Skipping 8 source bytes skips the bottom row; the other three rows are 24 bytes.
    EXPECT_EQ(0, std::memcmp(out.data() + 1064, src.bits() + 8, 24));
    // Lines are numbered 0 to 3, so a band starting at 4 is empty and yields 0.
    EXPECT_EQ(GetDIBits(mem, bmp, 4, 1, out.data() + 1064, info, DIB_RGB_COLORS), 0);
    SelectPalette(mem, HPALETTE(GetStockObject(DEFAULT_PALETTE)), FALSE);
    DeleteObject(pal);
    DeleteObject(bmp);
    DeleteDC(mem);
}

// A bitmap of many colours read at 1, 4 and 8 bits, whole and in bands: each
// pixel is the nearest entry of the table GetDIBits wrote (squared distance,
// lowest index on ties), rows bottom-up with zero padding, nothing past them.
TEST_F(Dibs, ReducedBandsAreTheNearestEntries) {
    const int w = 37, h = 20;
    Dib src = MakeDib(w, h, 24);
    const size_t srcRow = ((size_t(w) * 24 + 31) / 32) * 4;
    for (int y = 0; y < h; ++y) // many colours, some repeated side by side
        for (int x = 0; x < w; ++x) {
            uint8_t* p = src.bits() + srcRow * size_t(y) + size_t(x) * 3;
            // The unsigned products wrap on overflow, which spreads neighbouring positions over
            // all three colour bytes. Halving x gives x = 4 and x = 5 the same colour.
            unsigned v = unsigned((x / 2) * 2654435761u ^ unsigned(y) * 40503u);
            p[0] = uint8_t(v);
            p[1] = uint8_t(v >> 8);
            p[2] = uint8_t(v >> 16);
        }
    HBITMAP bmp =
        CreateDIBitmap(scr, src.header(), CBM_INIT, src.bits(), src.info(), DIB_RGB_COLORS);
    ASSERT_NE(bmp, 0);
    HDC mem = CreateCompatibleDC(scr);
    HPALETTE pal = PaletteOf(8);
    struct Band {
        int bits;
        UINT start, lines;
        bool palette; // the 256-colour palette selected (else the default one)
    };
    const Band bands[] = {{8, 0, 20, true},  {8, 3, 7, true},  {8, 0, 20, false}, {4, 0, 20, false},
                          {4, 5, 30, false}, {1, 2, 9, false}, {1, 0, 20, false}};
    for (const Band& b : bands) {
        SelectPalette(mem, b.palette ? pal : HPALETTE(GetStockObject(DEFAULT_PALETTE)), FALSE);
        // Filling with 0xEE rather than 0 shows whether padding is really written as zero or
        // merely left alone.
        std::vector<uint8_t> out(40 + 1024 + 4096, 0xEE);
        auto* info = reinterpret_cast<BITMAPINFO*>(out.data());
        info->bmiHeader = BITMAPINFOHEADER{40, w, h, 1, WORD(b.bits), BI_RGB, 0, 0, 0, 0, 0};
        uint8_t* bits = out.data() + 40 + Entries(b.bits) * 4;
        int lines = int(std::min<UINT>(b.lines, UINT(h) - b.start));
        ASSERT_EQ(GetDIBits(mem, bmp, b.start, b.lines, bits, info, DIB_RGB_COLORS), lines);
        // row is the padded length and used the bytes that hold pixels. At w = 37 they are 40 and
        // 37 for 8 bits, 20 and 19 for 4 bits, 8 and 5 for 1 bit.
        const size_t row = ((size_t(w) * size_t(b.bits) + 31) / 32) * 4;
        const size_t used = (size_t(w) * size_t(b.bits) + 7) / 8;
        for (int r = 0; r < lines; ++r) {
            const uint8_t* d = bits + row * size_t(r);
            // The output starts with the band's own first line, so output row r corresponds to
            // source row start + r.
            const uint8_t* s = src.bits() + srcRow * (b.start + size_t(r)); // DIB rows, bottom-up
            for (int x = 0; x < w; ++x) {
                int best = 0, bestDist = INT32_MAX;
                for (int i = 0; i < Entries(b.bits); ++i) {
                    const RGBQUAD& q = info->bmiColors[i];
                    int dr = q.rgbRed - s[x * 3 + 2], dg = q.rgbGreen - s[x * 3 + 1],
                        db = q.rgbBlue - s[x * 3];
                    int dist = dr * dr + dg * dg + db * db;
                    // The strict comparison keeps the first of several equally near entries, which
                    // is the lowest index. The largest possible distance is 3 * 255 * 255 =
                    // 195075, well within int.
                    if (dist < bestDist) {
                        bestDist = dist;
                        best = i;
                    }
                }
                // Undoes the packing at each depth. For x = 10 at 1 bit this takes byte 1 and
                // shifts it right by 5.
                int got = b.bits == 8   ? d[x]
                          : b.bits == 4 ? (d[x / 2] >> (x % 2 ? 0 : 4)) & 15
                                        : (d[x / 8] >> (7 - x % 8)) & 1;
                ASSERT_EQ(got, best) << b.bits << " bits, band " << b.start << "+" << b.lines
                                     << ", row " << r << ", x " << x;
            }
            for (size_t k = used; k < row; ++k)
                ASSERT_EQ(d[k], 0) << "padding, " << b.bits << " bits, row " << r;
        }
        // The first byte after the last line of the band must still be the filler.
        EXPECT_EQ(bits[row * size_t(lines)], 0xEE) << b.bits << " bits: wrote past the band";
    }
    SelectPalette(mem, HPALETTE(GetStockObject(DEFAULT_PALETTE)), FALSE);
    DeleteObject(pal);
    DeleteObject(bmp);
    DeleteDC(mem);
}

// Bits pointing at the very end of a block: there are none to read (or write).
// A file that ends where its bits begin hands the platform exactly that.
TEST_F(Dibs, BitsAtTheEndOfABlockAreNone) {
    for (auto [bits, comp] : std::vector<std::pair<WORD, DWORD>>{
             {24, BI_RGB}, {8, BI_RGB}, {8, BI_RLE8}, {4, BI_RLE4}}) {
        SCOPED_TRACE(testing::Message() << bits << " bits, compression " << comp);
        Dib src = MakeDib(64, 64, bits);
        // Only the header says RLE. The uncompressed bits that MakeDib produced are not copied
        // into the block, so they need not match it.
        src.header()->biCompression = comp;
        size_t cbHead = 40 + src.tableBytes;
        // The block is exactly header plus table: 40 bytes at 24 bits, 1064 at 8 and 104 at 4.
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, DWORD(cbHead));
        auto* p = static_cast<uint8_t*>(GlobalLock(h));
        std::memcpy(p, src.data.data(), cbHead);
        auto* info = reinterpret_cast<BITMAPINFO*>(p);
        // One past the last byte of the block; nothing may be read or written through it.
        uint8_t* end = p + cbHead;
        HBITMAP bmp = CreateDIBitmap(scr, &info->bmiHeader, CBM_INIT, end, info, DIB_RGB_COLORS);
        ASSERT_NE(bmp, 0); // shown as far as its data goes: not at all
        Rgb c0 = bits == 24 ? Rgb{} : TableColour(bits, 0);
        // Every pixel is the first colour or, where a call refused, still white.
        auto onlyNoBits = [&](HBITMAP b) {
            // Any other value would mean that a pixel was decoded from bytes beyond the block. At
            // 8 bits, for instance, the first colour is {0, 255, 0}, so only that and white pass.
            for (uint32_t v : gdi::BitmapSurface(b)->pixels)
                if (v != PackRgb(c0) && v != 0xFFFFFFu) return false;
            return true;
        };
        EXPECT_TRUE(onlyNoBits(bmp));
        HDC mem = CreateCompatibleDC(scr);
        HBITMAP target = CreateCompatibleBitmap(scr, 64, 64);
        HGDIOBJ old = SelectObject(mem, target);
        using Draw = std::function<void()>;
        for (const Draw& draw : std::vector<Draw>{
                 [&] { SetDIBits(mem, target, 0, 64, end, info, DIB_RGB_COLORS); },
                 [&] {
                     SetDIBitsToDevice(mem, 0, 0, 64, 64, 0, 0, 0, 64, end, info, DIB_RGB_COLORS);
                 },
                 [&] {
                     StretchDIBits(mem, 0, 0, 64, 64, 0, 0, 64, 64, end, info, DIB_RGB_COLORS,
                                   SRCCOPY);
                 }}) {
            // Repainting white before each call keeps the result of the previous one from being
            // taken for this one's.
            PatBlt(mem, 0, 0, 64, 64, WHITENESS);
            draw();
            EXPECT_TRUE(onlyNoBits(target));
        }
        SelectObject(mem, old);
        DeleteObject(target);
        if (comp == BI_RGB) {
            // Nowhere to write the bits: the call fails and writes nothing.
            EXPECT_EQ(GetDIBits(mem, bmp, 0, 64, end, info, DIB_RGB_COLORS), 0);
        }
        DeleteDC(mem);
        DeleteObject(bmp);
        GlobalUnlock(h);
        GlobalFree(h);
    }
}

TEST_F(Dibs, SixteenColoursFromALargePaletteUseTheStandardOnes) {
    HBITMAP bmp = CreateCompatibleBitmap(scr, 2, 1);
    // Pixels are set straight on the 24-bit surface as 0xRRGGBB: red on the left, light grey on
    // the right.
    gdi::BitmapSurface(bmp)->pixels = {0xFF0000, 0xC0C0C0};
    HDC mem = CreateCompatibleDC(scr);
    // The first 16 entries of this palette are all shades near green, starting at {0, 255, 0}.
    // Cutting the palette down to them would leave nothing close to red or grey.
    HPALETTE pal = PaletteOf(8);
    SelectPalette(mem, pal, FALSE);
    // Header, 16 entries of 4 bytes, and one row of two 4-bit pixels padded to 4 bytes, so the
    // bits start at 104.
    std::vector<uint8_t> out(40 + 64 + 4);
    auto* info = reinterpret_cast<BITMAPINFO*>(out.data());
    info->bmiHeader = BITMAPINFOHEADER{40, 2, 1, 1, 4, BI_RGB, 0, 0, 0, 0, 0};
    ASSERT_EQ(GetDIBits(mem, bmp, 0, 1, out.data() + 104, info, DIB_RGB_COLORS), 1);
    // The left pixel is the high nibble, index 9, and the right one the low nibble, index 7.
    EXPECT_EQ(out[104], 0x97); // VGA red, light grey
    EXPECT_EQ(info->bmiColors[7].rgbBlue, 192);
    SelectPalette(mem, HPALETTE(GetStockObject(DEFAULT_PALETTE)), FALSE);
    DeleteObject(pal);
    DeleteObject(bmp);
    DeleteDC(mem);
}

TEST_F(Dibs, PalColorsAndDrawingToDevices) {
    Dib src = MakeDib(4, 2, 8);
    // DIB_PAL_COLORS: the table holds indices into the DC's palette.
    std::vector<uint8_t> pc(40 + 512 + 8, 0);
    // Only the header is taken from the RGB DIB. The table becomes 256 two-byte indices, 512
    // bytes, which puts the bits at offset 552.
    std::memcpy(pc.data(), src.data.data(), 40);
    for (int i = 0; i < 256; ++i) {
        // Alternating 0 and 1 means that an even pixel value shows palette entry 0 and an odd one
        // entry 1.
        uint16_t idx = uint16_t(i % 2);
        std::memcpy(pc.data() + 40 + i * 2, &idx, 2);
    }
    std::memcpy(pc.data() + 552, src.bits(), 8);
    HDC mem = CreateCompatibleDC(scr);
    LOGPALETTE lp{0x300, 2, {{10, 20, 30, 0}}};
    // LOGPALETTE has room for one entry, so the buffer adds 4 bytes for the second, which is
    // filled in after the copy.
    std::vector<uint8_t> lpb(sizeof(LOGPALETTE) + 4);
    std::memcpy(lpb.data(), &lp, sizeof lp);
    auto* lpp = reinterpret_cast<LOGPALETTE*>(lpb.data());
    lpp->palPalEntry[1] = PALETTEENTRY{200, 100, 50, 0};
    HPALETTE pal = CreatePalette(lpp);
    // The palette must be in the DC before the calls that use DIB_PAL_COLORS, since the table's
    // indices are looked up there.
    SelectPalette(mem, pal, FALSE);
    HBITMAP bmp =
        CreateDIBitmap(mem, reinterpret_cast<BITMAPINFOHEADER*>(pc.data()), CBM_INIT,
                       pc.data() + 552, reinterpret_cast<BITMAPINFO*>(pc.data()), DIB_PAL_COLORS);
    ASSERT_NE(bmp, 0);
    // A memory DC with its stock bitmap makes monochrome bitmaps, as Windows does.
    EXPECT_EQ(gdi::BitmapSurface(bmp)->bpp, 1);
    DeleteObject(bmp);
    // Made from the screen DC to get a 24-bit bitmap; mem would give a monochrome one at this
    // point.
    HBITMAP target = CreateCompatibleBitmap(scr, 8, 8);
    HGDIOBJ old = SelectObject(mem, target);
    PatBlt(mem, 0, 0, 8, 8, WHITENESS);
    // The 4x2 image goes to (1, 1), so its bottom row lands on y = 2. The result is the number of
    // lines set.
    EXPECT_EQ(SetDIBitsToDevice(mem, 1, 1, 4, 2, 0, 0, 0, 2, pc.data() + 552,
                                reinterpret_cast<BITMAPINFO*>(pc.data()), DIB_PAL_COLORS),
              2);
    Surface& s = *gdi::BitmapSurface(target);
    // Row 0 of the DIB is the bottom one: pixel (0, 0) of the DIB holds index 0.
    EXPECT_EQ(s.at(1, 2), 0x0A141Eu);
    // bits()[1] is 5, an odd value, so entry 1 is expected: {200, 100, 50}, or 0xC86432.
    EXPECT_EQ(s.at(2, 2), src.bits()[1] % 2 ? 0xC86432u : 0x0A141Eu);
    EXPECT_EQ(s.at(0, 0), 0xFFFFFFu);
    EXPECT_EQ(
        StretchDIBits(mem, 0, 0, 8, 4, 0, 0, 4, 2, src.bits(), src.info(), DIB_RGB_COLORS, SRCCOPY),
        2);
    // Rows are 4 bytes long, so byte 4 starts the second row. Its value is 3, and doubling in both
    // directions spreads it over (0, 0) to (1, 1).
    Rgb top = TableColour(8, src.bits()[4]); // DIB row 1 is the top row
    EXPECT_EQ(s.at(0, 0), PackRgb(top));
    EXPECT_EQ(s.at(1, 1), PackRgb(top));
    // One pixel of the bottom row, blown up: only that row is decoded.
    EXPECT_EQ(
        StretchDIBits(mem, 0, 6, 2, 2, 1, 0, 1, 1, src.bits(), src.info(), DIB_RGB_COLORS, SRCCOPY),
        1);
    // The source pixel is x = 1 of the bottom row, index 5, and it fills the whole 2x2 square at
    // (0, 6).
    EXPECT_EQ(s.at(0, 6), PackRgb(TableColour(8, src.bits()[1])));
    EXPECT_EQ(s.at(1, 7), PackRgb(TableColour(8, src.bits()[1])));
    // Only the top DIB row into one destination row.
    EXPECT_EQ(
        SetDIBitsToDevice(mem, 0, 5, 4, 1, 0, 1, 0, 2, src.bits(), src.info(), DIB_RGB_COLORS), 2);
    // Byte 7 is x = 3 of the top row. The call reported 2, the lines handed to it, although only
    // one was drawn; y = 4 just above stays white.
    EXPECT_EQ(s.at(3, 5), PackRgb(TableColour(8, src.bits()[7])));
    EXPECT_EQ(s.at(3, 4), 0xFFFFFFu);
    SelectObject(mem, old);
    SelectPalette(mem, HPALETTE(GetStockObject(DEFAULT_PALETTE)), FALSE);
    DeleteObject(target);
    DeleteObject(pal);
    DeleteDC(mem);
}

// A source larger than its destination is decoded a row at a time; what
// lands is what StretchBlt picks from a bitmap of the same DIB.
TEST(DibsShrunk, StretchDIBitsPicksWhatStretchBltPicks) {
    test::StartGdi(24);
    const int w = 37, h = 23;
    // Rounds up to a multiple of 4: 111 bytes become 112.
    const size_t row = (size_t(w) * 3 + 3) & ~size_t(3);
    std::vector<uint8_t> dib(40 + row * h);
    BITMAPINFOHEADER bi{};
    bi.biSize = 40;
    bi.biWidth = w;
    bi.biHeight = h;
    bi.biPlanes = 1;
    bi.biBitCount = 24;
    std::memcpy(dib.data(), &bi, sizeof bi);
    // Repeatable noise, so that picking a neighbouring row or column shows up as a different
    // colour.
    for (size_t i = 40; i < dib.size(); ++i)
        dib[i] = uint8_t(i * 2654435761u >> 13);
    auto* info = reinterpret_cast<const BITMAPINFO*>(dib.data());
    const uint8_t* bits = dib.data() + 40;
    HDC src = CreateCompatibleDC(0), a = CreateCompatibleDC(0), b = CreateCompatibleDC(0);
    HBITMAP sbmp = CreateBitmap(w, h, 1, 24, nullptr);
    // The bitmap is filled before it is selected into src, as SetDIBits requires.
    ASSERT_EQ(SetDIBits(src, sbmp, 0, h, bits, info, DIB_RGB_COLORS), h);
    HBITMAP abmp = CreateBitmap(16, 12, 1, 24, nullptr),
            bbmp = CreateBitmap(16, 12, 1, 24, nullptr);
    HGDIOBJ o1 = SelectObject(src, sbmp), o2 = SelectObject(a, abmp), o3 = SelectObject(b, bbmp);
    struct Case {
        int xSrc, ySrc, cxSrc, cySrc, cxDst, cyDst;
    } cases[] = {{0, 0, 37, 23, 10, 7},
                 {5, 3, 20, 15, 7, 4},
                 {2, 9, 30, 13, 15, 3},
                 {0, 0, 37, 2, 12, 1},
                 {11, 0, 3, 23, 3, 11}};
    for (const Case& c : cases) {
        // Both targets are cleared for each case, because whole surfaces are compared: pixels left
        // by an earlier case, or drawn outside the destination, would count. The largest
        // destinations, 15 wide and 11 high, just fit the 16x12 bitmap from (1, 1).
        PatBlt(a, 0, 0, 16, 12, WHITENESS);
        PatBlt(b, 0, 0, 16, 12, WHITENESS);
        // The result counts source lines, not drawn rows: 23 lines shrunk to 7 still return 23.
        EXPECT_EQ(StretchDIBits(a, 1, 1, c.cxDst, c.cyDst, c.xSrc, c.ySrc, c.cxSrc, c.cySrc, bits,
                                info, DIB_RGB_COLORS, SRCCOPY),
                  c.cySrc);
        // The bitmap's rows run top-down: the DIB's ySrc counts from the bottom.
        StretchBlt(b, 1, 1, c.cxDst, c.cyDst, src, c.xSrc, h - c.ySrc - c.cySrc, c.cxSrc, c.cySrc,
                   SRCCOPY);
        EXPECT_EQ(gdi::BitmapSurface(abmp)->pixels, gdi::BitmapSurface(bbmp)->pixels)
            << c.xSrc << "," << c.ySrc << " " << c.cxSrc << "x" << c.cySrc;
    }
    SelectObject(src, o1);
    SelectObject(a, o2);
    SelectObject(b, o3);
    for (HBITMAP bm : {sbmp, abmp, bbmp})
        DeleteObject(bm);
    for (HDC dc : {src, a, b})
        DeleteDC(dc);
}

TEST(DibsOnPalette, ColoursMatchThroughTheRealizedPalette) {
    test::FakeBackend& fb = test::StartGdi(8);
    HDC scr = gdi::CreateScreenDc();
    HPALETTE pal = PaletteOf(8);
    // The palette has to be realized before the bitmap is created, since the DIB's colours are
    // matched to what the system palette then holds.
    SelectPalette(scr, pal, FALSE);
    EXPECT_GT(RealizePalette(scr), 200u);
    Dib src = MakeDib(16, 16, 8);
    HBITMAP bmp =
        CreateDIBitmap(scr, src.header(), CBM_INIT, src.bits(), src.info(), DIB_RGB_COLORS);
    ASSERT_NE(bmp, 0);
    const Surface& s = *gdi::BitmapSurface(bmp);
    EXPECT_EQ(s.bpp, 8);
    int exact = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Surface rows run from the top and DIB rows from the bottom, so y = 0 reads DIB row
            // 15.
            Rgb want = TableColour(8, src.bits()[(15 - y) * 16 + x]);
            // Pixels of an 8-bit surface are system palette indices; they are turned back into
            // colours before the comparison.
            exact += gdi::PixelToRgb(s.at(x, y), 8) == want;
        }
    EXPECT_GT(exact, 200); // all but the few colours that lost their slot
    // With an explicit palette selected, 8-bit output lists what the display shows.
    std::vector<uint8_t> lpb(4 + 256 * 4);
    auto* lp = reinterpret_cast<LOGPALETTE*>(lpb.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = 256;
    for (int i = 0; i < 256; ++i)
        lp->palPalEntry[i] = PALETTEENTRY{BYTE(i), 0, 0, PC_EXPLICIT};
    HPALETTE sys = CreatePalette(lp);
    HDC mem = CreateCompatibleDC(scr);
    SelectPalette(mem, sys, FALSE);
    std::vector<uint8_t> out(40 + 1024 + 256);
    auto* info = reinterpret_cast<BITMAPINFO*>(out.data());
    info->bmiHeader = BITMAPINFOHEADER{40, 16, 16, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
    ASSERT_EQ(GetDIBits(mem, bmp, 0, 16, out.data() + 1064, info, DIB_RGB_COLORS), 16);
    PALETTEENTRY e[256];
    GetSystemPaletteEntries(scr, 0, 256, e);
    // Steps of 17 sample 16 slots and include both ends, 0 and 255.
    for (int i = 0; i < 256; i += 17) {
        EXPECT_EQ(info->bmiColors[i].rgbRed, e[i].peRed);
        EXPECT_EQ(info->bmiColors[i].rgbBlue, e[i].peBlue);
    }
    // A grab: screen pixels into a bitmap, then out with the explicit palette in the
    // screen DC; every index comes out as the screen showed it.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            fb.screenPixels.at(x, y) = uint32_t((x * 13 + y * 29) & 255);
    HBITMAP shot = CreateCompatibleBitmap(scr, 16, 16);
    HGDIOBJ oldShot = SelectObject(mem, shot);
    ASSERT_TRUE(BitBlt(mem, 0, 0, 16, 16, scr, 0, 0, SRCCOPY));
    SelectObject(mem, oldShot);
    // The explicit palette maps every index to itself. It is selected but not realized, so the
    // system palette stays as it was for the grab.
    SelectPalette(scr, sys, FALSE);
    ASSERT_EQ(GetDIBits(scr, shot, 0, 16, out.data() + 1064, info, DIB_RGB_COLORS), 16);
    // The top screen row is the last DIB row, at offset 1064 + 240.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(out[1064 + size_t(15 - y) * 16 + size_t(x)], fb.screenPixels.at(x, y))
                << x << "," << y;
    DeleteObject(shot);
    SelectPalette(mem, HPALETTE(GetStockObject(DEFAULT_PALETTE)), FALSE);
    SelectPalette(scr, HPALETTE(GetStockObject(DEFAULT_PALETTE)), FALSE);
    DeleteDC(mem);
    DeleteObject(sys);
    DeleteObject(pal);
    DeleteObject(bmp);
    DeleteDC(scr);
}

TEST(DibsOnPalette, ExplicitEntriesNameIndicesOnSixteenColourDevices) {
    // The same 16-colour screen is described once with one plane and once with four; the results
    // must not differ. Each pass starts GDI anew and deletes its own DCs and objects.
    for (int planes : {1, 4}) {
        test::FakeBackend& fb = test::StartGdi(4, 64, 48, planes);
        HDC scr = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
        std::vector<uint8_t> lpb(4 + 16 * 4);
        auto* lp = reinterpret_cast<LOGPALETTE*>(lpb.data());
        lp->palVersion = 0x300;
        lp->palNumEntries = 16;
        for (int i = 0; i < 16; ++i)
            lp->palPalEntry[i] = PALETTEENTRY{BYTE(i), 0, 0, PC_EXPLICIT};
        HPALETTE sys = CreatePalette(lp);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x)
                fb.screenPixels.at(x, y) = uint32_t((x + y * 8) & 15);
        HDC mem = CreateCompatibleDC(scr);
        HBITMAP shot = CreateCompatibleBitmap(scr, 8, 4);
        HGDIOBJ old = SelectObject(mem, shot);
        BitBlt(mem, 0, 0, 8, 4, scr, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        HGDIOBJ oldPal = SelectPalette(scr, sys, FALSE);
        // Explicit entries refer to existing slots and claim none, so no entry counts as newly
        // mapped.
        EXPECT_EQ(RealizePalette(scr), 0u);
        // PALETTEINDEX(9) picks entry 9 of the selected palette, which in turn names device index
        // 9.
        EXPECT_EQ(gdi::ColorToPixel(scr, PALETTEINDEX(9), 4), 9u);
        std::vector<uint8_t> out(40 + 64 + 16);
        auto* info = reinterpret_cast<BITMAPINFO*>(out.data());
        info->bmiHeader = BITMAPINFOHEADER{40, 8, 4, 1, 4, BI_RGB, 0, 0, 0, 0, 0};
        ASSERT_EQ(GetDIBits(scr, shot, 0, 4, out.data() + 104, info, DIB_RGB_COLORS), 4);
        EXPECT_EQ(info->bmiColors[9].rgbRed, 255); // VGA red
        EXPECT_EQ(info->bmiColors[9].rgbGreen, 0);
        EXPECT_EQ(out[104 + 3 * 4], 0x01); // the top screen row is the last DIB row
        // A row is 4 bytes long, so this is the last byte of the top screen row, holding pixels 6
        // and 7.
        EXPECT_EQ(out[104 + 3 * 4 + 3], 0x67);
        SelectPalette(scr, HPALETTE(oldPal), FALSE);
        DeleteObject(shot);
        DeleteObject(sys);
        DeleteDC(mem);
        DeleteDC(scr);
    }
}

} // namespace
