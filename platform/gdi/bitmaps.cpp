// Device-dependent bitmaps: creation in the device's formats, compatible and
// monochrome bitmaps, and GetBitmapBits/SetBitmapBits in the device layout
// (rows rounded to even bytes; a planar 16-colour device keeps 4 planes a row).
#include "gdi/gdi_private.h"
#include <algorithm>
#include <cstring>
#include <new>

namespace vst::gdi {

// A bitmap of `bpp` pixel bits reporting planes x bits; 0 for a bad size.
static uint16_t NewBitmap(int cx, int cy, int bpp, int planes, int bits) {
    if (cx <= 0 || cy <= 0 || cx > 32767 || cy > 32767) return 0;
    if ((long long)cx * cy > kMaxBitmapPixels) return 0;
    // Within the limit the memory may still run out: a bitmap that cannot be
    // had is refused, as one too large is.
    try {
        auto b = std::make_unique<BitmapObj>();
        b->surf = Surface(cx, cy, bpp, 0);
        b->planes = planes;
        b->bitsPixel = bits;
        return Handles().add(HandleKind::Bitmap, std::move(b));
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

// Bytes in one row of one plane, rounded up to 16 bits. Ten mono pixels take (10 + 15) / 16 = 1
// word, 2 bytes; five 24-bit pixels take (120 + 15) / 16 = 8 words, 16 bytes.
static long WidthBytes(const BitmapObj& b) {
    return ((long(b.surf.width) * b.bitsPixel + 15) / 16) * 2;
}
static long TotalBytes(const BitmapObj& b) {
    return WidthBytes(b) * b.planes * b.surf.height;
}

// Packs or unpacks one row of pixels in the device layout.
static void PackRow(const BitmapObj& b, int y, uint8_t* out) {
    const Surface& s = b.surf;
    long wb = WidthBytes(b);
    // The packed formats below OR their bits in, so the row has to start at zero; this also gives
    // the padding bytes a fixed value.
    std::memset(out, 0, size_t(wb * b.planes));
    const uint32_t* px = &s.pixels[size_t(y) * size_t(s.width)];
    if (b.planes == 4) {
        // The row holds plane 0 in full, then plane 1 and so on, `wb` bytes apart. Plane p carries
        // bit p of every pixel: a pixel of 5 at x = 0 sets 0x80 in out[0] and in out[2 * wb].
        for (int p = 0; p < 4; ++p)
            for (int x = 0; x < s.width; ++x)
                if ((px[x] >> p) & 1) out[p * wb + x / 8] |= uint8_t(0x80 >> (x & 7));
        return;
    }
    switch (s.bpp) {
    case 1:
        for (int x = 0; x < s.width; ++x)
            if (px[x] & 1) out[x / 8] |= uint8_t(0x80 >> (x & 7));
        break;
    case 4:
        // The even pixel goes into the high half of the byte, the odd one into the low half.
        for (int x = 0; x < s.width; ++x)
            out[x / 2] |= uint8_t((px[x] & 15) << ((x & 1) ? 0 : 4));
        break;
    case 8:
        for (int x = 0; x < s.width; ++x)
            out[x] = uint8_t(px[x]);
        break;
    default: {
        // Colour bytes go out lowest first. At 32 bits the fourth byte is left at the zero set
        // above, so the top byte of a stored pixel is not reported.
        int n = s.bpp == 32 ? 4 : 3;
        for (int x = 0; x < s.width; ++x) {
            out[x * n] = uint8_t(px[x]);
            out[x * n + 1] = uint8_t(px[x] >> 8);
            out[x * n + 2] = uint8_t(px[x] >> 16);
        }
    }
    }
}

// The inverse of PackRow. It rewrites each pixel of the row, so `in` must hold a full row of all
// planes; CopyBits fills up a partial one beforehand.
static void UnpackRow(BitmapObj& b, int y, const uint8_t* in) {
    Surface& s = b.surf;
    long wb = WidthBytes(b);
    uint32_t* px = &s.pixels[size_t(y) * size_t(s.width)];
    if (b.planes == 4) {
        for (int x = 0; x < s.width; ++x) {
            uint32_t v = 0;
            for (int p = 0; p < 4; ++p)
                if (in[p * wb + x / 8] & (0x80 >> (x & 7))) v |= 1u << p;
            px[x] = v;
        }
        return;
    }
    switch (s.bpp) {
    case 1:
        for (int x = 0; x < s.width; ++x)
            px[x] = (in[x / 8] >> (7 - (x & 7))) & 1;
        break;
    case 4:
        for (int x = 0; x < s.width; ++x)
            px[x] = (in[x / 2] >> ((x & 1) ? 0 : 4)) & 15;
        break;
    case 8:
        for (int x = 0; x < s.width; ++x)
            px[x] = in[x];
        break;
    default: {
        int n = s.bpp == 32 ? 4 : 3;
        for (int x = 0; x < s.width; ++x)
            px[x] = uint32_t(in[x * n]) | (uint32_t(in[x * n + 1]) << 8) |
                    (uint32_t(in[x * n + 2]) << 16);
    }
    }
}

// Serves both directions: with `out` set the bitmap is read, otherwise `in` is written to it. The
// count is cut to the bitmap's size, a partial last row is allowed, and the result is the number
// of bytes moved.
static long CopyBits(BitmapObj& b, long count, uint8_t* out, const uint8_t* in) {
    if (count <= 0) return 0;
    // Pixels still lent from the screen must be brought in before any row is touched; otherwise a
    // later call of Pixels would copy them over what is written here.
    Pixels(b);
    long rowBytes = WidthBytes(b) * b.planes;
    long total = std::min(count, TotalBytes(b));
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
    long done = 0;
    for (int y = 0; y < b.surf.height && done < total; ++y) {
        long n = std::min(rowBytes, total - done);
        if (out) {
            PackRow(b, y, row.data());
            std::memcpy(out + done, row.data(), size_t(n));
        } else {
            // UnpackRow sets whole rows, so the bytes the caller did not give are taken from the
            // present pixels. With 2-byte rows and a count of 3, the second row gets one new byte,
            // and its pixels 8 to 15 keep their values.
            if (n < rowBytes) PackRow(b, y, row.data()); // keep the rest of a partial row
            std::memcpy(row.data(), in + done, size_t(n));
            UnpackRow(b, y, row.data());
        }
        done += n;
    }
    return done;
}

// The format a DC's compatible bitmaps take: pixel bits and the reported planes x bits.
static void CompatibleFormat(const DcObj* dc, int& bpp, int& planes, int& bits) {
    // The device's format is the starting point and also serves when no case below applies, as for
    // a memory DC whose bitmap is not found. A memory DC follows its selected bitmap, so a mono
    // bitmap there yields mono compatible bitmaps.
    const DeviceFormat& dev = Device();
    bpp = dev.pixelBpp;
    planes = dev.reportPlanes;
    bits = dev.reportBits;
    if (dc && dc->kind == DcKind::Memory) {
        auto* b = static_cast<BitmapObj*>(Handles().peek(HandleKind::Bitmap, dc->st.bitmap));
        if (b) {
            bpp = b->surf.bpp;
            planes = b->planes;
            bits = b->bitsPixel;
        }
    } else if (dc && dc->kind == DcKind::Device) {
        bpp = DcBpp(*dc);
        planes = 1;
        bits = bpp;
    } else if (dc && dc->kind == DcKind::Window && dc->target.surface &&
               dc->target.surface->bpp != bpp) {
        bpp = dc->target.surface->bpp;
        planes = 1;
        bits = bpp;
    }
}

// Brings lent screen pixels into the surface at the first need and then drops the loan, so the
// copy is made once. CopyScreenStraight leaves such loans behind without filling `surf`; code that
// reads or changes a bitmap's pixels has to come through here first.
Surface& Pixels(BitmapObj& b) {
    if (b.lent.first) {
        b.lent.copyTo(b.surf);
        b.lent = display::ScreenPixels{};
    }
    return b.surf;
}

Surface* BitmapSurface(uint16_t hbitmap) {
    BitmapObj* b = static_cast<BitmapObj*>(Handles().peek(HandleKind::Bitmap, hbitmap));
    return b ? &Pixels(*b) : nullptr;
}

} // namespace vst::gdi

using namespace vst;
using namespace vst::gdi;

HBITMAP CreateBitmap(int cx, int cy, UINT planes, UINT bitsPixel, const void* bits) {
    StockObject(0);
    // The upper bounds keep planes * bitsPixel at 1024 or less, so the product fits the int below.
    if (planes == 0 || bitsPixel == 0 || planes > 32 || bitsPixel > 32) return 0;
    int total = int(planes * bitsPixel);
    int bpp = 0;
    // The caller's split is kept beside the stored depth: 4 planes of 1 bit and 1 plane of 4 bits
    // are both held as 4-bit pixels, but WidthBytes and PackRow lay their rows out differently.
    int rp = int(planes), rb = int(bitsPixel);
    if (total == 1)
        bpp = 1;
    else if (total == 4 && (planes == 4 || planes == 1))
        bpp = 4;
    else if (planes == 1 && (bitsPixel == 8 || bitsPixel == 24 || bitsPixel == 32))
        bpp = int(bitsPixel);
    else
        return 0;
    HBITMAP h = NewBitmap(cx, cy, bpp, rp, rb);
    if (h && bits) {
        BitmapObj* b = FindBitmap(h, "CreateBitmap");
        // The caller's buffer must hold TotalBytes, as no length comes with it. A mono bitmap of 9
        // x 2 is read as 2 bytes a row, 4 in all.
        CopyBits(*b, TotalBytes(*b), nullptr, static_cast<const uint8_t*>(bits));
    }
    return h;
}

HBITMAP CreateBitmapIndirect(const BITMAP* bm) {
    if (!bm) return 0;
    // The structure's own row width is not consulted; rows are taken as rounded to 16 bits, as
    // WidthBytes has it.
    return CreateBitmap(bm->bmWidth, bm->bmHeight, bm->bmPlanes, bm->bmBitsPixel, bm->bmBits);
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
    DcObj* dc = FindDc(hdc, "CreateCompatibleBitmap");
    if (!dc) return 0;
    int bpp, planes, bits;
    CompatibleFormat(dc, bpp, planes, bits);
    return NewBitmap(cx, cy, bpp, planes, bits);
}

LONG GetBitmapBits(HBITMAP bmp, LONG count, void* bits) {
    BitmapObj* b = FindBitmap(bmp, "GetBitmapBits");
    if (!b || !bits) return 0;
    return LONG(CopyBits(*b, count, static_cast<uint8_t*>(bits), nullptr));
}

LONG SetBitmapBits(HBITMAP bmp, DWORD count, const void* bits) {
    BitmapObj* b = FindBitmap(bmp, "SetBitmapBits");
    if (!b || !bits) return 0;
    // Where long has 32 bits a larger count would turn negative, and CopyBits would copy nothing.
    long n = long(std::min<DWORD>(count, 0x7FFFFFFF));
    return LONG(CopyBits(*b, n, nullptr, static_cast<const uint8_t*>(bits)));
}
