// Surfaces and painting: the backing surface of each top-level window and its
// presentation, visible regions, update regions and WM_PAINT, BeginPaint and
// EndPaint, window DCs (GetDC, GetWindowDC, ReleaseDC) and ScrollWindow.
#include "gdi/gdi_internal.h"
#include "user/core/upcalls.h"
#include "user/core/user_internal.h"
#include <algorithm>
#include <cstring>

namespace vst::user {

// ---- Coordinates ----------------------------------------------------------------

Point WindowOrigin(const Window* w) {
    // A top-level rc is in screen coordinates, a child's in its parent's client coordinates, so
    // this and ClientOrigin call each other up the chain. With the parent at 100,50 and its client
    // area 4,23 further in, a child at 10,10 lies at 114,83 on the screen. The parent must still
    // exist.
    if (!w->parent) return Point{w->rc.left, w->rc.top};
    Point p = ClientOrigin(PeekWnd(w->parent));
    return Point{p.x + w->rc.left, p.y + w->rc.top};
}

// rcClient is in the same coordinates as rc, not relative to it, so the window's own corner is
// subtracted.
Point ClientOrigin(const Window* w) {
    Point o = WindowOrigin(w);
    return Point{o.x + w->rcClient.left - w->rc.left, o.y + w->rcClient.top - w->rc.top};
}

// Goes through screen coordinates and takes off the corner of rcSurface. That is not assumed equal
// to the corner of rc, so even a top-level window need not start at 0,0 of its surface.
Point SurfaceOffset(const Window* w) {
    Window* top = TopOf(const_cast<Window*>(w));
    Point o = WindowOrigin(w);
    return Point{o.x - top->rcSurface.left, o.y - top->rcSurface.top};
}

Rect ScreenRect(const Window* w) {
    Point o = WindowOrigin(w);
    return Rect{o.x, o.y, o.x + w->rc.width(), o.y + w->rc.height()};
}

Rect ClientScreenRect(const Window* w) {
    Point o = ClientOrigin(w);
    return Rect{o.x, o.y, o.x + w->rcClient.width(), o.y + w->rcClient.height()};
}

static Rect ClientInWindow(const Window* w) {
    return w->rcClient.offset(-w->rc.left, -w->rc.top);
}

// Colour depth may be split over planes: 4 planes of 1 bit make 4 bits per pixel.
static int DeviceBpp() {
    const display::ScreenInfo& s = WindowManager().screen;
    return s.bpp * (s.planes > 1 ? s.planes : 1);
}

uint32_t SysPixel(int colorIndex) {
    return gdi::ColorToPixel(0, GetSysColor(colorIndex), DeviceBpp());
}

// ---- Surfaces ---------------------------------------------------------------------

bool TreeAcceptsFiles(const Window* w) {
    // Searches the window and everything below it, since the surface is a single drop target for
    // the whole tree.
    if (!w) return false;
    if (w->exStyle & WS_EX_ACCEPTFILES) return true;
    for (HWND c : w->children)
        if (TreeAcceptsFiles(PeekWnd(c))) return true;
    return false;
}

// Creates surface and backing once; with a surface already there, for the desktop, or for a
// foreign window it does nothing, so it can be called freely before painting.
void EnsureSurface(Window* top) {
    if (top->surface || top->hwnd == WindowManager().desktop || top->foreign) return;
    display::SurfaceDesc d;
    // The kind is fixed at creation, so a window that becomes an icon, or stops being one, needs
    // its surface dropped and made again.
    d.kind = (top->style & WS_MINIMIZE) ? display::SurfaceKind::Icon : top->kind;
    d.rect = top->rcSurface;
    d.title = top->text;
    // The owner's surface is passed only if the owner exists, so an owner should have its surface
    // first.
    if (Window* o = PeekWnd(top->owner)) d.owner = o->surface;
    d.acceptsDrops = TreeAcceptsFiles(top);
    top->surface = display::CurrentBackend().createSurface(d);
    top->backing = display::CurrentBackend().makeBacking(top->surface, std::max(0, d.rect.width()),
                                                         std::max(0, d.rect.height()), DeviceBpp(),
                                                         SysPixel(COLOR_WINDOW));
    // Nothing of the new backing has been shown yet, so all of it is damage.
    top->damage = {top->backing.bounds()};
    top->surfaceShown = false;
    if (top->style & WS_VISIBLE) {
        display::CurrentBackend().showSurface(top->surface, true);
        top->surfaceShown = true;
        // A new surface of the active window (an icon restored, a window that
        // became an icon) takes the system's focus from the one it replaces.
        if (WindowManager().active == top->hwnd)
            display::CurrentBackend().raiseSurface(top->surface, true);
    }
}

// rcSurface must already hold the new rectangle. A plain move keeps the backing and its damage;
// only a change of size makes a new one.
void ResizeSurface(Window* top) {
    if (!top->surface) return;
    display::CurrentBackend().setSurfaceRect(top->surface, top->rcSurface);
    gdi::ScreenChangedUnderOverlay();
    int w = std::max(0, top->rcSurface.width()), h = std::max(0, top->rcSurface.height());
    if (w != top->backing.width || h != top->backing.height) {
        // Pixels sent ahead may still be read from the old backing, so that has to finish before
        // it is replaced.
        SettlePresents(top);
        Surface n = display::CurrentBackend().makeBacking(top->surface, w, h, DeviceBpp(),
                                                          SysPixel(COLOR_WINDOW));
        // The shared top left part is carried over row by row, four bytes to a pixel; the rest
        // keeps the window colour. Checking keep first avoids addressing a pixel in a backing of
        // no width.
        int keep = std::min(w, top->backing.width);
        for (int y = 0; keep > 0 && y < std::min(h, top->backing.height); ++y)
            std::memcpy(&n.at(0, y), &top->backing.at(0, y), size_t(keep) * 4);
        top->backing = std::move(n);
        top->damage = {top->backing.bounds()};
    }
}

// The backend lets go of the surface before the backing is emptied. Damage and pixels sent ahead
// are forgotten with it, as there is nothing left to show them on.
void DropSurface(Window* top) {
    if (!top->surface) return;
    display::CurrentBackend().destroySurface(top->surface);
    gdi::ScreenChangedUnderOverlay();
    top->surface = 0;
    top->surfaceShown = false;
    top->ahead.clear();
    top->backing = Surface();
    top->damage.clear();
}

// In 64 bits, since the product of two large sides can pass the range of int.
static long long Area(const Rect& r) {
    return (long long)r.width() * r.height();
}

static Rect Bounding(const Rect& a, const Rect& b) {
    return Rect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

// A rectangle joins one it overlaps or is near when their bounding box holds
// little besides the two; otherwise it is kept apart, up to a few of them (two
// may overlap a little: those pixels are sent twice).
void AddDamage(Window* top, const Rect& r) {
    if (!top) return;
    Rect d = r.intersect(top->backing.bounds());
    if (d.empty()) return;
    constexpr size_t kMaxRects = 6;
    std::vector<Rect>& v = top->damage;
    for (size_t i = 0; i < v.size();) {
        Rect b = Bounding(v[i], d);
        // Up to a sixteenth of the joint box may be waste. Two 16 by 16 squares side by side have
        // a box of 512, and 480 is within their 512, so they join. Corner to corner the box is
        // 1024, and 960 is more than 512, so they stay apart.
        if (Area(b) - Area(b) / 16 <= Area(v[i]) + Area(d)) {
            d = b; // and look again: the larger box may meet others
            v.erase(v.begin() + long(i));
            // Restarts from the front, as the grown box may now suit one already passed over. Each
            // join removes an entry, so the loop ends.
            i = 0;
        } else {
            ++i;
        }
    }
    // With the list full, all entries and the new one become a single box: more pixels are sent,
    // but the list stays short.
    if (v.size() == kMaxRects) {
        for (const Rect& e : v)
            d = Bounding(d, e);
        v.clear();
    }
    v.push_back(d);
}

void PresentSurface(Window* top) {
    // With no new damage there may still be pixels sent ahead that the display has yet to finish
    // reading.
    if (top && top->damage.empty() && !top->ahead.empty()) SettlePresents(top);
    if (!top || !top->surface || top->damage.empty() || !display::HasBackend()) return;
    // A surface not shown keeps its damage until it shows: nothing of it is on
    // the screen (a frame that stays hidden through a command-line grab).
    if (!top->surfaceShown) return;
    // Sends the damage first and clears it afterwards; the settling below then covers both this
    // and whatever went ahead.
    display::CurrentBackend().presentRects(top->surface, top->backing, top->damage);
    top->damage.clear();
    SettlePresents(top); // whatever went ahead is read now (no second wait on X11)
}

// Before a scroll of `r` (surface coordinates): the damage that meets it is
// presented and read; the rest (a scroll bar beside it) is sent ahead where
// the display takes it, to be read by the time the uncovered strip is shown.
static void PresentBeforeScroll(Window* top, const Rect& r) {
    if (!top || !top->surface || !top->surfaceShown || !display::HasBackend()) return;
    std::vector<Rect> now;
    // The test has side effects: returning true takes the rectangle off the damage list, and by
    // then it has been sent ahead or put in now. One the display will not take ahead stays damage.
    std::erase_if(top->damage, [&](const Rect& d) {
        if (d.intersect(r).empty()) {
            if (!PresentAhead(top, d)) return false;
            top->ahead.push_back(d);
            return true;
        }
        now.push_back(d);
        return true;
    });
    // What meets the scrolled area must be on the screen before the display moves its own pixels,
    // or old contents would be moved.
    if (!now.empty()) display::CurrentBackend().presentRects(top->surface, top->backing, now);
}

// False means nothing was sent, and the caller has to keep the rectangle as damage.
bool PresentAhead(Window* top, const Rect& r) {
    if (!top || !top->surface || !top->surfaceShown || !display::HasBackend()) return false;
    return display::CurrentBackend().presentAhead(top->surface, top->backing,
                                                  r.intersect(top->backing.bounds()));
}

// Once this returns, the backing may be written again where it had been sent ahead. The list is
// cleared even without a surface or backend, as nobody is left to read it.
void SettlePresents(Window* top) {
    if (top && top->surface && display::HasBackend())
        display::CurrentBackend().presentSettle(top->surface);
    if (top) top->ahead.clear();
}

// Call before changing backing pixels in r: the display may still be reading them, and would show
// the new ones too early. Settling finishes everything sent ahead, so the first overlap is enough.
void SettleAheadOver(Window* top, const Rect& r) {
    if (!top || top->ahead.empty()) return;
    for (const Rect& a : top->ahead)
        if (!a.intersect(r).empty()) {
            SettlePresents(top);
            return;
        }
}

void PresentAll() {
    if (!display::HasBackend()) return;
    for (HWND h : WindowManager().topLevels)
        PresentSurface(PeekWnd(h));
}

// r and clip are in surface coordinates. r is cut to the backing first, which keeps every index
// below in range, and the rectangles filled are recorded as damage.
void FillSurface(Window* top, const Rect& r, uint32_t pixel, const Region* clip) {
    if (!top || top->backing.pixels.empty()) return;
    SettleAheadOver(top, r);
    Region rgn(r.intersect(top->backing.bounds()));
    if (clip) rgn.intersect(*clip);
    for (const Rect& x : rgn.rects()) {
        // Rows lie one after another without gaps: in a backing 100 wide, row 2 from column 5
        // starts at index 205.
        for (int y = x.top; y < x.bottom; ++y)
            std::fill_n(top->backing.pixels.begin() +
                            long(size_t(y) * size_t(top->backing.width) + size_t(x.left)),
                        x.width(), pixel);
        AddDamage(top, x);
    }
}

// ---- Visibility --------------------------------------------------------------------

bool IsReallyVisible(const Window* w) {
    // Walks up to the top-level window, which must have a surface. Every window on the way needs
    // WS_VISIBLE. A minimized ancestor hides what is in it, but a minimized window itself counts
    // as visible, since its icon shows.
    if (!w || w->foreign) return false;
    bool self = true;
    for (const Window* c = w; c; c = PeekWnd(c->parent)) {
        if (!(c->style & WS_VISIBLE)) return false;
        if (!self && (c->style & WS_MINIMIZE)) return false;
        self = false;
        if (!c->parent && !c->surface) return false;
    }
    return true;
}

static Rect WindowInSurface(const Window* w) {
    Point o = SurfaceOffset(w);
    return Rect{o.x, o.y, o.x + w->rc.width(), o.y + w->rc.height()};
}

static Rect ClientInSurface(const Window* w) {
    Point o = SurfaceOffset(w);
    Rect c = ClientInWindow(w);
    return c.offset(o.x, o.y);
}

// What a window covers of its surface: its rectangle, or for the icon of a
// minimized child (drawn from its class icon) only the icon's opaque pixels,
// so that what lies beneath shows through the rest.
static Region ShapeInSurface(const Window* w) {
    if ((w->style & WS_MINIMIZE) && w->parent && w->cls && w->cls->wc.hIcon) {
        Region shape;
        for (const Rect& r : IconMaskRects(w->cls->wc.hIcon, SurfaceOffset(w)))
            shape.add(r);
        // The mask may reach past the window, so it is trimmed to the window's rectangle.
        shape.intersect(WindowInSurface(w));
        return shape;
    }
    return Region(WindowInSurface(w));
}

// In surface coordinates, and empty when the window cannot be seen. It starts from the window or
// its client area and is cut by each ancestor's client area on the way up.
Region VisibleRegion(Window* w, bool client, bool clipChildren) {
    if (!IsReallyVisible(w)) return Region();
    Window* top = TopOf(w);
    Region rgn((client ? ClientInSurface(w) : WindowInSurface(w)).intersect(top->backing.bounds()));
    if ((w->style & WS_MINIMIZE) && w->parent) rgn.intersect(ShapeInSurface(w));
    for (Window* c = w; c->parent && !rgn.empty();) {
        Window* p = PeekWnd(c->parent);
        rgn.intersect(ClientInSurface(p));
        // Children are listed front to back, so the siblings before c lie over it and the loop
        // stops at c itself. The style is looked at anew on each level, as an ancestor can be
        // covered too.
        if (c->style & WS_CLIPSIBLINGS) {
            for (HWND s : p->children) {
                if (s == c->hwnd) break;
                Window* sw = PeekWnd(s);
                if (sw && (sw->style & WS_VISIBLE)) rgn.subtract(ShapeInSurface(sw));
            }
        }
        c = p;
    }
    if (clipChildren && !(w->style & WS_MINIMIZE)) {
        for (HWND ch : w->children) {
            Window* cw = PeekWnd(ch);
            if (cw && (cw->style & WS_VISIBLE)) rgn.subtract(ShapeInSurface(cw));
        }
    }
    return rgn;
}

// ---- Window DCs -----------------------------------------------------------------------

namespace {
// One DC handed out, with what is needed to work out its origin and clip again when windows
// change.
struct DcRec {
    HDC hdc;
    HWND hwnd;
    bool client;
    bool clipChildren;
    bool hasExtra;
    Region extra; // client (or window) coordinates of the window
};
std::vector<DcRec>& Dcs() {
    static std::vector<DcRec> dcs;
    return dcs;
}

// Works out where the DC's 0,0 lies on the surface and what it may draw on. The extra clip is kept
// relative to that origin, so it travels with the window.
void Geometry(Window* w, const DcRec& r, Point& origin, Region& clip) {
    Point off = SurfaceOffset(w);
    Rect base = r.client ? ClientInWindow(w) : Rect{0, 0, w->rc.width(), w->rc.height()};
    origin = Point{off.x + base.left, off.y + base.top};
    clip = VisibleRegion(w, r.client, r.clipChildren);
    if (r.hasExtra) {
        Region e = r.extra;
        e.offset(origin.x, origin.y);
        clip.intersect(e);
    }
}
} // namespace

// extraClip is in surface coordinates. Returns 0 without a surface. The DC is tracked until
// ReleaseDC, so each one made must be released there.
HDC MakeWindowDc(Window* w, bool client, bool clipChildren, const Region* extraClip) {
    Window* top = TopOf(w);
    if (!top || !top->surface) return 0;
    DcRec rec{0, w->hwnd, client, clipChildren, extraClip != nullptr, Region()};
    Point origin;
    Region clip;
    if (extraClip) {
        // The extra clip comes in surface coordinates; keep it relative to the DC.
        Point off = SurfaceOffset(w);
        Rect base = client ? ClientInWindow(w) : Rect{0, 0, w->rc.width(), w->rc.height()};
        rec.extra = *extraClip;
        rec.extra.offset(-(off.x + base.left), -(off.y + base.top));
    }
    Geometry(w, rec, origin, clip);
    HWND topHwnd = top->hwnd;
    // The callbacks hold the handle and not the pointer: if the top-level window is gone by the
    // time the DC draws, the lookup gives null, which the functions called accept.
    gdi::DrawTarget target{&top->backing,
                           [topHwnd](const Rect& r) { AddDamage(PeekWnd(topHwnd), r); },
                           [topHwnd](const Rect& r) { return PresentAhead(PeekWnd(topHwnd), r); },
                           [topHwnd] { SettlePresents(PeekWnd(topHwnd)); },
                           [topHwnd](const Region& rgn) {
                               Window* t = PeekWnd(topHwnd);
                               if (t && !t->ahead.empty()) SettleAheadOver(t, rgn.bounds());
                           }};
    rec.hdc = gdi::CreateWindowDc(w->hwnd, target, origin, clip);
    if (!rec.hdc) return 0;
    Dcs().push_back(std::move(rec));
    return Dcs().back().hdc;
}

// Drops the records alone; the DCs themselves are not released here.
void ForgetWindowDcs() {
    Dcs().clear();
}

// Windows moved, sized, shown, hidden or restacked: the DCs still out follow.
void RefreshDcs() {
    for (DcRec& r : Dcs()) {
        Window* w = PeekWnd(r.hwnd);
        Point origin;
        Region clip;
        // A window that is gone or has no surface leaves origin and clip empty, so its DC stays
        // valid but draws nowhere.
        if (w && TopOf(w)->surface) Geometry(w, r, origin, clip);
        gdi::SetWindowDcGeometry(r.hdc, origin, clip);
    }
}

static bool ReleaseTracked(HDC hdc) {
    auto& d = Dcs();
    for (size_t i = 0; i < d.size(); ++i)
        if (d[i].hdc == hdc) {
            d.erase(d.begin() + long(i));
            gdi::ReleaseWindowDc(hdc);
            return true;
        }
    return false;
}

// ---- Erase brushes ----------------------------------------------------------------------

EraseBrush::EraseBrush(HBRUSH b) {
    // A class background is either a real brush or a system colour plus one; the colour 5 is
    // passed as 6. The handle is tested first, so a real brush with a small value is still taken
    // as a brush.
    if (b && HandleSpace::Get().kindOf(b) == HandleKind::Brush)
        brush = b;
    else if (b >= 1 && b <= COLOR_BTNHIGHLIGHT + 1) {
        brush = CreateSolidBrush(GetSysColor(b - 1));
        temp = brush != 0;
    }
}

EraseBrush::~EraseBrush() {
    // Deletes the brush only if the constructor made it; one passed in belongs to its owner.
    if (temp) DeleteObject(brush);
}

// ---- Update regions ------------------------------------------------------------------------

void InvalidateWindowArea(Window* w, const Region& clientRgn, bool erase, bool children) {
    // Adds the area to the window's update region and carries it down to the visible children
    // beneath it. The region is in client coordinates and is cut to the client area, so nothing
    // outside it is ever pending.
    Region r = clientRgn;
    r.intersect(Rect{0, 0, w->rcClient.width(), w->rcClient.height()});
    if (r.empty()) return;
    w->update.add(r);
    if (erase) w->erase = true;
    // Children are drawn over by a parent without WS_CLIPCHILDREN, so they have to be painted
    // again even when the caller did not ask for it.
    bool kids = children || !(w->style & WS_CLIPCHILDREN);
    if (!kids || (w->style & WS_MINIMIZE)) return;
    for (HWND ch : w->children) {
        Window* c = PeekWnd(ch);
        if (!c || !(c->style & WS_VISIBLE)) continue;
        Region cr = r;
        // A column range of 30 to 50 in the parent is 10 to 30 in a child at 20, and 9 to 29 in
        // its client area when that starts 1 in.
        cr.offset(-c->rc.left, -c->rc.top); // child window coordinates
        cr.intersect(Rect{0, 0, c->rc.width(), c->rc.height()});
        if (cr.empty()) continue;
        Rect ci = ClientInWindow(c);
        Region nc = cr;
        nc.subtract(ci);
        // Frames have no update region: touching any part of one marks the whole for painting.
        if (!nc.empty()) c->ncDirty = true;
        cr.offset(-ci.left, -ci.top);
        InvalidateWindowArea(c, cr, erase, children);
    }
}

void InvalidateAll(Window* w, bool erase) {
    w->ncDirty = true;
    InvalidateWindowArea(w, Region(Rect{0, 0, w->rcClient.width(), w->rcClient.height()}), erase,
                         true);
    // InvalidateWindowArea does not go below a minimized window, so the children's frames are
    // marked here.
    if (w->style & WS_MINIMIZE) {
        for (HWND ch : w->children)
            if (Window* c = PeekWnd(ch)) c->ncDirty = true;
    }
}

// rcInParent is in the parent's client coordinates, like a child's rc. The siblings beneath are
// included, as they may show in the place given up.
void ExposeInParent(Window* w, const Rect& rcInParent) {
    if (!w->parent) return;
    Window* p = PeekWnd(w->parent);
    if (!p) return;
    InvalidateWindowArea(p, Region(rcInParent), true, true);
}

// Finds the next window that is due a paint message, parent before children. Frames marked dirty
// are painted on the way whatever the filter, since they need no message.
static HWND Visit(Window* w, HWND filter) {
    if (!(w->style & WS_VISIBLE)) return 0;
    if (w->ncDirty) PaintNonClient(w);
    if (!w->parent && (w->style & WS_MINIMIZE)) {
        w->update.clear(); // the desktop icon is the platform's own drawing
        return 0;
    }
    if (!w->update.empty() && (!filter || filter == w->hwnd)) return w->hwnd;
    if (w->style & WS_MINIMIZE) return 0;
    // Works on a copy, as painting a frame can run the menu hook and the list might change. The
    // reverse order goes from back to front, so windows in front are painted last.
    std::vector<HWND> kids = w->children;
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        Window* c = PeekWnd(*it);
        if (!c) continue;
        if (HWND h = Visit(c, filter)) return h;
    }
    return 0;
}

// Top-level windows too are searched from back to front; those without a surface have nothing to
// paint on.
HWND FindPaintWindow(HWND filter) {
    std::vector<HWND> tops = WindowManager().topLevels;
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        Window* w = PeekWnd(*it);
        if (!w || !w->surface) continue;
        if (HWND h = Visit(w, filter)) return h;
    }
    return 0;
}

