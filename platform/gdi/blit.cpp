// The blit engine: brushes realized as 8x8 patterns, pixel conversion between
// device formats (mono to colour through the text and background colours, colour
// to mono by the background colour, palette formats by their colours), every
// ternary raster operation with fast paths for the common ones, and the public
// PatBlt, BitBlt, StretchBlt, FillRect, FrameRect, InvertRect, DrawFocusRect.
#include "gdi/gdi_private.h"
#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace vst::gdi {

// ---- Brushes --------------------------------------------------------------------------
static bool HatchBit(int style, int x, int y) {
    // Tells whether cell (x, y) of the 8x8 tile, both 0 to 7, belongs to a hatch line. Styles not
    // listed fall to the diagonal cross.
    switch (style) {
    case 0: return y == 7;                // HS_HORIZONTAL
    case 1: return x == 7;                // HS_VERTICAL
    case 2: return x == y;                // HS_FDIAGONAL
    case 3: return x == 7 - y;            // HS_BDIAGONAL
    case 4: return x == 7 || y == 7;      // HS_CROSS
    default: return x == y || x == 7 - y; // HS_DIAGCROSS
    }
}

// A DC's brush as the pattern a raster operation takes, in pixels of `bpp`.
static Pattern RealizeBrush(const DcObj& dc, uint16_t hbrush, int bpp) {
    Pattern p;
    const BrushObj* b = static_cast<const BrushObj*>(Handles().peek(HandleKind::Brush, hbrush));
    // A handle that names no brush ends up like a null brush, so callers that must refuse a bad
    // handle check it with FindBrush first.
    if (!b || b->lb.lbStyle == BS_NULL) return p;
    p.none = false;
    switch (b->lb.lbStyle) {
    case BS_SOLID: p.pixel = ColorToPixel(dc.self, b->lb.lbColor, bpp); break;
    case BS_HATCHED: {
        p.solid = false;
        uint32_t fg = ColorToPixel(dc.self, b->lb.lbColor, bpp);
        // The gaps between the lines take the DC's background colour, so a hatch copied with
        // PATCOPY covers what was under it.
        uint32_t bg = ColorToPixel(dc.self, dc.st.bkColor, bpp);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                p.cells[size_t(y * 8 + x)] = HatchBit(b->lb.lbHatch, x, y) ? fg : bg;
        break;
    }
    case BS_PATTERN: {
        p.solid = false;
        const Surface& s = b->pattern;
        uint32_t fg = ColorToPixel(dc.self, dc.st.textColor, bpp);
        uint32_t bg = ColorToPixel(dc.self, dc.st.bkColor, bpp);
        // Cells are read at 0 to 7 in both directions, so the brush's surface must be at least 8 x
        // 8.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                uint32_t v = s.at(x, y);
                uint32_t out;
                // Formats of 24 bits and more share one pixel layout and pass unchanged. In a mono
                // pattern a 0 bit takes the text colour and a 1 bit the background colour, the
                // same rule Converter applies to mono sources.
                if (s.bpp == bpp || (s.bpp >= 24 && bpp >= 24))
                    out = v;
                else if (s.bpp == 1)
                    out = (v & 1) ? bg : fg;
                else
                    out = RgbToPixel(&dc, PixelToRgb(v, s.bpp), bpp);
                p.cells[size_t(y * 8 + x)] = out;
            }
        break;
    }
    default: p.pixel = 0; break;
    }
    return p;
}

// ---- Pixel conversion -------------------------------------------------------------------
namespace {
// Turns source pixels into the destination's format. The constructor chooses the cheapest mode
// once per blit and builds its table; operator() then does one pixel. The order of its tests
// matters: equal formats first, then mono sources, then palette sources, then RGB.
struct Converter {
    enum Mode { Same, Lut, RgbToMono, RgbToIndex } mode = Same;
    std::vector<uint32_t> lut;
    // The source's background colour as a source pixel; it decides which pixels become 1 in a mono
    // destination.
    uint32_t srcBk = 0;
    int dstBpp = 24;
    const DcObj* dst = nullptr;
    // Results of RgbToIndex by source pixel, so that each distinct colour is matched to the
    // palette once in the converter's life.
    std::unordered_map<uint32_t, uint32_t> cache;

