// Lines and shapes: MoveTo/LineTo, Polyline, Polygon, Rectangle and Ellipse with
// pens (solid, styled, wide, null) and brushes under the binary raster operation
// (SetROP2), and SetPixel/GetPixel.
#include "gdi/gdi_private.h"
#include <algorithm>
#include <cmath>

namespace vst::gdi {

// The bits of mode - 1 form a truth table: bit 0 covers pen 0 over destination 0, bit 1 pen 0 over
// 1, bit 2 pen 1 over 0 and bit 3 pen 1 over 1. Mode 13 gives code 12, bits 2 and 3, so the result
// is P; mode 7 gives code 6, which is P xor D. The complements also set bits above the pixel
// depth, so the caller has to mask the result.
static inline uint32_t Rop2(int mode, uint32_t P, uint32_t D) {
    uint32_t code = uint32_t(mode - 1) & 15;
    uint32_t r = 0;
    if (code & 1) r |= ~P & ~D;
    if (code & 2) r |= ~P & D;
    if (code & 4) r |= P & ~D;
    if (code & 8) r |= P & D;
    return r;
}

// The ternary code equivalent to a binary mode with the brush as pattern.
static uint32_t Rop2ToRop3(int mode) {
    // A ternary table has eight entries indexed by pattern (bit 2), source (bit 1) and destination
    // (bit 0). The source bit is ignored, so each binary entry appears twice. Mode 7 (code 6) sets
    // entries 1, 3, 4 and 6, giving 0x5A; mode 13 gives 0xF0.
    uint32_t code = uint32_t(mode - 1) & 15, out = 0;
    for (int i = 0; i < 8; ++i) {
        int P = (i >> 2) & 1, D = i & 1;
        if ((code >> (P * 2 + D)) & 1) out |= 1u << i;
    }
    return out << 16;
}

namespace {
// Draws with the DC's current pen for the length of one drawing call. ok must be checked before
// anything is plotted: it is false both when no canvas is available and when the pen is PS_NULL.
// Touched pixels gather in dirty, in surface coordinates, and are reported once on destruction.
struct Plotter {
    Canvas cv;
    DcObj* dc = nullptr;
    bool ok = false;
    uint32_t pix = 0, bkPix = 0, mask = 0;
    int width = 1;
    int style = PS_SOLID;
    // Position in the dash pattern. It is not reset by line(), so a pattern runs on around the
    // corners of a figure drawn with one Plotter.
    long step = 0;
    Rect dirty;

    explicit Plotter(DcObj& d) : dc(&d) {
        ok = GetCanvas(d, cv);
        if (!ok) return;
        const PenObj* pen = static_cast<const PenObj*>(Handles().peek(HandleKind::Pen, d.st.pen));
        style = pen ? int(pen->lp.lopnStyle) : PS_SOLID;
        width = pen ? std::max<int>(1, pen->lp.lopnWidth.x) : 1;
        // Dotted and dashed pens are always one pixel wide, whatever width the pen asks for.
        if (style != PS_SOLID && style != PS_INSIDEFRAME && style != PS_NULL) width = 1;
        pix = pen ? DcPixel(d, pen->lp.lopnColor) : 0;
        bkPix = DcPixel(d, d.st.bkColor);
        mask = PixelMask(cv.surf->bpp);
        if (style == PS_NULL) ok = false;
    }
    ~Plotter() {
        if (!dirty.empty()) cv.damage(dirty);
    }
    void put(int x, int y, uint32_t p) {
        // The clip test must come first, since it is what keeps the surface access below within
        // bounds.
        if (!cv.clip.contains(x, y)) return;
        uint32_t& d = cv.surf->at(x, y);
        d = Rop2(dc->st.rop2, p, d) & mask;
        Rect r{x, y, x + 1, y + 1};
        if (dirty.empty())
            dirty = r;
        else {
            dirty.left = std::min(dirty.left, x);
            dirty.top = std::min(dirty.top, y);
            dirty.right = std::max(dirty.right, x + 1);
            dirty.bottom = std::max(dirty.bottom, y + 1);
        }
    }
    // One step along a line at surface (x, y), with the pen's style.
    void plot(int x, int y) {
        bool on = true;
        switch (style) {
        case PS_DOT: on = (step % 2) == 0; break;
        case PS_DASH: on = (step % 8) < 6; break;
        case PS_DASHDOT: {
            long s = step % 12;
            // Out of 12 steps: six on, two off, one on, three off.
            on = s < 6 || (s >= 8 && s < 9);
            break;
        }
        case PS_DASHDOTDOT: {
            long s = step % 14;
            on = s < 6 || s == 8 || s == 11;
            break;
        }
        default: break;
        }
        ++step;
        if (!on) {
            // Gaps are painted in the background colour only in OPAQUE mode, and still pass
            // through the binary raster mode in put.
            if (dc->st.bkMode == OPAQUE) put(x, y, bkPix);
            return;
        }
        if (width == 1) {
            put(x, y, pix);
            return;
        }
        // A wide pen stamps a width by width square at each step. Width 3 covers x - 1 to x + 1;
        // an even width such as 4 leans up and left, covering x - 2 to x + 1.
        int h = width / 2;
        for (int yy = y - h; yy < y - h + width; ++yy)
            for (int xx = x - h; xx < x - h + width; ++xx)
                put(xx, yy, pix);
    }
    // Device coordinates; the end point is left out.
    void line(Point a, Point b) {
        int x0 = a.x + cv.origin.x, y0 = a.y + cv.origin.y;
        int x1 = b.x + cv.origin.x, y1 = b.y + cv.origin.y;
        int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
        int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        int err = dx + dy;
        // Never walk far outside the surface: long lines are clipped by the bounds.
        long guard = long(dx) - long(dy) + 1;
        // Each pass moves x, y or both one step nearer the end, so |dx| + |dy| + 1 passes are
        // enough. From (0,0) to (3,1) this plots (0,0), (1,0) and (2,1). A line of zero length
        // plots nothing.
        while (guard-- > 0 && !(x0 == x1 && y0 == y1)) {
            plot(x0, y0);
            int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sy;
            }
        }
    }
};
} // namespace