UINT PaintMessageFor(HWND hwnd) {
    Window* w = PeekWnd(hwnd);
    // An icon of a class with its own hIcon is drawn from that icon and gets WM_PAINTICON; without
    // one the program draws its icon itself in WM_PAINT.
    if (w && (w->style & WS_MINIMIZE) && w->cls->wc.hIcon) return WM_PAINTICON;
    return WM_PAINT;
}

} // namespace vst::user

using namespace vst;
using namespace vst::user;

void InvalidateRect(HWND hwnd, const RECT* rc, BOOL erase) {
    // No window means all top-level windows, frames and children included.
    if (hwnd == 0) {
        for (HWND h : WindowManager().topLevels)
            if (Window* w = PeekWnd(h)) InvalidateAll(w, erase);
        return;
    }
    Window* w = Wnd(hwnd, "InvalidateRect");
    if (!w || w->foreign) return;
    Rect r = rc ? FromRECT(*rc) : Rect{0, 0, w->rcClient.width(), w->rcClient.height()};
    if (r.empty()) return;
    // children is false here, so the area reaches child windows only where WS_CLIPCHILDREN is not
    // set.
    InvalidateWindowArea(w, Region(r), erase != 0, false);
}

void InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase) {
    Window* w = Wnd(hwnd, "InvalidateRgn");
    if (!w) return;
    if (!rgn) {
        InvalidateRect(hwnd, nullptr, erase);
        return;
    }
    RECT box{};
    if (GetRgnBox(rgn, &box) == 0) return; // a bad region: nothing
    // The region is reduced to its bounding box, so an L-shaped one also invalidates the notch it
    // leaves out.
    InvalidateRect(hwnd, &box, erase);
}