    Converter(int srcBpp, int dBpp, const DcObj* dstDc, const DcObj* srcDc, COLORREF srcBkColor)
        : dstBpp(dBpp), dst(dstDc) {
        bool srcRgb = srcBpp >= 24, dstRgb = dBpp >= 24;
        if (srcBpp == dBpp || (srcRgb && dstRgb)) {
            mode = Same;
            return;
        }
        if (srcBpp == 1) {
            mode = Lut;
            // Entry 0 is the destination's text colour and entry 1 its background colour; without
            // a DC these are black and white.
            lut = {
                ColorToPixel(dstDc ? dstDc->self : 0, dstDc ? dstDc->st.textColor : 0, dBpp),
                ColorToPixel(dstDc ? dstDc->self : 0, dstDc ? dstDc->st.bkColor : 0xFFFFFF, dBpp)};
            return;
        }
        srcBk = ColorToPixel(srcDc ? srcDc->self : 0, srcBkColor, srcBpp);
        if (!srcRgb) {
            mode = Lut;
            // One entry for each value a source pixel can have: 16 for 4 bits, 256 for 8. Mono
            // sources have returned already.
            lut.resize(size_t(1) << srcBpp);
            for (uint32_t i = 0; i < lut.size(); ++i) {
                // Colour to mono compares with the background pixel: a match gives 1, everything
                // else 0.
                if (dBpp == 1)
                    lut[i] = (i == srcBk) ? 1u : 0u;
                else
                    lut[i] = RgbToPixel(dstDc, PixelToRgb(i, srcBpp), dBpp);
            }
            return;
        }
        mode = dBpp == 1 ? RgbToMono : RgbToIndex;
    }

    uint32_t operator()(uint32_t v) {
        switch (mode) {
        case Same: return v;
        // The table's size is a power of two, so the mask keeps the index within it even if the
        // pixel has stray higher bits.
        case Lut: return lut[v & (lut.size() - 1)];
        // The fourth byte of a 32-bit pixel is ignored, so it cannot spoil a match with the
        // background.
        case RgbToMono: return (v & 0xFFFFFF) == (srcBk & 0xFFFFFF) ? 1u : 0u;
        case RgbToIndex: {
            auto it = cache.find(v);
            if (it != cache.end()) return it->second;
            uint32_t p = RgbToPixel(dst, UnpackRgb(v), dstBpp);
            cache.emplace(v, p);
            return p;
        }
        }
        return v;
    }
};

// Evaluates a raster operation from its truth table. Bit i of `code` is the result for P = bit 2
// of i, S = bit 1, D = bit 0, and the terms of the set bits are ORed. 0x5A has bits 1, 3, 4 and 6
// set: D without P, and P without D, which is P ^ D. Complements set bits above the pixel's depth,
// so the caller masks the result.
inline uint32_t Rop3(uint8_t code, uint32_t P, uint32_t S, uint32_t D) {
    uint32_t r = 0;
    for (int i = 0; i < 8; ++i)
        if ((code >> i) & 1) r |= ((i & 4) ? P : ~P) & ((i & 2) ? S : ~S) & ((i & 1) ? D : ~D);
    return r;
}
} // namespace

static bool RopUsesSource(uint8_t c) {
    // Compares each table entry where S is 0 with its partner two bits higher, where S is 1; any
    // difference means the source matters. For 0x5A, (0x16 ^ 0x5A) & 0x33 is 0: no source. For
    // 0xCC, (0x33 ^ 0xCC) & 0x33 is 0x33: source needed.
    return (((c >> 2) ^ c) & 0x33) != 0;
}
static bool RopUsesPattern(uint8_t c) {
    // The same test for P, whose partner entries lie four bits apart. 0xF0 gives (0x0F ^ 0xF0) &
    // 0x0F = 0x0F, so it needs the pattern; 0xCC gives 0.
    return (((c >> 4) ^ c) & 0x0F) != 0;
}

// A plain copy of a large rectangle into a window is shown a band of rows at a
// time as it goes (Canvas::showAhead): where the display reads the backing
// itself, it puts one band while the next is copied. Bands of about a
// megabyte, at least two of them; rectangles under a megabyte go whole.
constexpr size_t kAheadBandPixels = size_t(1) << 18;

// Copies rows of `w` from the source as they are, each band finished handed to
// the display at once where it takes them. True when any band was.
static bool CopyRows(const Canvas& cv, const Rect& w, const BlitSource& src) {
    // `w` is in destination surface coordinates and must already be clipped to both surfaces, as
    // nothing here checks it. The pixels are copied as stored, 4 bytes each, so both formats must
    // agree.
    Surface& ds = *cv.surf;
    size_t n = size_t(w.width());
    auto copy = [&](int top, int bottom) {
        for (int y = top; y < bottom; ++y)
            std::memcpy(&ds.at(w.left, y),
                        src.surf->pixels.data() + size_t(y + src.dy) * size_t(src.surf->width) +
                            size_t(w.left + src.dx),
                        n * 4);
    };
    if (n * size_t(w.height()) < kAheadBandPixels || w.height() < 16) {
        copy(w.top, w.bottom);
        cv.damage(w);
        return false;
    }
    // The test above lets only heights of 16 and more through, so the upper bound is at least 17 /
    // 2 = 8 and clamp's limits stay in order. A copy of 1920 x 1080 gets 262144 / 1920 = 136 rows
    // a band, hence 8 bands, the last one shorter.
    int rows = int(std::clamp<size_t>(kAheadBandPixels / n, 8, size_t(w.height() + 1) / 2));
    bool handed = false;
    for (int top = w.top; top < w.bottom; top += rows) {
        Rect band{w.left, top, w.right, std::min(w.bottom, top + rows)};
        copy(band.top, band.bottom);
        // A band the display took is not reported as damage; the caller calls settle() once for
        // all of them.
        if (cv.showAhead(band)) {
            handed = true;
            continue;
        }
        // Not taken (the window is not shown): the rest goes whole, as damage.
        copy(band.bottom, w.bottom);
        // The damage starts at `top`, not at band.bottom: the band just refused has been copied
        // but not shown.
        cv.damage(Rect{w.left, top, w.right, w.bottom});
        break;
    }
    return handed;
}

