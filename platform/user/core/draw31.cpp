// The drawing kit of the Windows 3.1 look (draw31.h): solid fills and frames,
// 3-D edges, push-button faces, arrows, focus dots, fonts, text widths and a
// window's text, for the non-client area, menus, controls, message boxes and help.
#include "user/core/draw31.h"
#include <algorithm>

namespace vst::user {

// Draws the parts of the look and measures text for it. Frames, 3-D edges, button faces and arrows
// are built from filled rectangles that end in FillSolid, which borrows its brush from a
// SolidBrush for one fill; right and bottom edges lie outside a rectangle, so the last pixel is at
// right - 1. SolidBrush and FontScope undo their work when their scope ends, which has to be
// before the DC is released. WindowBrush shares one brush among its callers, who must not delete
// it.
HBRUSH WindowBrush() {
    COLORREF c = GetSysColor(COLOR_WINDOW);
    if (c == RGB(255, 255, 255)) return HBRUSH(GetStockObject(WHITE_BRUSH));
    // A changed window colour: one brush kept for the life of the platform.
    static COLORREF cached = 0xFFFFFFFF;
    static HBRUSH brush = 0;
    if (cached != c) {
        // A change of colour ends the handle given out before, so callers ask again for each use
        // instead of keeping it.
        if (brush) DeleteObject(brush);
        brush = CreateSolidBrush(c);
        cached = c;
    }
    return brush;
}

SolidBrush::SolidBrush(COLORREF c) {
    struct Stock {
        COLORREF c;
        int id;
    };
    static const Stock stock[] = {{RGB(255, 255, 255), WHITE_BRUSH},
                                  {RGB(192, 192, 192), LTGRAY_BRUSH},
                                  {RGB(128, 128, 128), GRAY_BRUSH},
                                  {RGB(64, 64, 64), DKGRAY_BRUSH},
                                  {RGB(0, 0, 0), BLACK_BRUSH}};
    // A nonzero top byte marks a palette reference and not a plain RGB value, so such a colour
    // gets a brush of its own even if the low bytes match. RGB(192, 192, 192) matches LTGRAY_BRUSH
    // and leaves `own_` false. If the stock object can't be had, a brush is created after the
    // loop.
    for (const Stock& s : stock)
        if ((c & 0xFFFFFF) == s.c && !(c & 0xFF000000)) {
            brush_ = HBRUSH(GetStockObject(s.id));
            if (brush_) return;
        }
    brush_ = CreateSolidBrush(c);
    own_ = brush_ != 0;
}

SolidBrush::~SolidBrush() {
    if (own_) DeleteObject(brush_);
}

// A `font` of 0 selects the system font. `old_` stays 0 when nothing was selected, and the
// destructor then leaves the DC as it is.
FontScope::FontScope(HDC hdc, HFONT font) : hdc_(hdc) {
    if (!font) font = HFONT(GetStockObject(SYSTEM_FONT));
    if (font) old_ = SelectObject(hdc, font);
}

FontScope::~FontScope() {
    if (old_) SelectObject(hdc_, old_);
}

void FillSolid(HDC hdc, const RECT& rc, COLORREF c) {
    // Empty and inverted rectangles end here, so callers can pass sizes that have shrunk to zero
    // or below.
    if (rc.right <= rc.left || rc.bottom <= rc.top) return;
    SolidBrush b(c);
    FillRect(hdc, &rc, b.get());
}

void FillSolid(HDC hdc, int x, int y, int cx, int cy, COLORREF c) {
    RECT rc;
    SetRect(&rc, x, y, x + cx, y + cy);
    FillSolid(hdc, rc, c);
}

void FrameSolid(HDC hdc, const RECT& rc, COLORREF c) {
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    if (w <= 0 || h <= 0) return;
    FillSolid(hdc, rc.left, rc.top, w, 1, c);
    FillSolid(hdc, rc.left, rc.bottom - 1, w, 1, c);
    FillSolid(hdc, rc.left, rc.top, 1, h, c);
    FillSolid(hdc, rc.right - 1, rc.top, 1, h, c);
}

RECT DrawFrameCaption(HWND h, HDC hdc, const RECT& rc, int lineH, const std::string& text,
                      HBRUSH bk) {
    RECT tr;
    SetRect(&tr, rc.left + 8, rc.top, rc.right - 8, rc.top + lineH);
    // DT_CALCRECT draws nothing and sets the right edge of `calc` to the end of the text. In a
    // frame from 0 to 200, a text 40 wide ends at 48, so `tr` runs from 8 to 50 and the cleared
    // gap from 6 to 50. A long text stops 8 pixels before the frame's right edge.
    RECT calc = tr;
    DrawText(hdc, text.c_str(), int(text.size()), &calc, DT_CALCRECT | DT_SINGLELINE);
    tr.right = std::min<int>(tr.right, calc.right + 2);
    RECT gap = tr;
    gap.left -= 2;
    FillRect(hdc, &gap, bk);
    SetBkMode(hdc, TRANSPARENT);
    if (!IsWindowEnabled(h)) SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    DrawText(hdc, text.c_str(), int(text.size()), &tr, DT_LEFT | DT_SINGLELINE);
    return gap;
}

void DrawFocusDots(HDC hdc, const RECT& rc) {
    for (int x = rc.left; x < rc.right; x += 2) {
        SetPixel(hdc, x, rc.top, RGB(0, 0, 0));
        SetPixel(hdc, x, rc.bottom - 1, RGB(0, 0, 0));
    }
    for (int y = rc.top; y < rc.bottom; y += 2) {
        SetPixel(hdc, rc.left, y, RGB(0, 0, 0));
        SetPixel(hdc, rc.right - 1, y, RGB(0, 0, 0));
    }
}

void DrawEdge3d(HDC hdc, const RECT& rc, bool raised, int depth) {
    COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
    COLORREF dark = GetSysColor(COLOR_BTNSHADOW);
    COLORREF tl = raised ? light : dark, br = raised ? dark : light;
    // Each round draws one ring a pixel further in and stops when no room is left. The bottom and
    // right lines are one pixel longer, so the top-right and bottom-left corners take their
    // colour.
    for (int i = 0; i < depth; ++i) {
        int l = rc.left + i, t = rc.top + i, r = rc.right - 1 - i, b = rc.bottom - 1 - i;
        if (r <= l || b <= t) break;
        FillSolid(hdc, l, t, r - l, 1, tl);
        FillSolid(hdc, l, t, 1, b - t, tl);
        FillSolid(hdc, l, b, r - l + 1, 1, br);
        FillSolid(hdc, r, t, 1, b - t + 1, br);
    }
}

void DrawPushFace(HDC hdc, const RECT& rc, bool pushed, bool isDefault) {
    COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
    RECT r = rc;
    // The black frame with its corners left out (rounded look).
    int w = r.right - r.left, h = r.bottom - r.top;
    // Too small for frame and bevel, so the face colour alone fills it.
    if (w < 4 || h < 4) {
        FillSolid(hdc, r, GetSysColor(COLOR_BTNFACE));
        return;
    }
    FillSolid(hdc, r.left + 1, r.top, w - 2, 1, frame);
    FillSolid(hdc, r.left + 1, r.bottom - 1, w - 2, 1, frame);
    FillSolid(hdc, r.left, r.top + 1, 1, h - 2, frame);
    FillSolid(hdc, r.right - 1, r.top + 1, 1, h - 2, frame);
    InflateRect(&r, -1, -1);
    // The default button gets a second frame inside the first, with its corners filled, and the
    // face shrinks by one more pixel on each side.
    if (isDefault) {
        FrameSolid(hdc, r, frame);
        InflateRect(&r, -1, -1);
    }
    FillSolid(hdc, r, GetSysColor(COLOR_BTNFACE));
    // A pushed face has shadow along the top and left only; a raised one has a light top-left and
    // two shadow lines at the bottom right.
    if (pushed) {
        COLORREF dark = GetSysColor(COLOR_BTNSHADOW);
        FillSolid(hdc, r.left, r.top, r.right - r.left, 1, dark);
        FillSolid(hdc, r.left, r.top, 1, r.bottom - r.top, dark);
    } else {
        DrawEdge3d(hdc, r, true, 1);
        // A second shadow line for depth.
        RECT in = r;
        InflateRect(&in, -1, -1);
        COLORREF dark = GetSysColor(COLOR_BTNSHADOW);
        FillSolid(hdc, in.left, in.bottom - 1, in.right - in.left, 1, dark);
        FillSolid(hdc, in.right - 1, in.top, 1, in.bottom - in.top, dark);
    }
}

// The triangle is stacked from lines that lose two pixels per step, from the base to a tip of one
// pixel. In a 16 by 16 rectangle `size` is 4, so the lines are 7, 5, 3 and 1 long. The minimum of
// 2 keeps a tiny arrow recognizable.
void DrawArrow(HDC hdc, const RECT& rc, Arrow dir, COLORREF c) {
    int cx = (rc.left + rc.right) / 2, cy = (rc.top + rc.bottom) / 2;
    int size = std::min(rc.right - rc.left, rc.bottom - rc.top) / 4;
    if (size < 2) size = 2;
    for (int i = 0; i < size; ++i) {
        int half = size - 1 - i;
        switch (dir) {
        case Arrow::Down: FillSolid(hdc, cx - half, cy - size / 2 + i, 2 * half + 1, 1, c); break;
        case Arrow::Up: FillSolid(hdc, cx - half, cy + size / 2 - i, 2 * half + 1, 1, c); break;
        case Arrow::Right: FillSolid(hdc, cx - size / 2 + i, cy - half, 1, 2 * half + 1, c); break;
        case Arrow::Left: FillSolid(hdc, cx + size / 2 - i, cy - half, 1, 2 * half + 1, c); break;
        }
    }
}

TEXTMETRIC FontMetrics(HFONT font) {
    TEXTMETRIC tm{};
    HDC hdc = GetDC(0);
    if (!hdc) {
        tm.tmHeight = 16;
        tm.tmAveCharWidth = 8;
        return tm;
    }
    {
        // The inner block puts the old font back before ReleaseDC gives the DC away.
        FontScope fs(hdc, font);
        if (!GetTextMetrics(hdc, &tm) || tm.tmHeight <= 0) {
            tm.tmHeight = 16;
            tm.tmAveCharWidth = 8;
        }
    }
    ReleaseDC(0, hdc);
    return tm;
}

BaseUnits DialogBaseUnitsOf(HFONT font) {
    BaseUnits u;
    HDC hdc = GetDC(0);
    if (!hdc) return u;
    {
        FontScope fs(hdc, font);
        TEXTMETRIC tm{};
        if (GetTextMetrics(hdc, &tm) && tm.tmHeight > 0) {
            u.y = tm.tmHeight;
            u.x = tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : 8;
            if (tm.tmPitchAndFamily & 0x01) { // set: a proportional font
                static const char kLetters[] =
                    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
                int w = LOWORD(GetTextExtent(hdc, kLetters, 52));
                // Adding half of 52 rounds to the nearest pixel: a width of 390 is 7.5 per letter
                // and gives 8.
                if (w > 0) u.x = (w + 26) / 52;
            }
        }
    }
    ReleaseDC(0, hdc);
    return u;
}

int TextWidth(HDC hdc, const std::string& s) {
    if (s.empty()) return 0;
    return LOWORD(GetTextExtent(hdc, s.c_str(), int(s.size())));
}

std::string WindowText(HWND hwnd) {
    int n = GetWindowTextLength(hwnd);
    if (n <= 0) return {};
    // One byte more than the length leaves room for the closing zero. The string is then cut to
    // what was really copied, as the text can change between the two calls.
    std::string s(size_t(n) + 1, '\0');
    int got = GetWindowText(hwnd, s.data(), n + 1);
    s.resize(size_t(got > 0 ? got : 0));
    return s;
}

} // namespace vst::user