// Fills a list of surface spans with the DC's brush under its binary mode.
static void FillSpans(DcObj& dc, const std::vector<std::pair<int, std::pair<int, int>>>& spans) {
    // spans: (device y, [device x0, device x1))
    for (const auto& s : spans)
        if (s.second.second > s.second.first)
            FillDeviceRect(dc, Rect{s.second.first, s.first, s.second.second, s.first + 1},
                           dc.st.brush, Rop2ToRop3(dc.st.rop2));
}

} // namespace vst::gdi

using namespace vst;
using namespace vst::gdi;

DWORD MoveTo(HDC hdc, int x, int y) {
    DcObj* dc = FindDc(hdc, "MoveTo");
    if (!dc) return 0;
    // The previous position is returned with x in the low word and y in the high word, each cut to
    // 16 bits.
    DWORD old = DWORD(MAKELONG(int16_t(dc->st.curPos.x), int16_t(dc->st.curPos.y)));
    dc->st.curPos = Point{x, y};
    return old;
}

BOOL LineTo(HDC hdc, int x, int y) {
    DcObj* dc = FindDc(hdc, "LineTo");
    if (!dc) return FALSE;
    Point from = dc->st.curPos;
    // The position moves even when nothing can be drawn, as with a null pen, so later calls start
    // from the right place.
    dc->st.curPos = Point{x, y};
    Plotter p(*dc);
    if (p.ok) p.line(LpToDp(*dc, from.x, from.y), LpToDp(*dc, x, y));
    return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* pts, int count) {
    DcObj* dc = FindDc(hdc, "Polyline");
    if (!dc || !pts || count < 2) return FALSE;
    Plotter p(*dc);
    // Each segment omits its end point and the next one starts there, so joints are plotted once
    // by a thin pen and the very last point stays undrawn. The current position is neither used
    // nor changed.
    if (p.ok)
        for (int i = 1; i < count; ++i)
            p.line(LpToDp(*dc, pts[i - 1].x, pts[i - 1].y), LpToDp(*dc, pts[i].x, pts[i].y));
    return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* pts, int count) {
    DcObj* dc = FindDc(hdc, "Polygon");
    if (!dc || !pts || count < 2) return FALSE;
    std::vector<Point> d;
    for (int i = 0; i < count; ++i)
        d.push_back(LpToDp(*dc, pts[i].x, pts[i].y));
    int top = d[0].y, bottom = d[0].y;
    for (const Point& q : d) {
        top = std::min(top, q.y);
        bottom = std::max(bottom, q.y);
    }
    Rect ext = DeviceExtent(*dc);
    // Limiting the rows to the device extent keeps the scan short for figures that reach far
    // outside it.
    top = std::max(top, ext.top);
    bottom = std::min(bottom, ext.bottom);
    std::vector<std::pair<int, std::pair<int, int>>> spans;
    for (int y = top; y < bottom; ++y) {
        // Rows are sampled at their centre. Vertices have whole coordinates, so none lies on the
        // sample line, horizontal edges are skipped, and the closed outline gives an even number
        // of crossings.
        double cy = y + 0.5;
        std::vector<double> xs;
        for (size_t i = 0; i < d.size(); ++i) {
            Point a = d[i], b = d[(i + 1) % d.size()];
            if ((a.y <= cy) == (b.y <= cy)) continue;
            xs.push_back(a.x + (cy - a.y) * double(b.x - a.x) / double(b.y - a.y));
        }
        std::sort(xs.begin(), xs.end());
        // Sorted crossings are taken in pairs, which leaves doubly enclosed areas unfilled. A
        // pixel belongs to the span when its centre does: crossings 2.3 and 5.5 give [2, 5),
        // pixels 2 to 4.
        for (size_t i = 0; i + 1 < xs.size(); i += 2)
            spans.push_back({y, {int(std::ceil(xs[i] - 0.5)), int(std::ceil(xs[i + 1] - 0.5))}});
    }
    FillSpans(*dc, spans);
    // The outline comes after the fill so that the pen lies on top of the brush.
    Plotter p(*dc);
    if (p.ok)
        for (size_t i = 0; i < d.size(); ++i)
            p.line(d[i], d[(i + 1) % d.size()]);
    return TRUE;
}