// The common path of the blits and fills. `dstRect` is in surface coordinates, and a source pixel
// is found by adding src->dx and src->dy to the destination's position. The area is cut to the
// surface, to the source and then to each clip rectangle. Having nothing left to paint counts as
// success; false means a missing destination surface or a missing source that the operation needs.
bool BlitRect(Canvas& cv, const Rect& dstRect, const BlitSource* src, const Pattern& pat,
              uint32_t rop) {
    if (!cv.surf) return false;
    // The operation's truth table sits in bits 16 to 23 of the rop: SRCCOPY, 0x00CC0020, gives
    // 0xCC.
    uint8_t code = uint8_t(rop >> 16);
    bool useS = RopUsesSource(code), useP = RopUsesPattern(code);
    if (useP && pat.none) return true; // a null brush paints nothing
    if (useS && (!src || !src->surf)) return false;
    Surface& ds = *cv.surf;
    int bpp = ds.bpp;
    uint32_t mask = PixelMask(bpp);
    Rect area = dstRect.intersect(ds.bounds());
    BlitSource local;
    Surface copy;
    if (useS) {
        // The source's bounds are moved into destination coordinates, so destination pixels with
        // no source behind them stay as they are. A source 100 wide with dx = -20 covers columns
        // 20 to 119.
        area = area.intersect(src->surf->bounds().offset(-src->dx, -src->dy));
        if (area.empty()) return true;
        local = *src;
        if (src->surf == cv.surf) {
            // Overlapping copy within one surface: read the source first.
            Rect sr = area.offset(src->dx, src->dy);
            // Only the clipped area is saved, and the offsets are set anew so that area's top left
            // corner reads pixel (0, 0) of the copy. Without it, rows already written would be
            // read again as source when the two rectangles overlap.
            copy = Surface(sr.width(), sr.height(), ds.bpp);
            for (int y = 0; y < sr.height(); ++y)
                std::memcpy(&copy.at(0, y), &ds.at(sr.left, sr.top + y), size_t(sr.width()) * 4);
            local.surf = &copy;
            local.dx = -area.left;
            local.dy = -area.top;
        }
    }
    if (area.empty()) return true;
    // Without a source both depths are the destination's, which gives mode Same and builds no
    // table.
    Converter conv(useS ? local.surf->bpp : bpp, bpp, cv.dc, local.dc, local.bkColor);
    // The pattern is anchored to the DC's origin and brush origin, not to the rectangle, so that
    // neighbouring fills join without a seam.
    int ox = cv.origin.x + (cv.dc ? cv.dc->st.brushOrg.x : 0);
    int oy = cv.origin.y + (cv.dc ? cv.dc->st.brushOrg.y : 0);
    std::vector<uint32_t> sbuf, pbuf;
    if (code == 0xCC && conv.mode == Converter::Same) {
        bool handed = false;
        for (const Rect& clipRect : cv.clip.rects()) {
            // CopyRows stands before `handed` in the || on purpose: the other way round, the first
            // rectangle handed over would stop the remaining ones from being copied.
            Rect w = clipRect.intersect(area);
            if (!w.empty()) handed = CopyRows(cv, w, local) || handed;
        }
        if (handed) cv.settle();
        return true;
    }
    for (const Rect& clipRect : cv.clip.rects()) {
        Rect w = clipRect.intersect(area);
        if (w.empty()) continue;
        int n = w.width();
        // Both buffers are sized even if the operation uses neither, and they are reused from row
        // to row; the operations below see only converted pixels in `sbuf`.
        sbuf.resize(size_t(n));
        pbuf.resize(size_t(n));
        for (int y = w.top; y < w.bottom; ++y) {
            uint32_t* d = &ds.at(w.left, y);
            const uint32_t* s = useS ? local.surf->pixels.data() +
                                           size_t(y + local.dy) * size_t(local.surf->width) +
                                           size_t(w.left + local.dx)
                                     : nullptr;
            if (useS) {
                if (conv.mode == Converter::Same)
                    std::memcpy(sbuf.data(), s, size_t(n) * 4);
                else if (conv.mode == Converter::Lut) {
                    const uint32_t* lut = conv.lut.data();
                    // The same lookup as Converter's operator(), written out so that the mode is
                    // not tested again for every pixel.
                    uint32_t lm = uint32_t(conv.lut.size() - 1);
                    for (int i = 0; i < n; ++i)
                        sbuf[size_t(i)] = lut[s[i] & lm];
                } else
                    for (int i = 0; i < n; ++i)
                        sbuf[size_t(i)] = conv(s[i]);
            }
            if (useP) {
                if (pat.solid)
                    std::fill(pbuf.begin(), pbuf.end(), pat.pixel);
                else {
                    // & 7 wraps negative distances correctly too: with y = 0 and oy = 3, -3 & 7 is
                    // 5, the row three above the tile's start.
                    const uint32_t* row = &pat.cells[size_t(((y - oy) & 7) * 8)];
                    for (int i = 0; i < n; ++i)
                        pbuf[size_t(i)] = row[(w.left + i - ox) & 7];
                }
            }
            const uint32_t* S = sbuf.data();
            const uint32_t* P = pbuf.data();
            switch (code) {
            case 0xCC: std::memcpy(d, S, size_t(n) * 4); break; // SRCCOPY
            case 0xF0: std::memcpy(d, P, size_t(n) * 4); break; // PATCOPY
            case 0x00: std::fill(d, d + n, 0u); break;          // BLACKNESS
            case 0xFF: std::fill(d, d + n, mask); break;        // WHITENESS
            case 0x55:
                for (int i = 0; i < n; ++i)
                    d[i] ^= mask;
                break; // DSTINVERT
            case 0x66:
                for (int i = 0; i < n; ++i)
                    d[i] ^= S[i];
                break; // SRCINVERT
            case 0x88:
                for (int i = 0; i < n; ++i)
                    d[i] &= S[i];
                break; // SRCAND
            case 0xEE:
                for (int i = 0; i < n; ++i)
                    d[i] |= S[i];
                break; // SRCPAINT
            case 0x33:
                // The complement sets bits above the pixel's depth; the mask removes them so that
                // stored pixels stay in the format's range.
                for (int i = 0; i < n; ++i)
                    d[i] = ~S[i] & mask;
                break; // NOTSRCCOPY
            case 0x5A:
                for (int i = 0; i < n; ++i)
                    d[i] ^= P[i];
                break; // PATINVERT
            default:
                // An operand the operation does not use is passed as 0; RopUsesSource and
                // RopUsesPattern have shown that its value cannot change the result.
                for (int i = 0; i < n; ++i)
                    d[i] = Rop3(code, useP ? P[i] : 0, useS ? S[i] : 0, d[i]) & mask;
            }
        }
        cv.damage(w);
    }
    return true;
}

