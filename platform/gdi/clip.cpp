// Regions as GDI objects (CreateRectRgn, CombineRgn ...) and the clipping of a DC:
// the application's clip region in device coordinates, intersected at drawing
// time with what the DC may touch (a window's visible region, a bitmap's bounds).
#include "gdi/gdi_private.h"

namespace vst::gdi {

// Compares the covered area with that of the bounding box: equal means one rectangle. A 10 by 10
// box with area 100 is SIMPLEREGION; with a 2 by 2 corner cut out the area is 96, so
// COMPLEXREGION. The product is widened to long long so that large boxes don't overflow int.
static int RegionType(const Region& r) {
    if (r.empty()) return NULLREGION;
    Rect b = r.bounds();
    return r.area() == (long long)b.width() * b.height() ? SIMPLEREGION : COMPLEXREGION;
}

// The clip region of a DC in device coordinates (the whole extent when none is set).
static Region EffectiveClip(const DcObj& dc) {
    Region r;
    if (dc.kind == DcKind::Window) {
        // vis is held in surface coordinates but the application's clip in the DC's own, so it is
        // moved back by the origin before the two meet. With origin (30, 40), a visible left edge
        // at 50 becomes 20.
        r = dc.vis;
        r.offset(-dc.origin.x, -dc.origin.y);
    } else {
        r = Region(DeviceExtent(dc));
    }
    if (dc.st.clip) r.intersect(*dc.st.clip);
    return r;
}

// Gives the clip-rectangle calls a region to change: with no clip set there is nothing to cut
// from, so the whole extent is stored first. The reference is into dc.st, the state that SaveDC
// copies and RestoreDC puts back.
static Region& AppClip(DcObj& dc) {
    if (!dc.st.clip) dc.st.clip = Region(DeviceExtent(dc));
    return *dc.st.clip;
}

} // namespace vst::gdi

using namespace vst;
using namespace vst::gdi;

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    auto r = std::make_unique<RegionObj>();
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    r->rgn = Region(Rect{left, top, right, bottom});
    return Handles().add(HandleKind::Region, std::move(r));
}

HRGN CreateRectRgnIndirect(const RECT* rc) {
    if (!rc) return 0;
    return CreateRectRgn(rc->left, rc->top, rc->right, rc->bottom);
}

// dst must already be a region; its old content is replaced. Every return of ERROR leaves it as it
// was. RGN_COPY returns before b is looked up, so b may be anything in that mode.
int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode) {
    RegionObj* d = FindRegion(dst, "CombineRgn");
    RegionObj* ra = FindRegion(a, "CombineRgn");
    if (!d || !ra) return ERROR;
    if (mode == RGN_COPY) {
        d->rgn = ra->rgn;
        return RegionType(d->rgn);
    }
    RegionObj* rb = FindRegion(b, "CombineRgn");
    if (!rb) return ERROR;
    // In place works only if b is another object, as otherwise the operand would change while it
    // is read. RGN_XOR needs the old first operand twice and so takes the copying path.
    if (d == ra && rb != ra && mode != RGN_XOR) {
        // The destination is the first operand: combined in place, not copied.
        switch (mode) {
        case RGN_AND: d->rgn.intersect(rb->rgn); break;
        case RGN_OR: d->rgn.add(rb->rgn); break;
        case RGN_DIFF: d->rgn.subtract(rb->rgn); break;
        default: return ERROR;
        }
        return RegionType(d->rgn);
    }
    // The result is built apart from the operands, so dst may be the same region as b, or as both.
    Region out = ra->rgn;
    switch (mode) {
    case RGN_AND: out.intersect(rb->rgn); break;
    case RGN_OR: out.add(rb->rgn); break;
    case RGN_DIFF: out.subtract(rb->rgn); break;
    // Union minus intersection: spans 0..10 and 5..15 give 0..15 without 5..10, leaving 0..5 and
    // 10..15.
    case RGN_XOR: {
        Region both = ra->rgn;
        both.intersect(rb->rgn);
        out.add(rb->rgn);
        out.subtract(both);
        break;
    }
    default: return ERROR;
    }
    d->rgn = std::move(out);
    return RegionType(d->rgn);
}

BOOL PtInRegion(HRGN rgn, int x, int y) {
    RegionObj* r = FindRegion(rgn, "PtInRegion");
    return r && r->rgn.contains(x, y);
}

int GetRgnBox(HRGN rgn, RECT* rc) {
    RegionObj* r = FindRegion(rgn, "GetRgnBox");
    if (!r || !rc) return ERROR;
    Rect b = r->rgn.bounds();
    SetRect(rc, b.left, b.top, b.right, b.bottom);
    return RegionType(r->rgn);
}

// The region is taken in device coordinates and its content is stored, not the handle. The
// returned type is that of the effective clip, so it can be NULLREGION although rgn itself is not
// empty.
int SelectClipRgn(HDC hdc, HRGN rgn) {
    DcObj* dc = FindDc(hdc, "SelectClipRgn");
    if (!dc) return ERROR;
    if (!rgn) {
        dc->st.clip.reset();
        return RegionType(EffectiveClip(*dc));
    }
    RegionObj* r = FindRegion(rgn, "SelectClipRgn");
    if (!r) return ERROR;
    dc->st.clip = r->rgn;
    return RegionType(EffectiveClip(*dc));
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
    DcObj* dc = FindDc(hdc, "IntersectClipRect");
    if (!dc) return ERROR;
    AppClip(*dc).intersect(LogicalRectToDevice(*dc, left, top, right, bottom));
    return RegionType(EffectiveClip(*dc));
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
    DcObj* dc = FindDc(hdc, "ExcludeClipRect");
    if (!dc) return ERROR;
    AppClip(*dc).subtract(LogicalRectToDevice(*dc, left, top, right, bottom));
    return RegionType(EffectiveClip(*dc));
}

int GetClipBox(HDC hdc, RECT* rc) {
    DcObj* dc = FindDc(hdc, "GetClipBox");
    if (!dc || !rc) return ERROR;
    Region r = EffectiveClip(*dc);
    Rect b = r.bounds();
    // The mapping is a pure shift, so one offset serves all four edges. If logical (0, 0) lies at
    // device (10, 20), a device left edge of 15 is reported as 5.
    Point off = LpToDp(*dc, 0, 0); // device of logical (0, 0)
    SetRect(rc, b.left - off.x, b.top - off.y, b.right - off.x, b.bottom - off.y);
    return RegionType(r);
}

BOOL PtVisible(HDC hdc, int x, int y) {
    DcObj* dc = FindDc(hdc, "PtVisible");
    if (!dc) return FALSE;
    Point p = LpToDp(*dc, x, y);
    return EffectiveClip(*dc).contains(p.x, p.y);
}

BOOL RectVisible(HDC hdc, const RECT* rc) {
    DcObj* dc = FindDc(hdc, "RectVisible");
    if (!dc || !rc) return FALSE;
    Region r = EffectiveClip(*dc);
    r.intersect(LogicalRectToDevice(*dc, rc->left, rc->top, rc->right, rc->bottom));
    return !r.empty();
}
