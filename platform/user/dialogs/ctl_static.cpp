// The static control: left, centred and right text (wrapped, or one line),
// icons named by the control text, black, grey and white rectangles and frames.
// The control library's static ("CPStatic") reads only the low 4 bits of its
// style as text alignment or an icon and tolerates the rest.
#include "user/dialogs/dialog_internal.h"
#include "user/dialogs/controls_internal.h"
#include "user/core/draw31.h"
#include <cstdlib>

namespace vst::user {
namespace {

struct Static {
    HFONT font = 0;
    HICON icon = 0;
    bool cp = false; // the control library's flavour
};

ControlTable<Static>& Table() {
    static ControlTable<Static> t;
    return t;
}

// The library's flavour knows only kinds 0 to 3. Kind 4 is a black rectangle for the plain static,
// but left-aligned text when cp is set.
int KindOf(HWND h, const Static* s) {
    int k = int(GetWindowLong(h, GWL_STYLE) & 0x0F);
    if (s->cp && k > SS_ICON) return SS_LEFT;
    return k;
}

HICON LoadNamedIcon(HWND h, const std::string& name) {
    if (name.empty()) return 0;
    HINSTANCE inst = HINSTANCE(GetWindowWord(h, GWW_HINSTANCE));
    LPCSTR res = name.c_str();
    // A text of "#12" means the icon with number 12; any other text is taken as a resource name.
    if (name[0] == '#') res = MAKEINTRESOURCE(std::atoi(name.c_str() + 1));
    HICON icon = LoadIcon(inst, res);
    // The module's own icons come first; instance 0 then finds the system's predefined ones.
    if (!icon && inst) icon = LoadIcon(0, res);
    return icon;
}

void SizeToIcon(HWND h) {
    int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
    if (cx <= 0) cx = 32;
    if (cy <= 0) cy = 32;
    SetWindowPos(h, 0, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void PaintText(HWND h, HDC hdc, Static* s, int kind, const RECT& rc) {
    HBRUSH bk = ControlColors(h, hdc, CTLCOLOR_STATIC);
    // Filled before the test for empty text, so that clearing the text also clears what was drawn
    // before.
    FillRect(hdc, &rc, bk);
    std::string text = WindowText(h);
    if (text.empty()) return;
    DWORD style = DWORD(GetWindowLong(h, GWL_STYLE));
    UINT fmt = DT_EXPANDTABS;
    switch (kind) {
    case SS_CENTER: fmt |= DT_CENTER | DT_WORDBREAK; break;
    case SS_RIGHT: fmt |= DT_RIGHT | DT_WORDBREAK; break;
    // Assigned, not added, so this kind drops DT_EXPANDTABS too. SS_LEFTNOWORDWRAP below keeps it
    // and starts new lines only at line breaks in the text.
    case SS_SIMPLE: fmt = DT_SINGLELINE; break;
    case SS_LEFTNOWORDWRAP: break;
    default: fmt |= DT_LEFT | DT_WORDBREAK; break;
    }
    if (style & SS_NOPREFIX) fmt |= DT_NOPREFIX;
    FontScope fs(hdc, s->font);
    SetBkMode(hdc, TRANSPARENT);
    // Comes after ControlColors, so that grey is the colour in force when a disabled control draws
    // its text.
    if (!IsWindowEnabled(h)) SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    RECT tr = rc;
    DrawText(hdc, text.c_str(), int(text.size()), &tr, fmt);
}

void Paint(HWND h, Static* s) {
    ControlPaint paint(h);
    if (!paint) return;
    HDC hdc = paint.hdc();
    RECT rc = paint.client();
    int kind = KindOf(h, s);
    switch (kind) {
    case SS_ICON: {
        HBRUSH bk = ControlColors(h, hdc, CTLCOLOR_STATIC);
        FillRect(hdc, &rc, bk);
        if (s->icon) DrawIcon(hdc, 0, 0, s->icon);
        break;
    }
    case SS_BLACKRECT: FillSolid(hdc, rc, GetSysColor(COLOR_WINDOWFRAME)); break;
    case SS_GRAYRECT: FillSolid(hdc, rc, GetSysColor(COLOR_BTNSHADOW)); break;
    case SS_WHITERECT: FillSolid(hdc, rc, GetSysColor(COLOR_WINDOW)); break;
    case SS_BLACKFRAME: FrameSolid(hdc, rc, GetSysColor(COLOR_WINDOWFRAME)); break;
    case SS_GRAYFRAME: FrameSolid(hdc, rc, GetSysColor(COLOR_BTNSHADOW)); break;
    case SS_WHITEFRAME: FrameSolid(hdc, rc, GetSysColor(COLOR_WINDOW)); break;
    default: PaintText(h, hdc, s, kind, rc); break;
    }
}

// ---- One routine per message -------------------------------------------------------

// An icon static loads the icon its text names and takes the icon's size.
LRESULT StaticCreate(HWND h, Static* s, const CREATESTRUCT* cs) {
    if (KindOf(h, s) == SS_ICON) {
        s->icon = LoadNamedIcon(h, cs && cs->lpszName ? cs->lpszName : "");
        if (s->icon) SizeToIcon(h);
    }
    return 0;
}

// The default procedure stores the text first and its result is what the sender gets. For an icon
// static the text is also an icon name; if no icon loads, the former one stays. Unlike creation,
// this does not resize the control.
LRESULT StaticSetText(HWND h, WPARAM wParam, LPARAM lParam) {
    LRESULT r = DefWindowProc(h, WM_SETTEXT, wParam, lParam);
    Static* s = Table().get(h);
    if (s && KindOf(h, s) == SS_ICON) {
        const char* name = reinterpret_cast<const char*>(lParam);
        if (HICON icon = LoadNamedIcon(h, name ? name : "")) s->icon = icon;
    }
    InvalidateRect(h, nullptr, TRUE);
    return r;
}

// The former icon goes back to the sender and is not destroyed here, so its handle remains the
// sender's concern. The control keeps its size.
LRESULT StaticSetIcon(HWND h, Static* s, WPARAM icon) {
    HICON old = s->icon;
    s->icon = HICON(icon);
    InvalidateRect(h, nullptr, TRUE);
    return LRESULT(old);
}

LRESULT StaticMessage(HWND h, UINT msg, WPARAM wParam, LPARAM lParam, bool cp) {
    // The flavour is recorded as the state is made, because KindOf already needs it when WM_CREATE
    // decides whether to load an icon.
    Static* s = Table().forMessage(h, msg, [cp](Static& made) { made.cp = cp; });
    if (!s) return DefWindowProc(h, msg, wParam, lParam);
    switch (msg) {
    case WM_CREATE: return StaticCreate(h, s, reinterpret_cast<CREATESTRUCT*>(lParam));
    case WM_GETDLGCODE: return DLGC_STATIC;
    // Lets mouse input pass through to the window beneath, so a label or frame never takes a click
    // meant for the dialog.
    case WM_NCHITTEST: return HTTRANSPARENT;
    // Every kind except the frames fills its whole area in Paint.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(h, s); return 0;
    case WM_SETFONT: return ControlSetFont(h, s->font, wParam, lParam);
    case WM_GETFONT: return LRESULT(s->font);
    case WM_SETTEXT: return StaticSetText(h, wParam, lParam);
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
    case STM_SETICON: return StaticSetIcon(h, s, wParam);
    case STM_GETICON: return LRESULT(s->icon);
    default: return DefWindowProc(h, msg, wParam, lParam);
    }
}

} // namespace

LRESULT CALLBACK StaticProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    return StaticMessage(h, msg, wParam, lParam, false);
}

// Shares the routine and the state table with StaticProc; only the flag that limits the kinds in
// KindOf differs.
LRESULT CALLBACK CpStaticProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    return StaticMessage(h, msg, wParam, lParam, true);
}

} // namespace vst::user