// Fills a rectangle given in device coordinates with an explicit brush, whatever brush the DC has
// selected. There is no source, so `rop` must not need one: BlitRect would return false.
bool FillDeviceRect(DcObj& dc, const Rect& devRect, uint16_t brush, uint32_t rop) {
    if (devRect.empty()) return true;
    if (dc.kind == DcKind::Screen) {
        // On a screen DC only an inversion has an effect, as a toggled overlay; other operations
        // report success and draw nothing.
        if ((rop & 0xFF0000) == (DSTINVERT & 0xFF0000)) ToggleOverlay(devRect, dc.self);
        return true;
    }
    Canvas cv;
    // A DC without a canvas counts as painted, except for an Info DC.
    if (!GetCanvas(dc, cv)) return dc.kind != DcKind::Info;
    Pattern pat;
    // The brush is looked up only if the operation uses a pattern, which lets InvertRect pass 0
    // for it.
    if (RopUsesPattern(uint8_t(rop >> 16))) pat = RealizeBrush(dc, brush, cv.surf->bpp);
    return BlitRect(cv, devRect.offset(cv.origin.x, cv.origin.y), nullptr, pat, rop);
}

// Where a DC's source pixels come from: its surface, or a copy of the screen.
namespace {
// `surf` may point at this object's own `screenCopy`, so the object must stay in place, neither
// copied nor moved, and outlive the blit that reads from it.
struct SourcePixels {
    const Surface* surf = nullptr;
    Point offset; // surface coordinate of device (0, 0)
    Surface screenCopy;
};

// `devRect` matters only for a screen DC, where just that piece is read; for others the whole
// surface is given, and BlitRect or the caller does the clipping.
bool OpenSource(DcObj& src, const Rect& devRect, SourcePixels& out) {
    if (src.kind == DcKind::Screen) {
        Rect sr = devRect.intersect(Rect{0, 0, Device().info.width, Device().info.height});
        if (sr.empty() || !display::HasBackend()) {
            // Nothing of the rectangle is on the screen, or there is no display: an empty surface
            // makes BitBlt find no common area and succeed without painting.
            out.screenCopy = Surface(0, 0, Device().pixelBpp);
            out.surf = &out.screenCopy;
            return true;
        }
        out.screenCopy = Surface(sr.width(), sr.height(), Device().pixelBpp);
        // A screen that cannot be read is a failed blit, never a picture of nothing.
        if (!display::CurrentBackend().readScreen(sr, out.screenCopy)) return false;
        // Later code addresses rows by width and height, so a result of another size is replaced
        // by a fresh surface of the expected one.
        if (out.screenCopy.width != sr.width() || out.screenCopy.height != sr.height() ||
            out.screenCopy.pixels.size() != size_t(sr.width()) * size_t(sr.height()))
            out.screenCopy = Surface(sr.width(), sr.height(), Device().pixelBpp);
        out.surf = &out.screenCopy;
        // The copy starts at the clipped rectangle's corner: if that is at device column 300, the
        // offset is -300 and column 300 reads column 0 of the copy.
        out.offset = Point{-sr.left, -sr.top};
        return true;
    }
    Canvas cv;
    if (!GetCanvas(src, cv)) return false;
    out.surf = cv.surf;
    out.offset = cv.origin;
    return true;
}

// A copy of a piece of the screen filling a whole bitmap of the screen's format,
// unclipped (a grab): the screen is read straight into the bitmap's pixels, or
// left in the display's buffer, lent to the bitmap until its pixels are needed
// (a grab made a DIB at once is then one read and one pass over the pixels).
// True when it was done this way; `failed` then tells whether the read failed.
bool CopyScreenStraight(const DcObj& src, const Rect& srcRect, Canvas& cv, const Rect& dr,
                        DWORD rop, bool& failed) {
    failed = false;
    if (rop != SRCCOPY || src.kind != DcKind::Screen || !display::HasBackend()) return false;
    Surface& s = *cv.surf;
    // Each of these tests returns false with `failed` unset, which sends BitBlt on to the ordinary
    // path. The target must be the whole bitmap, as the read fills all of it.
    if (dr != s.bounds() || s.bpp != 24 || Device().pixelBpp != 24) return false;
    if (cv.clip.rects().size() != 1 || cv.clip.rects()[0] != s.bounds()) return false;
    Rect screen{0, 0, Device().info.width, Device().info.height};
    // A rectangle reaching over the screen's edge is left to OpenSource, which clips it.
    if (srcRect.intersect(screen) != srcRect) return false;
    BitmapObj* b =
        cv.dc && cv.dc->kind == DcKind::Memory
            ? static_cast<BitmapObj*>(Handles().peek(HandleKind::Bitmap, cv.dc->st.bitmap))
            : nullptr;
    // Pixels can be lent only to a bitmap object, so the canvas must really be drawing on the
    // surface of the DC's selected bitmap.
    if (b && &b->surf == &s) {
        display::ScreenPixels kept = display::CurrentBackend().readScreenKept(srcRect);
        if (kept.first && kept.width == s.width && kept.height == s.height) {
            // The surface still holds its old pixels after this; Pixels replaces them with the
            // lent ones when they are first asked for.
            b->lent = std::move(kept);
            cv.damage(dr);
            return true;
        }
    }
    if (!display::CurrentBackend().readScreen(srcRect, s)) {
        // Returning true with `failed` set makes BitBlt report failure at once instead of trying a
        // second read through OpenSource.
        failed = true;
        return true;
    }
    if (s.width != dr.width() || s.height != dr.height()) return false; // cannot happen
    cv.damage(dr);
    return true;
}

// Turns a negative extent into a positive one covering x + cx up to but not including x: x = 10,
// cx = -4 becomes 6 and 4, pixels 6 to 9. The flip in StretchBlt gives 7 and 4 for the same input,
// pixels 7 to 10.
void Normalize(int& x, int& cx) {
    if (cx < 0) {
        x += cx;
        cx = -cx;
    }
}
} // namespace

} // namespace vst::gdi