void ValidateRect(HWND hwnd, const RECT* rc) {
    Window* w = Wnd(hwnd, "ValidateRect");
    if (!w) return;
    if (!rc) {
        w->update.clear();
        w->erase = false;
        return;
    }
    // Affects this window alone; the update regions of its children stay. Once nothing is left,
    // the pending erase goes as well, since there is no area to erase.
    w->update.subtract(FromRECT(*rc));
    if (w->update.empty()) w->erase = false;
}

BOOL GetUpdateRect(HWND hwnd, RECT* rc, BOOL erase) {
    Window* w = Wnd(hwnd, "GetUpdateRect");
    if (!w) return FALSE;
    Rect b = w->update.bounds();
    // The region may be in several pieces; the caller gets their bounding box, and the region
    // itself stays pending.
    if (rc) *rc = ToRECT(w->update.empty() ? Rect{} : b);
    if (w->update.empty()) return FALSE;
    if (erase && w->erase) {
        Region extra = w->update;
        Point o = SurfaceOffset(w);
        Rect ci = w->rcClient.offset(-w->rc.left, -w->rc.top);
        extra.offset(o.x + ci.left, o.y + ci.top);
        HDC hdc = MakeWindowDc(w, true, (w->style & WS_CLIPCHILDREN) != 0, &extra);
        if (hdc) {
            // Cleared before the message so that a later BeginPaint does not erase the same area
            // again.
            w->erase = false;
            SendMessage(hwnd, WM_ERASEBKGND, hdc, 0);
            ReleaseDC(hwnd, hdc);
        }
    }
    return TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
    Window* w = Wnd(hwnd, "BeginPaint");
    if (!w || !ps) return 0;
    *ps = PAINTSTRUCT{};
    // The frame is brought up to date first, before the program draws its contents.
    if (w->ncDirty) PaintNonClient(w);
    Region upd = w->update;
    upd.intersect(Rect{0, 0, w->rcClient.width(), w->rcClient.height()});
    bool erase = w->erase;
    // Region and flag are taken and cleared before anything is sent. Whatever the program
    // invalidates while it paints then stays pending for the next WM_PAINT, and the window is not
    // reported as dirty for the area now in hand.
    w->update.clear();
    w->erase = false;
    w->inPaint = true;
    Region extra = upd;
    Point o = SurfaceOffset(w);
    Rect ci = w->rcClient.offset(-w->rc.left, -w->rc.top);
    // From client to surface coordinates, as MakeWindowDc expects its clip. The DC then draws only
    // within the update region.
    extra.offset(o.x + ci.left, o.y + ci.top);
    HDC hdc = MakeWindowDc(w, true, (w->style & WS_CLIPCHILDREN) != 0, &extra);
    if (!hdc) {
        // Not on a surface (a hidden top-level's child): a DC that draws nowhere.
        hdc = 0;
    }
    ps->hdc = hdc;
    ps->rcPaint = ToRECT(upd.empty() ? Rect{} : upd.bounds());
    ps->fErase = FALSE;
    if (erase && hdc) {
        UINT msg = (w->style & WS_MINIMIZE) ? WM_ICONERASEBKGND : WM_ERASEBKGND;
        // A result of 0 means the program did not erase, and fErase then tells it that the
        // background is still its job.
        ps->fErase = SendMessage(hwnd, msg, hdc, 0) == 0;
    }
    return hdc;
}

void EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
    Window* w = Wnd(hwnd, "EndPaint");
    // Clears the flag even when BeginPaint gave no DC, so the two calls must be paired.
    if (w) w->inPaint = false;
    if (ps && ps->hdc) ReleaseDC(hwnd, ps->hdc);
}

BOOL UpdateWindow(HWND hwnd) {
    Window* w = Wnd(hwnd, "UpdateWindow");
    if (!w) return FALSE;
    // Nothing to paint is not a failure. The update region is kept and gets painted once the
    // window can be seen.
    if (w->foreign || !IsReallyVisible(w)) return TRUE;
    if (w->ncDirty) PaintNonClient(w);
    if (!w->update.empty() && !(!w->parent && (w->style & WS_MINIMIZE)))
        SendMessage(hwnd, PaintMessageFor(hwnd), 0, 0);
    // The paint handler may have destroyed the window, so it is looked up again before its
    // children are read.
    w = PeekWnd(hwnd);
    if (!w || (w->style & WS_MINIMIZE)) return TRUE;
    std::vector<HWND> kids = w->children;
    // Over a copy of the list and from back to front; a child that an earlier handler destroyed is
    // skipped.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
        if (PeekWnd(*it)) UpdateWindow(*it);
    return TRUE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rc, HRGN rgn, UINT flags) {
    Window* w = Wnd(hwnd, "RedrawWindow");
    if (!w) return FALSE;
    if (flags & RDW_INVALIDATE) {
        RECT box{};
        // A rectangle wins over a region, a region counts by its bounding box, and with neither
        // the whole client area is taken.
        Rect r = Rect{0, 0, w->rcClient.width(), w->rcClient.height()};
        if (rc)
            r = FromRECT(*rc);
        else if (rgn && GetRgnBox(rgn, &box))
            r = FromRECT(box);
        InvalidateWindowArea(w, Region(r), (flags & RDW_ERASE) != 0,
                             (flags & RDW_ALLCHILDREN) != 0);
        // RDW_FRAME counts only together with RDW_INVALIDATE.
        if (flags & RDW_FRAME) w->ncDirty = true;
    }
    // Last, so that it paints what the flags above have just marked.
    if (flags & RDW_UPDATENOW) UpdateWindow(hwnd);
    return TRUE;
}