// The device box of a figure given by two corners in either order.
static Rect BoxToDevice(const DcObj& dc, int left, int top, int right, int bottom) {
    Rect r = LogicalRectToDevice(dc, left, top, right, bottom);
    // A mapping with a flipped axis can also reverse the corners, so the order is settled after
    // conversion.
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    return r;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    DcObj* dc = FindDc(hdc, "Rectangle");
    if (!dc) return FALSE;
    Rect r = BoxToDevice(*dc, left, top, right, bottom);
    Plotter p(*dc);
    if (!p.ok) {
        // No pen: the brush fills one pixel less to the right and bottom.
        FillDeviceRect(*dc, Rect{r.left, r.top, r.right - 1, r.bottom - 1}, dc->st.brush,
                       Rop2ToRop3(dc->st.rop2));
        return TRUE;
    }
    int w = p.width;
    FillDeviceRect(*dc, Rect{r.left + w, r.top + w, r.right - w, r.bottom - w}, dc->st.brush,
                   Rop2ToRop3(dc->st.rop2));
    // The border is built from w nested one-pixel frames going inward, stopping when the box is
    // used up.
    for (int k = 0; k < w; ++k) {
        Rect e{r.left + k, r.top + k, r.right - k, r.bottom - k};
        if (e.empty()) break;
        int ox = p.cv.origin.x, oy = p.cv.origin.y;
        for (int x = e.left; x < e.right; ++x) {
            p.put(x + ox, e.top + oy, p.pix);
            // The test keeps a box one row high from being drawn twice, which would cancel out
            // under an XOR mode. The side loop skips the corners for the same reason.
            if (e.bottom - 1 > e.top) p.put(x + ox, e.bottom - 1 + oy, p.pix);
        }
        for (int y = e.top + 1; y < e.bottom - 1; ++y) {
            p.put(e.left + ox, y + oy, p.pix);
            if (e.right - 1 > e.left) p.put(e.right - 1 + ox, y + oy, p.pix);
        }
    }
    return TRUE;
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
    DcObj* dc = FindDc(hdc, "Ellipse");
    if (!dc) return FALSE;
    Rect r = BoxToDevice(*dc, left, top, right, bottom);
    if (r.empty()) return TRUE;
    Rect ext = DeviceExtent(*dc);
    if (r.intersect(ext.offset(-2, -2)).empty() && r.intersect(ext).empty()) return TRUE;
    double cx = (r.left + r.right - 1) / 2.0, cy = (r.top + r.bottom - 1) / 2.0;
    // Centre and radii are measured between pixel centres: a box from 0 to 5 has its centre at 2
    // and a radius of 2.5. In a 5 by 5 box, row 0 has dy = -2, t = 0.36 and dx = 1.5, giving the
    // span [1, 4).
    double a = (r.width() - 1) / 2.0 + 0.5, b = (r.height() - 1) / 2.0 + 0.5;
    int rows = r.height();
    std::vector<std::pair<int, int>> span(size_t(rows), {0, 0});
    for (int j = 0; j < rows; ++j) {
        double dy = (r.top + j) - cy;
        double t = 1.0 - (dy * dy) / (b * b);
        if (t < 0) continue;
        double dx = a * std::sqrt(t);
        // The small tolerance keeps rounding error from dropping a pixel that lies exactly on the
        // curve.
        int x0 = std::max(r.left, int(std::ceil(cx - dx - 1e-9)));
        int x1 = std::min(r.right - 1, int(std::floor(cx + dx + 1e-9)));
        if (x1 >= x0) span[size_t(j)] = {x0, x1 + 1};
    }
    std::vector<std::pair<int, std::pair<int, int>>> inner;
    Plotter p(*dc);
    for (int j = 0; j < rows; ++j) {
        auto [x0, x1] = span[size_t(j)];
        if (x1 <= x0) continue;
        auto above = j > 0 ? span[size_t(j - 1)] : std::pair<int, int>{0, 0};
        auto below = j + 1 < rows ? span[size_t(j + 1)] : std::pair<int, int>{0, 0};
        // An interior pixel must lie at least one pixel inside its own row's span and those of
        // both neighbours; the rest of the span is outline. With [0, 5) between [1, 4) and [0, 5),
        // only pixel 2 is interior. The {0, 0} used beyond the first and last rows makes the range
        // empty, so those rows are all outline.
        int innerL = std::max({x0 + 1, above.first + 1, below.first + 1});
        int innerR = std::min({x1 - 1, above.second - 1, below.second - 1});
        if (!p.ok) {
            // With no outline to draw, the brush takes the whole span.
            inner.push_back({r.top + j, {x0, x1}});
            continue;
        }
        if (innerR > innerL) inner.push_back({r.top + j, {innerL, innerR}});
        int ox = p.cv.origin.x, oy = p.cv.origin.y, y = r.top + j;
        for (int x = x0; x < x1; ++x)
            if (x < innerL || x >= innerR || innerR <= innerL) p.put(x + ox, y + oy, p.pix);
    }
    FillSpans(*dc, inner);
    return TRUE;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
    DcObj* dc = FindDc(hdc, "SetPixel");
    if (!dc) return 0xFFFFFFFF;
    Canvas cv;
    if (!GetCanvas(*dc, cv)) return 0xFFFFFFFF;
    Point p = LpToDp(*dc, x, y);
    p.x += cv.origin.x;
    p.y += cv.origin.y;
    if (!cv.clip.contains(p.x, p.y)) return 0xFFFFFFFF;
    uint32_t px = DcPixel(*dc, color);
    cv.surf->at(p.x, p.y) = px;
    cv.damage(Rect{p.x, p.y, p.x + 1, p.y + 1});
    // The result is the colour as stored at the surface's depth, which may differ from the one
    // requested. The raster mode plays no part here.
    return RgbColorref(PixelToRgb(px, cv.surf->bpp));
}

COLORREF GetPixel(HDC hdc, int x, int y) {
    DcObj* dc = FindDc(hdc, "GetPixel");
    if (!dc) return 0xFFFFFFFF;
    Point p = LpToDp(*dc, x, y);
    if (dc->kind == DcKind::Screen) {
        if (!display::HasBackend() || x < 0 || y < 0 || p.x >= Device().info.width ||
            p.y >= Device().info.height)
            return 0xFFFFFFFF;
        Surface s(1, 1, Device().pixelBpp);
        if (!display::CurrentBackend().readScreen(Rect{p.x, p.y, p.x + 1, p.y + 1}, s) ||
            s.pixels.empty())
            return 0xFFFFFFFF;
        return RgbColorref(PixelToRgb(s.pixels[0], s.bpp));
    }
    Canvas cv;
    if (!GetCanvas(*dc, cv)) return 0xFFFFFFFF;
    p.x += cv.origin.x;
    p.y += cv.origin.y;
    if (!cv.clip.contains(p.x, p.y)) return 0xFFFFFFFF;
    return RgbColorref(PixelToRgb(cv.surf->at(p.x, p.y), cv.surf->bpp));
}