using namespace vst;
using namespace vst::gdi;

BOOL PatBlt(HDC hdc, int x, int y, int cx, int cy, DWORD rop) {
    DcObj* dc = FindDc(hdc, "PatBlt");
    if (!dc) return FALSE;
    // There is no source DC here, so operations that need one are refused.
    if (RopUsesSource(uint8_t(rop >> 16))) return FALSE;
    Normalize(x, cx);
    Normalize(y, cy);
    // Only the corner goes through LpToDp; the extents are used as device pixels.
    Point p = LpToDp(*dc, x, y);
    return FillDeviceRect(*dc, Rect{p.x, p.y, p.x + cx, p.y + cy}, dc->st.brush, rop);
}

BOOL BitBlt(HDC hdst, int x, int y, int cx, int cy, HDC hsrc, int xSrc, int ySrc, DWORD rop) {
    DcObj* dst = FindDc(hdst, "BitBlt");
    if (!dst) return FALSE;
    uint8_t code = uint8_t(rop >> 16);
    // Decided before the source DC is looked up, so `hsrc` may be 0 for operations such as
    // PATCOPY.
    if (!RopUsesSource(code)) return PatBlt(hdst, x, y, cx, cy, rop);
    DcObj* src = FindDc(hsrc, "BitBlt");
    if (!src) return FALSE;
    // Source and destination move by the same amount, so a negative extent names the same pairs of
    // pixels from the other side and nothing is mirrored.
    if (cx < 0) {
        x += cx;
        xSrc += cx;
        cx = -cx;
    }
    if (cy < 0) {
        y += cy;
        ySrc += cy;
        cy = -cy;
    }
    if (cx == 0 || cy == 0) return TRUE;
    Canvas cv;
    // A screen DC without a canvas reports success though nothing is drawn; other DCs report
    // failure.
    if (!GetCanvas(*dst, cv)) return dst->kind == DcKind::Screen;
    Point dp = LpToDp(*dst, x, y);
    Point sp = LpToDp(*src, xSrc, ySrc);
    Rect dr = Rect{dp.x, dp.y, dp.x + cx, dp.y + cy}.offset(cv.origin.x, cv.origin.y);
    bool readFailed = false;
    if (CopyScreenStraight(*src, Rect{sp.x, sp.y, sp.x + cx, sp.y + cy}, cv, dr, rop, readFailed))
        return readFailed ? FALSE : TRUE;
    SourcePixels sp2;
    if (!OpenSource(*src, Rect{sp.x, sp.y, sp.x + cx, sp.y + cy}, sp2)) return FALSE;
    BlitSource bs;
    bs.surf = sp2.surf;
    // The distance from a destination column to its source column, both in surface coordinates.
    // With the source at 5 and dr.left at 100 it is -95, so column 100 reads column 5.
    bs.dx = (sp.x + sp2.offset.x) - dr.left;
    bs.dy = (sp.y + sp2.offset.y) - dr.top;
    bs.bkColor = src->st.bkColor;
    bs.dc = src;
    Pattern pat;
    if (RopUsesPattern(code)) pat = RealizeBrush(*dst, dst->st.brush, cv.surf->bpp);
    return BlitRect(cv, dr, &bs, pat, rop);
}

