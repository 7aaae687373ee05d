// The non-client area in the Windows 3.1 look: frame widths, the client
// rectangle a frame leaves, hit-testing, and painting of frames, captions, the
// system-menu box, the minimize and maximize buttons, the menu bar (through the
// menus' hook) and the window scroll bars.
#include "gdi/gdi_internal.h"
#include "user/core/upcalls.h"
#include "user/core/user_internal.h"
#include <algorithm>
#include <optional>

namespace vst::user {

// WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so the whole mask is compared; either bit
// alone gives a border without a caption.
bool HasCaption(DWORD style) {
    return (style & WS_CAPTION) == WS_CAPTION;
}

// The first match wins, so the order of the tests is the rule: a sizing frame beats a dialog
// frame, and a dialog frame counts as such only without WS_BORDER. A plain captioned window has
// both bits and so falls through to the one-pixel line. Layout, hit-testing and painting all take
// the width from here and must agree on it.
int FrameWidth(DWORD style, DWORD exStyle) {
    if (style & WS_THICKFRAME) return GetSystemMetrics(SM_CXFRAME);
    if (exStyle & WS_EX_DLGMODALFRAME) return GetSystemMetrics(SM_CXDLGFRAME) + 1;
    if ((style & WS_DLGFRAME) && !(style & WS_BORDER)) return GetSystemMetrics(SM_CXDLGFRAME);
    if (style & (WS_BORDER | WS_DLGFRAME)) return 1;
    return 0;
}

// The rows between the frame and whatever follows the caption. The last of them is the dark line
// under the title, which CaptionRect leaves out.
static int CaptionHeight() {
    return GetSystemMetrics(SM_CYCAPTION) - GetSystemMetrics(SM_CYBORDER);
}

// Zero for a child, a window without a menu, an icon, or when no menu hook is set. Callers pass
// the full window width, frame included; layout, hit-testing and painting have to pass the same
// width, or the bar could be painted at a height other than the one reserved for it.
static int MenuHeight(Window* w, int cx) {
    if ((w->style & WS_CHILD) || !w->menu || (w->style & WS_MINIMIZE)) return 0;
    auto f = UpperParts().menuBarHeight;
    return f ? f(w->hwnd, cx) : 0;
}

// The result is in the coordinates of rc. Frame, caption, menu and scroll bars are taken off in
// turn. With a one-pixel frame and a caption height of 19, a window 0,0,100,100 leaves 1,20,99,99.
Rect CalcClientRect(Window* w, const Rect& rc) {
    if (w->style & WS_MINIMIZE) return rc;
    int f = FrameWidth(w->style, w->exStyle);
    Rect r{rc.left + f, rc.top + f, rc.right - f, rc.bottom - f};
    if (HasCaption(w->style)) r.top += CaptionHeight();
    r.top += MenuHeight(w, rc.width());
    if (w->vbar.shown) r.right -= GetSystemMetrics(SM_CXVSCROLL);
    if (w->hbar.shown) r.bottom -= GetSystemMetrics(SM_CYHSCROLL);
    // A window smaller than its own frame gets an empty client rectangle instead of a negative
    // one: 10 wide with a frame of 4 and a bar of 16 gives right = -10, which is raised to left =
    // 4.
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

// Asks the window procedure for the client rectangle by sending the window rectangle in and
// reading the same RECT back. The handle is saved first because w may no longer exist after the
// message; w is used again only once the lookup succeeds.
void RecalcClient(Window* w) {
    HWND hwnd = w->hwnd;
    RECT r = ToRECT(w->rc);
    SendMessage(hwnd, WM_NCCALCSIZE, FALSE, LPARAM(&r));
    if (!PeekWnd(hwnd)) return; // destroyed by its own WM_NCCALCSIZE
    w->rcClient = FromRECT(r);
    // The window procedure may answer with any rectangle, so an inverted one is made empty here as
    // well.
    if (w->rcClient.right < w->rcClient.left) w->rcClient.right = w->rcClient.left;
    if (w->rcClient.bottom < w->rcClient.top) w->rcClient.bottom = w->rcClient.top;
}

// rc and rcClient share one coordinate space, the parent's client area or the screen, so
// subtracting the window's corner gives window coordinates.
static Rect ClientInWindow(Window* w) {
    return w->rcClient.offset(-w->rc.left, -w->rc.top);
}

// In window coordinates, and empty without a caption or on an icon. With f = 4 and a caption
// height of 19 the rectangle covers rows 4 to 21; row 22 is the dark line and the next part starts
// at row 23.
Rect CaptionRect(Window* w) {
    if (!HasCaption(w->style) || (w->style & WS_MINIMIZE)) return Rect{};
    int f = FrameWidth(w->style, w->exStyle);
    return Rect{f, f, w->rc.width() - f, f + CaptionHeight() - 1};
}

static int BoxSize() {
    return GetSystemMetrics(SM_CXSIZE);
}

Rect SysBoxRect(Window* w) {
    Rect c = CaptionRect(w);
    if (c.empty() || !(w->style & WS_SYSMENU)) return Rect{};
    return Rect{c.left, c.top, c.left + BoxSize(), c.bottom};
}

// The box sits at the right end of the caption; title text and the minimize box are laid out
// leftwards from it.
Rect MaxBoxRect(Window* w) {
    Rect c = CaptionRect(w);
    if (c.empty() || !(w->style & WS_MAXIMIZEBOX)) return Rect{};
    return Rect{c.right - BoxSize(), c.top, c.right, c.bottom};
}

// Stands left of the maximize box, or in its place when there is none. With c.right = 196 and a
// box size of 18 it spans 160 to 178 beside a maximize box, and 178 to 196 alone.
Rect MinBoxRect(Window* w) {
    Rect c = CaptionRect(w);
    if (c.empty() || !(w->style & WS_MINIMIZEBOX)) return Rect{};
    int right = (w->style & WS_MAXIMIZEBOX) ? c.right - BoxSize() : c.right;
    return Rect{right - BoxSize(), c.top, right, c.bottom};
}

// The bars are placed against the stored client rectangle, not worked out from the frame, so they
// follow whatever WM_NCCALCSIZE answered. They lie just outside the client area, and when both are
// shown the square where they would meet belongs to neither.
Rect ScrollBarRect(Window* w, int bar) {
    if (w->style & WS_MINIMIZE) return Rect{};
    Rect c = ClientInWindow(w);
    if (bar == SB_VERT && w->vbar.shown)
        return Rect{c.right, c.top, c.right + GetSystemMetrics(SM_CXVSCROLL), c.bottom};
    if (bar == SB_HORZ && w->hbar.shown)
        return Rect{c.left, c.bottom, c.right, c.bottom + GetSystemMetrics(SM_CYHSCROLL)};
    return Rect{};
}

// Takes a screen point and tests from the outside in: window bounds, icon, client, frame, caption,
// scroll bars, menu. The order decides wherever two parts overlap.
int NcHitTest(Window* w, Point screen) {
    Point o = WindowOrigin(w);
    int x = screen.x - o.x, y = screen.y - o.y;
    int W = w->rc.width(), H = w->rc.height();
    if (x < 0 || y < 0 || x >= W || y >= H) return HTNOWHERE;
    // The whole icon counts as caption, so a press on it is treated like one on a title bar.
    if (w->style & WS_MINIMIZE) return HTCAPTION;
    // Tested before the frame: a window whose WM_NCCALCSIZE gives the client area the frame's
    // place has no frame to hit there.
    if (ClientInWindow(w).contains(x, y)) return HTCLIENT;
    int f = FrameWidth(w->style, w->exStyle);
    if (x < f || y < f || x >= W - f || y >= H - f) {
        // Without a sizing frame, or when maximized, the edge is a plain border and offers no
        // sizing.
        if (!(w->style & WS_THICKFRAME) || (w->style & WS_MAXIMIZE)) return HTBORDER;
        // A corner reaches one caption height along both edges, matching the notches
        // PaintNonClient draws. With W = 200, f = 4 and c = 20, on row 2 the point x = 10 is the
        // top left corner, x = 100 the top edge and x = 185 the top right corner.
        int c = GetSystemMetrics(SM_CYCAPTION);
        bool left = x < c, right = x >= W - c, top = y < c, bottom = y >= H - c;
        if (y < f) return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
        if (y >= H - f) return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
        if (x < f) return top ? HTTOPLEFT : bottom ? HTBOTTOMLEFT : HTLEFT;
        return top ? HTTOPRIGHT : bottom ? HTBOTTOMRIGHT : HTRIGHT;
    }
    Rect cap = CaptionRect(w);
    // The <= takes in row cap.bottom, the dark line under the title, so that no dead row lies
    // between caption and menu.
    if (!cap.empty() && y >= cap.top && y <= cap.bottom) {
        if (SysBoxRect(w).contains(x, y)) return HTSYSMENU;
        if (MaxBoxRect(w).contains(x, y)) return HTMAXBUTTON;
        if (MinBoxRect(w).contains(x, y)) return HTMINBUTTON;
        return HTCAPTION;
    }
    if (ScrollBarRect(w, SB_VERT).contains(x, y)) return HTVSCROLL;
    if (ScrollBarRect(w, SB_HORZ).contains(x, y)) return HTHSCROLL;
    // Must stay the same sum as menuTop in PaintNonClient, or clicks would miss the painted bar.
    int menuTop = f + (HasCaption(w->style) ? CaptionHeight() : 0);
    int mh = MenuHeight(w, W);
    if (mh > 0 && y >= menuTop && y < menuTop + mh) return HTMENU;
    // Reached for instance in the corner square between two shown scroll bars.
    return HTNOWHERE;
}

// ---- Painting helpers (window coordinates) ---------------------------------------

namespace {
// Draws straight into the top-level window's backing pixels, without a DC. Callers give window
// coordinates; off turns them into surface coordinates, in which clip is held. The pointers are
// good only for the painting at hand, so a painter is made anew each time.
struct NcPainter {
    Window* w;
    Window* top;
    Point off; // window (0,0) in the surface
    Region clip;
    void fill(const Rect& r, uint32_t px) const {
        if (r.empty()) return;
        // FillSurface clips, waits for pixels the display has yet to read, and records the damage,
        // so the fills here need none of that themselves.
        FillSurface(top, r.offset(off.x, off.y), px, &clip);
    }
    void fillColor(const Rect& r, int color) const { fill(r, SysPixel(color)); }
    // Four one-pixel lines just inside r. The corners are filled twice, which is harmless for a
    // solid colour.
    void frame(const Rect& r, int color) const {
        uint32_t px = SysPixel(color);
        fill(Rect{r.left, r.top, r.right, r.top + 1}, px);
        fill(Rect{r.left, r.bottom - 1, r.right, r.bottom}, px);
        fill(Rect{r.left, r.top, r.left + 1, r.bottom}, px);
        fill(Rect{r.right - 1, r.top, r.right, r.bottom}, px);
    }
    // A raised 3-D button face.
    void button(const Rect& r, bool pressed) const {
        fillColor(r, COLOR_BTNFACE);
        // Too small for the edges below, so the plain face has to do.
        if (r.width() < 3 || r.height() < 3) return;
        // A pressed button gets one dark line at the top and left and nothing at the bottom right.
        // A raised one gets a light line there and a shadow two pixels wide opposite, built from
        // the four fills below.
        int hi = pressed ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT;
        fillColor(Rect{r.left, r.top, r.right - 1, r.top + 1}, hi);
        fillColor(Rect{r.left, r.top, r.left + 1, r.bottom - 1}, hi);
        if (!pressed) {
            fillColor(Rect{r.left, r.bottom - 1, r.right, r.bottom}, COLOR_BTNSHADOW);
            fillColor(Rect{r.right - 1, r.top, r.right, r.bottom}, COLOR_BTNSHADOW);
            fillColor(Rect{r.left + 1, r.bottom - 2, r.right - 1, r.bottom - 1}, COLOR_BTNSHADOW);
            fillColor(Rect{r.right - 2, r.top + 1, r.right - 1, r.bottom - 1}, COLOR_BTNSHADOW);
        }
    }
    // Inverts the pixels of r (the tracked thumb's outline).
    void invert(const Rect& r) const {
        if (r.empty() || !top || top->backing.pixels.empty()) return;
        Surface& sf = top->backing;
        // The pixels are changed here directly and not through FillSurface, so the wait before
        // writing and the AddDamage after it have to be done here.
        SettleAheadOver(top, r.offset(off.x, off.y));
        // Sets the bits a pixel uses: 4 bits per pixel give 0xF, 8 give 0xFF. From 24 up the mask
        // is fixed, which also avoids shifting a 32-bit value by 32. Inverting the same pixel
        // twice restores it.
        uint32_t mask = sf.bpp >= 24 ? 0xFFFFFFu : ((1u << sf.bpp) - 1u);
        Region rgn(r.offset(off.x, off.y).intersect(sf.bounds()));
        rgn.intersect(clip);
        for (const Rect& x : rgn.rects()) {
            for (int y = x.top; y < x.bottom; ++y)
                for (int i = x.left; i < x.right; ++i)
                    sf.at(i, y) ^= mask;
            AddDamage(top, x);
        }
    }
    // A solid triangle pointing up (dir 0), down (1), left (2) or right (3), centred in r.
    void triangle(const Rect& r, int dir, int size, int color) const {
        uint32_t px = SysPixel(color);
        int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
        int h = size; // rows
        for (int i = 0; i < h; ++i) {
            // Half the width of step i, without the middle pixel. For size 4 the steps pointing up
            // or left are 1, 3, 5 and 7 pixels wide, and pointing down or right 7, 5, 3 and 1.
            int half = (dir == 0 || dir == 2) ? i : h - 1 - i;
            if (dir <= 1) {
                int y = cy - h / 2 + i;
                fill(Rect{cx - half, y, cx + half + 1, y + 1}, px);
            } else {
                int x = cx - h / 2 + i;
                fill(Rect{x, cy - half, x + 1, cy + half + 1}, px);
            }
        }
    }
};

// Call it only when IsReallyVisible holds, since it needs the top-level window and its surface.
// The client rectangle is cut out of the visible region, so frame painting cannot touch what the
// program has drawn.
NcPainter MakePainter(Window* w) {
    NcPainter p{w, TopOf(w), SurfaceOffset(w), VisibleRegion(w, false, false)};
    Region client(w->rcClient.offset(-w->rc.left + p.off.x, -w->rc.top + p.off.y));
    p.clip.subtract(client);
    return p;
}
} // namespace

// Text needs a DC, unlike the rest of the caption. The DC covers the whole window, so the text is
// placed in window coordinates, while the clip that holds it within area is given in surface
// coordinates.
static void PaintCaptionText(Window* w, const Rect& area, bool active) {
    if (w->text.empty() || area.empty()) return;
    Region clip(area.offset(SurfaceOffset(w).x, SurfaceOffset(w).y));
    HDC hdc = MakeWindowDc(w, false, false, &clip);
    if (!hdc) return;
    HGDIOBJ oldFont = SelectObject(hdc, GetStockObject(SYSTEM_FONT));
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    // The text's width comes back in the low word and its height in the high word.
    DWORD ext = GetTextExtent(hdc, w->text.c_str(), int(w->text.size()));
    int tw = LOWORD(ext), th = HIWORD(ext);
    // Centred when it fits: 40 wide in an area of 100 starts 30 in. A longer title starts at the
    // left edge and is cut at the right by the clip, so that its beginning stays readable.
    int x = area.left + std::max(0, (area.width() - tw) / 2);
    int y = area.top + (area.height() - th) / 2;
    TextOut(hdc, x, y, w->text.c_str(), int(w->text.size()));
    // The caller's font goes back in before the DC is released.
    if (oldFont) SelectObject(hdc, oldFont);
    ReleaseDC(w->hwnd, hdc);
}

// The mark is cleared before the visibility test, so it is spent even when nothing gets painted;
// whoever shows the window has to mark it again.
void PaintNonClient(Window* w) {
    w->ncDirty = false;
    if (!IsReallyVisible(w)) return;
    if (w->style & WS_MINIMIZE) {
        // A top-level icon has its own painter. For a minimized child no frame or caption is
        // painted here.
        if (IsTop(w)) PaintDesktopIcon(w);
        return;
    }
    NcPainter p = MakePainter(w);
    if (p.clip.empty()) return;
    int W = w->rc.width(), H = w->rc.height();
    int f = FrameWidth(w->style, w->exStyle);
    bool active = w->ncActive;
    Rect all{0, 0, W, H};
    // A frame of 4 is a dark line, two rings of border colour and a dark inner line. A width of 1
    // gets the outer line alone. Dialog frames take the caption colour when active, sizing frames
    // the border colour.
    if (f > 0) {
        p.frame(all, COLOR_WINDOWFRAME);
        if (f > 1) {
            int band = (w->style & WS_THICKFRAME)
                           ? (active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER)
                           : (active ? COLOR_ACTIVECAPTION : COLOR_INACTIVEBORDER);
            Rect in{1, 1, W - 1, H - 1};
            for (int i = 1; i < f - 1; ++i) {
                p.frame(in, band);
                in = Rect{in.left + 1, in.top + 1, in.right - 1, in.bottom - 1};
            }
            p.frame(Rect{f - 1, f - 1, W - f + 1, H - f + 1}, COLOR_WINDOWFRAME);
            // A maximized window cannot be sized, so it shows no notches; NcHitTest makes the same
            // test.
            if ((w->style & WS_THICKFRAME) && !(w->style & WS_MAXIMIZE)) {
                // The sizing notches, one caption height from each corner.
                int c = GetSystemMetrics(SM_CYCAPTION);
                uint32_t px = SysPixel(COLOR_WINDOWFRAME);
                p.fill(Rect{c, 0, c + 1, f}, px);
                p.fill(Rect{W - c - 1, 0, W - c, f}, px);
                p.fill(Rect{c, H - f, c + 1, H}, px);
                p.fill(Rect{W - c - 1, H - f, W - c, H}, px);
                p.fill(Rect{0, c, f, c + 1}, px);
                p.fill(Rect{0, H - c - 1, f, H - c}, px);
                p.fill(Rect{W - f, c, W, c + 1}, px);
                p.fill(Rect{W - f, H - c - 1, W, H - c}, px);
            }
        }
    }
    Rect cap = CaptionRect(w);
    if (!cap.empty()) {
        p.fillColor(cap, active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
        p.fillColor(Rect{cap.left, cap.bottom, cap.right, cap.bottom + 1}, COLOR_WINDOWFRAME);
        // What is left for the text: each box found below cuts its own width off this rectangle.
        Rect title = cap;
        Rect sys = SysBoxRect(w);
        if (!sys.empty()) {
            p.fillColor(sys, COLOR_BTNFACE);
            p.fillColor(Rect{sys.right, sys.top, sys.right + 1, sys.bottom}, COLOR_WINDOWFRAME);
            // The bar of the system-menu box: white with a dark shadow. Child
            // windows get the short bar.
            int bw = (w->style & WS_CHILD) ? 8 : 12;
            // In a box 18 wide a bar of 12 starts 3 in. The shadow is filled one pixel down and
            // right first, so that the bar covers all of it but its right and bottom edge.
            int bx = sys.left + (sys.width() - bw) / 2, by = sys.top + sys.height() / 2 - 2;
            p.fillColor(Rect{bx + 1, by + 1, bx + bw + 1, by + 4}, COLOR_BTNSHADOW);
            p.fillColor(Rect{bx, by, bx + bw, by + 3}, COLOR_BTNHIGHLIGHT);
            p.frame(Rect{bx, by, bx + bw, by + 3}, COLOR_WINDOWFRAME);
            title.left = sys.right + 1;
        }
        Rect mx = MaxBoxRect(w), mn = MinBoxRect(w);
        if (!mx.empty()) {
            p.button(mx, false);
            // Maximized, the box shows the two arrows of the restore button, one in each half;
            // otherwise a single larger one pointing up.
            if (w->style & WS_MAXIMIZE) {
                p.triangle(Rect{mx.left, mx.top, mx.right, mx.top + mx.height() / 2}, 0, 4,
                           COLOR_BTNTEXT);
                p.triangle(Rect{mx.left, mx.top + mx.height() / 2, mx.right, mx.bottom}, 1, 4,
                           COLOR_BTNTEXT);
            } else
                p.triangle(mx, 0, 5, COLOR_BTNTEXT);
            title.right = mx.left;
        }
        if (!mn.empty()) {
            p.button(mn, false);
            p.triangle(mn, 1, 5, COLOR_BTNTEXT);
            // Set after the maximize box has set it, so with both boxes the title ends at the left
            // one.
            title.right = mn.left;
        }
        // The comma makes the fill and the decrement one statement, so both depend on the if. The
        // line takes the title's last column and the text then keeps off it.
        if (!mx.empty() || !mn.empty())
            p.fillColor(Rect{title.right - 1, cap.top, title.right, cap.bottom}, COLOR_WINDOWFRAME),
                --title.right;
        PaintCaptionText(w, title, active);
    }
    int mh = MenuHeight(w, W);
    if (mh > 0) {
        int menuTop = f + (HasCaption(w->style) ? CaptionHeight() : 0);
        RECT bar = ToRECT(Rect{f, menuTop, W - f, menuTop + mh});
        // The hook gets its rectangle in window coordinates, but MakeWindowDc wants its clip in
        // surface coordinates. Cutting it with p.clip keeps the menu out of the client area when
        // the window is very low.
        Region clip(Rect{bar.left, bar.top, bar.right, bar.bottom}.offset(p.off.x, p.off.y));
        clip.intersect(p.clip);
        HDC hdc = MakeWindowDc(w, false, false, &clip);
        if (hdc) {
            // This f is the hook and hides the frame width f of the enclosing function.
            if (auto f = UpperParts().paintMenuBar) f(w->hwnd, hdc, bar);
            ReleaseDC(w->hwnd, hdc);
        }
    }
    PaintScrollBar(w, SB_VERT);
    PaintScrollBar(w, SB_HORZ);
    // The corner belongs to neither bar, so it is filled here: the columns of the vertical bar
    // crossed with the rows of the horizontal one.
    if (w->vbar.shown && w->hbar.shown) {
        Rect v = ScrollBarRect(w, SB_VERT), h = ScrollBarRect(w, SB_HORZ);
        p.fillColor(Rect{v.left, h.top, v.right, h.bottom}, COLOR_BTNFACE);
    }
}

// ---- Window scroll bars --------------------------------------------------------------

struct BarGeom {
    Rect bar, arrow1, arrow2, thumb; // window coordinates
    // trackStart counts from the bar's own top or left end, not from the window, and trackLen is
    // the room between the arrows.
    int trackStart = 0, trackLen = 0, thumbLen = 0;
    bool vertical = false;
};

// The bar's parts with its thumb at `pos` (the position when none is given).
static BarGeom Geometry(Window* w, int bar, std::optional<int> at = std::nullopt) {
    BarGeom g;
    g.bar = ScrollBarRect(w, bar);
    g.vertical = bar == SB_VERT;
    if (g.bar.empty()) return g;
    const ScrollInfo& si = bar == SB_VERT ? w->vbar : w->hbar;
    // A position passed in is held within the range, so a drag outline cannot leave the shaft.
    int pos = at ? std::clamp(*at, si.min, si.max) : si.pos;
    int len = g.vertical ? g.bar.height() : g.bar.width();
    int arrow = g.vertical ? GetSystemMetrics(SM_CYVSCROLL) : GetSystemMetrics(SM_CXHSCROLL);
    // On a short bar the arrows share the length: 20 pixels with arrows of 16 gives 10 each and a
    // track of 0, hence no thumb.
    if (2 * arrow > len) arrow = len / 2;
    g.thumbLen = g.vertical ? GetSystemMetrics(SM_CYVTHUMB) : GetSystemMetrics(SM_CXHTHUMB);
    g.trackStart = arrow;
    g.trackLen = len - 2 * arrow;
    if (g.vertical) {
        g.arrow1 = Rect{g.bar.left, g.bar.top, g.bar.right, g.bar.top + arrow};
        g.arrow2 = Rect{g.bar.left, g.bar.bottom - arrow, g.bar.right, g.bar.bottom};
    } else {
        g.arrow1 = Rect{g.bar.left, g.bar.top, g.bar.left + arrow, g.bar.bottom};
        g.arrow2 = Rect{g.bar.right - arrow, g.bar.top, g.bar.right, g.bar.bottom};
    }
    // The thumb stays empty when it does not fit or the range holds a single position. The painter
    // then skips it and BarPart ignores the shaft.
    if (g.trackLen < g.thumbLen || si.max <= si.min) return g; // no thumb
    int span = si.max - si.min;
    // Widened to 64 bits before the multiplication so that a large range cannot overflow. With
    // range 0 to 100, a track of 116 and a thumb of 16, position 25 gives 25 * 100 / 100 = 25
    // pixels past the first arrow; position 100 gives 100, where the thumb touches the second
    // arrow.
    int off = int((long long)(pos - si.min) * (g.trackLen - g.thumbLen) / span);
    int start = g.trackStart + off;
    if (g.vertical)
        g.thumb = Rect{g.bar.left, g.bar.top + start, g.bar.right, g.bar.top + start + g.thumbLen};
    else
        g.thumb =
            Rect{g.bar.left + start, g.bar.top, g.bar.left + start + g.thumbLen, g.bar.bottom};
    return g;
}

// Repaints the bar from scratch, arrows and thumb included. The drag loop depends on that: the
// outline inverted last time is painted over and need not be undone.
void PaintScrollBar(Window* w, int bar) {
    if (!IsReallyVisible(w)) return;
    BarGeom g = Geometry(w, bar);
    if (g.bar.empty()) return;
    NcPainter p = MakePainter(w);
    p.fillColor(g.bar, COLOR_SCROLLBAR);
    // The bar's own frame lines, as 3.1 draws them.
    p.frame(g.bar, COLOR_WINDOWFRAME);
    // The buttons are set one pixel in, leaving room for the dark frames drawn around them below.
    p.button(Rect{g.arrow1.left + 1, g.arrow1.top + 1, g.arrow1.right - 1, g.arrow1.bottom - 1},
             false);
    p.button(Rect{g.arrow2.left + 1, g.arrow2.top + 1, g.arrow2.right - 1, g.arrow2.bottom - 1},
             false);
    p.frame(g.arrow1, COLOR_WINDOWFRAME);
    p.frame(g.arrow2, COLOR_WINDOWFRAME);
    p.triangle(g.arrow1, g.vertical ? 0 : 2, 4, COLOR_BTNTEXT);
    p.triangle(g.arrow2, g.vertical ? 1 : 3, 4, COLOR_BTNTEXT);
    if (!g.thumb.empty()) {
        p.button(Rect{g.thumb.left + 1, g.thumb.top + 1, g.thumb.right - 1, g.thumb.bottom - 1},
                 false);
        p.frame(g.thumb, COLOR_WINDOWFRAME);
    }
    // While the thumb is dragged its outline follows the pointer: a frame of
    // inverted pixels two wide, over the bar as just painted.
    const ScrollInfo& si = bar == SB_VERT ? w->vbar : w->hbar;
    if (si.tracking) {
        // The solid thumb stays at the stored position while the outline is laid out at trackPos,
        // so during a drag both can be seen.
        Rect t = Geometry(w, bar, si.trackPos).thumb;
        // The four strips must not overlap, because a pixel inverted twice would come back
        // unchanged. So the side strips start two rows in, and a thumb under 4 pixels either way
        // gets no outline.
        if (t.width() >= 4 && t.height() >= 4) {
            p.invert(Rect{t.left, t.top, t.right, t.top + 2});
            p.invert(Rect{t.left, t.bottom - 2, t.right, t.bottom});
            p.invert(Rect{t.left, t.top + 2, t.left + 2, t.bottom - 2});
            p.invert(Rect{t.right - 2, t.top + 2, t.right, t.bottom - 2});
        }
    }
}

// Which part of the bar a window point is on: SB_LINEUP or SB_LINEDOWN for
// the arrows, SB_PAGEUP or SB_PAGEDOWN for the shaft, SB_THUMBTRACK for the
// thumb, -1 for none.
static int BarPart(const BarGeom& g, int x, int y) {
    if (g.arrow1.contains(x, y)) return SB_LINEUP;
    if (g.arrow2.contains(x, y)) return SB_LINEDOWN;
    // Without a thumb there is nothing to divide the shaft, so a press between the arrows does
    // nothing.
    if (g.thumb.empty() || !g.bar.contains(x, y)) return -1;
    if (g.thumb.contains(x, y)) return SB_THUMBTRACK;
    // Before the thumb along the bar is a page back, after it a page forward.
    int at = g.vertical ? y : x, t0 = g.vertical ? g.thumb.top : g.thumb.left;
    return at < t0 ? SB_PAGEUP : SB_PAGEDOWN;
}

// The auto-repeat of a held arrow or shaft: the first repeat after a short
// delay, then at a steady rate, each while the pointer stays on the part pressed.
constexpr UINT kRepeatTimer = 0xFFF0;
// In milliseconds, the unit SetTimer takes.
constexpr UINT kRepeatFirst = 250, kRepeatEvery = 50;

// A press on a scroll bar: arrows and the shaft send their code at once and again
// by the auto-repeat while held, SB_ENDSCROLL on release; the thumb's outline
// follows the pointer with SB_THUMBTRACK as it moves and SB_THUMBPOSITION where
// it is released.
void ScrollBarTrack(Window* w, int bar, Point screen) {
    // Each message sent below may destroy the window, so from here on the handle is kept and the
    // window looked up again after a send.
    HWND hwnd = w->hwnd;
    UINT msg = bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
    BarGeom g = Geometry(w, bar);
    if (g.bar.empty()) return;
    Point o = WindowOrigin(w);
    int x = screen.x - o.x, y = screen.y - o.y;
    // A copy on purpose: together with g it fixes the range and layout as they were at the press,
    // so pointer and position keep the same relation through the whole drag.
    const ScrollInfo si = bar == SB_VERT ? w->vbar : w->hbar;
    int code = BarPart(g, x, y);
    if (code < 0) return;
    bool thumb = code == SB_THUMBTRACK;
    auto info = [hwnd, bar]() -> ScrollInfo* {
        Window* ww = PeekWnd(hwnd);
        return ww ? (bar == SB_VERT ? &ww->vbar : &ww->hbar) : nullptr;
    };
    // tracking is set before painting, since it is what makes PaintScrollBar draw the outline.
    if (thumb) {
        info()->tracking = true;
        info()->trackPos = si.pos;
        PaintScrollBar(w, bar);
    } else {
        SendMessage(hwnd, msg, WPARAM(code), MAKELPARAM(0, 0));
        // The first code has already been sent; its handler may have closed the window, so the
        // timer is set only if it still exists.
        if (IsWindow(hwnd)) SetTimer(hwnd, kRepeatTimer, kRepeatFirst, nullptr);
    }
    HWND oldCapture = IsWindow(hwnd) ? SetCapture(hwnd) : 0;
    // How far into the thumb the press fell. Keeping this distance stops the thumb from jumping to
    // the pointer when the drag begins.
    int grab = g.vertical ? y - g.thumb.top : x - g.thumb.left;
    int lastPos = si.pos;
    Point pointer = screen;
    for (;;) {
        MSG m;
        // Runs its own message loop until the button is released. Mouse messages are taken for
        // whichever window they name; timer messages are taken for this window, and not during a
        // thumb drag, which does not repeat.
        bool got = PeekMessage(&m, 0, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE) ||
                   (!thumb && PeekMessage(&m, hwnd, WM_TIMER, WM_TIMER, PM_REMOVE));
        if (!got) {
            if (!IsWindow(hwnd)) break;
            // WM_QUIT is looked at but left in the queue, so that the program's main loop still
            // receives it.
            if (PeekMessage(&m, 0, WM_QUIT, WM_QUIT, PM_NOREMOVE)) break;
            WaitMessage();
            continue;
        }
        if (!IsWindow(hwnd)) break;
        if (m.message == WM_TIMER) {
            if (m.wParam != kRepeatTimer) continue;
            Window* ww = PeekWnd(hwnd);
            if (!ww) break;
            // The window may have moved or changed its range since the press, so origin and bar
            // parts are worked out afresh. The timer keeps running while the pointer is off the
            // part, and sending resumes when it returns.
            Point oo = WindowOrigin(ww);
            // The shaft stops repeating once the thumb reaches the pointer.
            if (BarPart(Geometry(ww, bar), pointer.x - oo.x, pointer.y - oo.y) == code)
                SendMessage(hwnd, msg, WPARAM(code), MAKELPARAM(0, 0));
            // Setting the same timer id again replaces the first long delay with the short one.
            if (IsWindow(hwnd)) SetTimer(hwnd, kRepeatTimer, kRepeatEvery, nullptr);
            continue;
        }
        POINT pt = MakePointFromLong(DWORD(m.lParam));
        // Mouse coordinates are relative to the window the message names, which need not be this
        // one, so they go to the screen through m.hwnd.
        ClientToScreen(m.hwnd, &pt);
        pointer = Point{pt.x, pt.y};
        if (thumb && (m.message == WM_MOUSEMOVE || m.message == WM_LBUTTONUP)) {
            Window* ww = PeekWnd(hwnd);
            if (!ww) break;
            Point oo = WindowOrigin(ww);
            // Where the thumb's start would be, counted from the start of the bar. With the bar at
            // 20 and a grab of 5, a pointer at 71 gives 46; less an arrow of 16 that is 30 along
            // the track.
            int at = (g.vertical ? pt.y - oo.y : pt.x - oo.x) - grab -
                     (g.vertical ? g.bar.top : g.bar.left);
            int range = g.trackLen - g.thumbLen;
            int rel = std::clamp(at - g.trackStart, 0, std::max(0, range));
            // The inverse of the sum in Geometry: 30 pixels of a range of 100 give position 30
            // between 0 and 100. When the thumb fills its track there is no way to go, and the
            // minimum is used instead of dividing by zero.
            int pos = range > 0 ? si.min + int((long long)rel * (si.max - si.min) / range) : si.min;
            // Movements that stay on the same position send nothing and repaint nothing.
            if (m.message == WM_MOUSEMOVE && pos != lastPos) {
                lastPos = pos;
                if (ScrollInfo* cur = info()) cur->trackPos = pos;
                PaintScrollBar(ww, bar);
                // ww is not used after this send, because the handler may destroy the window; the
                // next turn looks it up again.
                SendMessage(hwnd, msg, SB_THUMBTRACK, MAKELPARAM(pos, 0));
            }
            if (m.message == WM_LBUTTONUP) {
                // Cleared before painting so that the outline disappears. The thumb is painted at
                // its stored position, which this loop does not change; moving it is left to the
                // program's answer to SB_THUMBPOSITION.
                if (ScrollInfo* cur = info()) cur->tracking = false;
                PaintScrollBar(ww, bar);
                SendMessage(hwnd, msg, SB_THUMBPOSITION, MAKELPARAM(pos, 0));
            }
        }
        if (m.message == WM_LBUTTONUP) break;
    }
    if (IsWindow(hwnd)) {
        KillTimer(hwnd, kRepeatTimer);
        // A loop left without a release, for example on WM_QUIT, still has tracking set, and the
        // outline has to be taken off.
        if (ScrollInfo* cur = info(); cur && cur->tracking) {
            cur->tracking = false;
            PaintScrollBar(PeekWnd(hwnd), bar);
        }
    }
    // A handler may have given the capture to another window; that one is not released.
    if (WindowManager().capture == hwnd) ReleaseCapture();
    if (oldCapture && IsWindow(oldCapture)) SetCapture(oldCapture);
    if (IsWindow(hwnd)) SendMessage(hwnd, msg, SB_ENDSCROLL, MAKELPARAM(0, 0));
}

} // namespace vst::user

using namespace vst;
using namespace vst::user;

// The reverse of CalcClientRect, from the client rectangle to the window. Scroll bars are not
// counted. A client of 0,0,200,100 with a frame of 4 and a caption height of 19 becomes
// -4,-23,204,104.
void AdjustWindowRectEx(RECT* rc, DWORD style, BOOL menu, DWORD exStyle) {
    if (!rc) return;
    // A window that is neither child nor popup is overlapped and has a caption even if its style
    // does not say so.
    if (!(style & (WS_CHILD | WS_POPUP))) style |= WS_CAPTION;
    int f = FrameWidth(style, exStyle);
    // The sums are made as int and cut back to the 16 bits of a Windows 3.1 coordinate.
    rc->left = int16_t(rc->left - f);
    rc->right = int16_t(rc->right + f);
    rc->top = int16_t(rc->top - f);
    rc->bottom = int16_t(rc->bottom + f);
    if (HasCaption(style)) rc->top = int16_t(rc->top - CaptionHeight());
    // Counts one menu row, as there is no window here whose bar could be measured; CalcClientRect
    // asks the hook for the real height.
    if (menu) rc->top = int16_t(rc->top - GetSystemMetrics(SM_CYMENU));
}

// The same calculation with no extended style, so the wider modal dialog frame is not allowed for.
void AdjustWindowRect(RECT* rc, DWORD style, BOOL menu) {
    AdjustWindowRectEx(rc, style, menu, 0);
}