HDC GetDC(HWND hwnd) {
    // The desktop and foreign windows have no backing of their own here, so they are served by a
    // DC on the screen.
    if (hwnd == 0 || hwnd == WindowManager().desktop) return gdi::CreateScreenDc();
    Window* w = Wnd(hwnd, "GetDC");
    if (!w) return 0;
    if (w->foreign) return gdi::CreateScreenDc();
    return MakeWindowDc(w, true, (w->style & WS_CLIPCHILDREN) != 0, nullptr);
}

HDC GetWindowDC(HWND hwnd) {
    if (hwnd == 0 || hwnd == WindowManager().desktop) return gdi::CreateScreenDc();
    Window* w = Wnd(hwnd, "GetWindowDC");
    if (!w) return 0;
    if (w->foreign) return gdi::CreateScreenDc();
    // The whole window from its outer corner, frame included, and children are not cut out.
    return MakeWindowDc(w, false, false, nullptr);
}

int ReleaseDC(HWND hwnd, HDC hdc) {
    (void)hwnd;
    if (!hdc) return 0;
    // The DC is found by its own handle, so hwnd plays no part. Those made by MakeWindowDc are in
    // the list; a DC of no window is deleted instead.
    if (ReleaseTracked(hdc)) return 1;
    if (gdi::WindowOfDc(hdc) == 0 && HandleSpace::Get().kindOf(hdc) == HandleKind::Dc)
        return DeleteDC(hdc) ? 1 : 0; // the screen DC
    return 0;
}