BOOL StretchBlt(HDC hdst, int x, int y, int cx, int cy, HDC hsrc, int xSrc, int ySrc, int cxSrc,
                int cySrc, DWORD rop) {
    // Equal positive extents need no resampling. Equal negative ones stay here, since this
    // function and BitBlt place them differently.
    if (cx == cxSrc && cy == cySrc && cx > 0 && cy > 0)
        return BitBlt(hdst, x, y, cx, cy, hsrc, xSrc, ySrc, rop);
    DcObj* dst = FindDc(hdst, "StretchBlt");
    if (!dst) return FALSE;
    uint8_t code = uint8_t(rop >> 16);
    if (!RopUsesSource(code)) return PatBlt(hdst, x, y, cx, cy, rop);
    DcObj* src = FindDc(hsrc, "StretchBlt");
    if (!src) return FALSE;
    if (cx == 0 || cy == 0 || cxSrc == 0 || cySrc == 0) return TRUE;
    // Must be worked out before flip removes the signs. Two negative extents cancel out; only
    // differing signs mirror the picture.
    bool mirrorX = (cx < 0) != (cxSrc < 0), mirrorY = (cy < 0) != (cySrc < 0);
    // A negative extent runs from x down to x + cx + 1: the mirrored rectangle
    // covers the same pixels as the plain one would.
    auto flip = [](int& v, int& ext) {
        if (ext < 0) {
            v = v + ext + 1;
            ext = -ext;
        }
    };
    flip(x, cx);
    flip(y, cy);
    flip(xSrc, cxSrc);
    flip(ySrc, cySrc);
    Canvas cv;
    if (!GetCanvas(*dst, cv)) return dst->kind == DcKind::Screen;
    Point dp = LpToDp(*dst, x, y);
    Point sp = LpToDp(*src, xSrc, ySrc);
    Rect full = Rect{dp.x, dp.y, dp.x + cx, dp.y + cy}.offset(cv.origin.x, cv.origin.y);
    // Cutting to the clip's bounds keeps the temporary surface as small as the visible part,
    // however large the stretched picture is.
    Rect dr = full.intersect(cv.clip.bounds());
    if (dr.empty()) return TRUE;
    SourcePixels spx;
    if (!OpenSource(*src, Rect{sp.x, sp.y, sp.x + cxSrc, sp.y + cySrc}, spx)) return FALSE;
    const Surface& ss = *spx.surf;
    // Nearest-pixel resampling of the visible part into a copy in the source's format.
    Surface tmp(dr.width(), dr.height(), ss.bpp, 0);
    std::vector<int> colOf(size_t(dr.width()));
    for (int i = 0; i < dr.width(); ++i) {
        // Counted from the full rectangle's edge, not the clipped one's, so that clipping does not
        // shift the picture.
        long long u = dr.left + i - full.left;
        if (mirrorX) u = cx - 1 - u;
        // Takes the source pixel under the centre of destination pixel u. Stretching 2 to 4 gives
        // columns 0, 0, 1, 1; shrinking 4 to 2 gives 1 and 3. The long long arithmetic keeps the
        // product from overflowing, and the result stays below cxSrc.
        colOf[size_t(i)] = sp.x + spx.offset.x + int(((2 * u + 1) * cxSrc) / (2LL * cx));
    }
    for (int j = 0; j < dr.height(); ++j) {
        long long v = dr.top + j - full.top;
        if (mirrorY) v = cy - 1 - v;
        int syy = sp.y + spx.offset.y + int(((2 * v + 1) * cySrc) / (2LL * cy));
        // Samples outside the source are skipped but keep tmp's initial value, and that value
        // still takes part in the blit, whereas BitBlt leaves such destination pixels alone.
        if (syy < 0 || syy >= ss.height) continue;
        for (int i = 0; i < dr.width(); ++i) {
            int sxx = colOf[size_t(i)];
            if (sxx >= 0 && sxx < ss.width) tmp.at(i, j) = ss.at(sxx, syy);
        }
    }
    BlitSource bs;
    bs.surf = &tmp;
    // Column 0 of `tmp` belongs to dr.left. As `tmp` keeps the source's format, BlitRect does the
    // colour conversion after the resampling, with the source DC's background colour.
    bs.dx = -dr.left;
    bs.dy = -dr.top;
    bs.bkColor = src->st.bkColor;
    bs.dc = src;
    Pattern pat;
    if (RopUsesPattern(code)) pat = RealizeBrush(*dst, dst->st.brush, cv.surf->bpp);
    return BlitRect(cv, dr, &bs, pat, rop);
}

int FillRect(HDC hdc, const RECT* rc, HBRUSH brush) {
    DcObj* dc = FindDc(hdc, "FillRect");
    if (!dc || !rc) return 0;
    // Checked here because RealizeBrush would turn an unknown handle into an empty pattern, and
    // the fill would count as done.
    if (!FindBrush(brush, "FillRect")) return 0;
    Rect r = LogicalRectToDevice(*dc, rc->left, rc->top, rc->right, rc->bottom);
    return FillDeviceRect(*dc, r, brush, PATCOPY) ? 1 : 0;
}

int FrameRect(HDC hdc, const RECT* rc, HBRUSH brush) {
    DcObj* dc = FindDc(hdc, "FrameRect");
    if (!dc || !rc) return 0;
    if (!FindBrush(brush, "FrameRect")) return 0;
    Rect r = LogicalRectToDevice(*dc, rc->left, rc->top, rc->right, rc->bottom);
    if (r.empty()) return 1;
    // The top and bottom edges take the corners and the sides run between them. In a frame one
    // pixel high both edges paint the same row, which PATCOPY allows since painting twice changes
    // nothing.
    FillDeviceRect(*dc, Rect{r.left, r.top, r.right, r.top + 1}, brush, PATCOPY);
    FillDeviceRect(*dc, Rect{r.left, r.bottom - 1, r.right, r.bottom}, brush, PATCOPY);
    FillDeviceRect(*dc, Rect{r.left, r.top + 1, r.left + 1, r.bottom - 1}, brush, PATCOPY);
    FillDeviceRect(*dc, Rect{r.right - 1, r.top + 1, r.right, r.bottom - 1}, brush, PATCOPY);
    return 1;
}

void InvertRect(HDC hdc, const RECT* rc) {
    DcObj* dc = FindDc(hdc, "InvertRect");
    if (!dc || !rc) return;
    // DSTINVERT uses no pattern, so the brush handle 0 is never looked up.
    FillDeviceRect(*dc, LogicalRectToDevice(*dc, rc->left, rc->top, rc->right, rc->bottom), 0,
                   DSTINVERT);
}