// Moves the pixels in the backing and on the display, then the pending update region and the
// children, and invalidates what was uncovered. RECTs are in client coordinates, and all steps use
// the same area so that they agree.
void ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip) {
    Window* w = Wnd(hwnd, "ScrollWindow");
    if (!w || w->foreign) return;
    Rect client{0, 0, w->rcClient.width(), w->rcClient.height()};
    Rect rect = scroll ? FromRECT(*scroll).intersect(client) : client;
    Rect clipR = clip ? FromRECT(*clip).intersect(client) : client;
    Rect area = rect.intersect(clipR);
    if ((dx == 0 && dy == 0) || area.empty()) return;
    Window* top = TopOf(w);
    Point o = SurfaceOffset(w);
    Rect ci = ClientInWindow(w);
    Point org{o.x + ci.left, o.y + ci.top};
    // Pixels that move: visible sources whose destination is visible and inside the area.
    Region vis = VisibleRegion(w, true, false);
    vis.offset(-org.x, -org.y); // client coordinates
    // Despite its name this ends up holding destinations: the visible sources, shifted, and cut to
    // where they may land. Scrolling a client area 100 high by dy = -10 leaves rows 0 to 89, and
    // rows 90 to 99 are the strip to paint.
    Region src = vis;
    src.intersect(rect);
    src.offset(dx, dy);
    src.intersect(area);
    src.intersect(vis);
    if (top && top->surface && !src.empty()) {
        // Destinations in surface coordinates, their sources inside too.
        Rect bounds = top->backing.bounds();
        std::vector<Rect> moves;
        for (const Rect& d : src.rects()) {
            // The shifted bounds make sure the source too lies in the backing, as d minus dx,dy is
            // what gets read.
            Rect t = d.offset(org.x, org.y).intersect(bounds).intersect(bounds.offset(dx, dy));
            if (!t.empty()) moves.push_back(t);
        }
        // The display moves what it shows: what was drawn there and not yet
        // shown goes first (the rest, a scroll bar beside it, goes with the
        // strip), then the display and the backing move alike and only the
        // uncovered strip is sent again once painted.
        // The scroll rectangle holds every source and destination.
        SettleAheadOver(top, rect.offset(org.x, org.y));
        PresentBeforeScroll(top, rect.offset(org.x, org.y));
        bool shown = display::HasBackend() && display::CurrentBackend().scrollSurface(
                                                  top->surface, top->backing, moves, dx, dy);
        MovePixelRects(top->backing, moves, dx, dy);
        // If the display did not move its own pixels, the moved ones have to be sent like any
        // other damage.
        if (!shown)
            for (const Rect& d : moves)
                AddDamage(top, d);
    }
    // The pending update region moves with the contents.
    if (!w->update.empty()) {
        // Parts still waiting for paint have moved along with their stale pixels, so their marks
        // move too. The old marks are taken out of the area before the moved ones go in.
        Region moved = w->update;
        moved.intersect(rect);
        moved.offset(dx, dy);
        moved.intersect(area);
        w->update.subtract(area);
        w->update.add(moved);
    }
    // Children move with the whole client area; what the scroll uncovered is
    // painted again, children included, where they are now.
    if (!scroll) {
        for (HWND ch : w->children) {
            Window* c = PeekWnd(ch);
            if (!c) continue;
            // Both rectangles shift alike, so a child keeps its size and frame and needs no new
            // WM_NCCALCSIZE.
            c->rc = c->rc.offset(dx, dy);
            c->rcClient = c->rcClient.offset(dx, dy);
        }
    }
    // Also covers places whose source was hidden behind another window, since no pixels could be
    // moved there.
    Region strip(area);
    strip.subtract(src);
    if (!strip.empty()) InvalidateWindowArea(w, strip, true, !scroll);
    // Child windows may have moved, so DCs still out on them need their new origin and clip.
    RefreshDcs();
}