void DrawFocusRect(HDC hdc, const RECT* rc) {
    DcObj* dc = FindDc(hdc, "DrawFocusRect");
    if (!dc || !rc) return;
    Canvas cv;
    if (!GetCanvas(*dc, cv)) return;
    Rect r = LogicalRectToDevice(*dc, rc->left, rc->top, rc->right, rc->bottom);
    if (r.empty()) return;
    // From here on `r` is in surface coordinates, which is why c2 below can have its origin at
    // zero.
    r = r.offset(cv.origin.x, cv.origin.y);
    // A dotted frame: every other pixel inverted, so drawing it twice removes it.
    Pattern pat;
    pat.none = false;
    pat.solid = false;
    uint32_t mask = PixelMask(cv.surf->bpp);
    // Cells with x + y even hold all the pixel's bits and are inverted by PATINVERT; the others
    // hold 0 and leave the pixel unchanged.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            pat.cells[size_t(y * 8 + x)] = ((x + y) & 1) ? 0 : mask;
    // BlitRect adds the DC's brush origin to the pattern's anchor, so it is set to zero for the
    // drawing and put back at the end. With both origins at zero the dots depend on surface
    // position alone, and a second call with the same rectangle hits the same pixels.
    Point saveOrg = dc->st.brushOrg;
    dc->st.brushOrg = Point{0, 0};
    Canvas c2 = cv;
    c2.origin = Point{0, 0}; // align the dots to the surface
    BlitRect(c2, Rect{r.left, r.top, r.right, r.top + 1}, nullptr, pat, PATINVERT);
    // Each pixel may be inverted only once. In a frame one pixel high or wide the opposite edge is
    // the same line, and drawing it again would erase the first; the sides leave out the corners
    // for the same reason.
    if (r.height() > 1)
        BlitRect(c2, Rect{r.left, r.bottom - 1, r.right, r.bottom}, nullptr, pat, PATINVERT);
    if (r.height() > 2) {
        BlitRect(c2, Rect{r.left, r.top + 1, r.left + 1, r.bottom - 1}, nullptr, pat, PATINVERT);
        if (r.width() > 1)
            BlitRect(c2, Rect{r.right - 1, r.top + 1, r.right, r.bottom - 1}, nullptr, pat,
                     PATINVERT);
    }
    dc->st.brushOrg = saveOrg;
}

namespace vst::gdi {

// Draws `rgb` with its top left corner at logical (x, y). Where a mask bit is set the screen is
// kept, or inverted if the image pixel is not black; elsewhere the image pixel replaces it.
// Without a mask the whole image is drawn.
void DrawMaskedImage(uint16_t hdc, int x, int y, const Surface& rgb,
                     const std::vector<uint8_t>* andMask) {
    DcObj* dc = FindDc(hdc, "DrawMaskedImage");
    if (!dc) return;
    Canvas cv;
    if (!GetCanvas(*dc, cv)) return;
    Point p = LpToDp(*dc, x, y);
    p.x += cv.origin.x;
    p.y += cv.origin.y;
    int bpp = cv.surf->bpp;
    uint32_t mask = PixelMask(bpp);
    // Mask rows are rounded to whole bytes, not to 16 bits as bitmap rows are: 20 pixels take 3
    // bytes.
    size_t rowBytes = size_t((rgb.width + 7) / 8);
    Rect area = Rect{p.x, p.y, p.x + rgb.width, p.y + rgb.height};
    std::unordered_map<uint32_t, uint32_t> cache;
    for (const Rect& cr : cv.clip.rects()) {
        Rect w = cr.intersect(area);
        if (w.empty()) continue;
        for (int yy = w.top; yy < w.bottom; ++yy)
            for (int xx = w.left; xx < w.right; ++xx) {
                int ix = xx - p.x, iy = yy - p.y;
                uint32_t src = rgb.at(ix, iy);
                // Palette pixels become packed RGB first, so the test for black and the cache both
                // work on colours, not indexes.
                if (rgb.bpp <= 8) src = PackRgb(PixelToRgb(src, rgb.bpp));
                bool keep = false;
                if (andMask) {
                    // The leftmost pixel is the highest bit of its byte. Positions past the end of
                    // a short mask count as clear, so those pixels are drawn.
                    size_t at = size_t(iy) * rowBytes + size_t(ix / 8);
                    keep = at < andMask->size() && ((*andMask)[at] & (0x80 >> (ix & 7)));
                }
                uint32_t& d = cv.surf->at(xx, yy);
                if (keep) {
                    if ((src & 0xFFFFFF) != 0) d ^= mask; // screen XOR white: inverted
                    continue;
                }
                // The cache serves all clip rectangles of the call, so each colour is converted to
                // the device's format once.
                auto it = cache.find(src);
                uint32_t px;
                if (it != cache.end())
                    px = it->second;
                else {
                    px = RgbToPixel(dc, UnpackRgb(src), bpp);
                    cache.emplace(src, px);
                }
                d = px;
            }
        cv.damage(w);
    }
}

} // namespace vst::gdi
