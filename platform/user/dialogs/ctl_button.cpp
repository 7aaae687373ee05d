// The button control: push and default push buttons, check boxes (plain, auto,
// 3-state), radio buttons (plain and auto: an auto radio button checks itself
// and clears the others of its group), group boxes; mouse and space-bar presses,
// focus dots, the disabled look. The control library's radio button uses it too.
#include "user/dialogs/dialog_internal.h"
#include "user/dialogs/controls_internal.h"
#include "user/core/draw31.h"

namespace vst::user {
namespace {

// Runs every kind of button through one window procedure, which picks by message and then by the
// low four bits of the style. Each window has its own Button record, made on its first message;
// the input routines change that record and invalidate, and painting reads it back later. Mouse
// release, the space bar and VST_BM_CLICK all end in Click, which updates an auto type's check
// through BM_SETCHECK and then tells the parent. A release clicks only after a press that set
// `tracking` or `spaceDown`, and losing the focus drops both.
struct Button {
    int check = 0;       // 0, 1, 2 (indeterminate)
    bool pushed = false; // drawn pressed
    bool focus = false;
    bool tracking = false; // the mouse is held on it
    bool spaceDown = false;
    HFONT font = 0;
};

// The object holds no windows itself: each record sits in its window's control slot, so one static
// serves all buttons.
ControlTable<Button>& Table() {
    static ControlTable<Button> t;
    return t;
}

// Read from the style on each call and not kept in Button, so a BM_SETSTYLE counts from the next
// message on. The mask leaves out BS_LEFTTEXT and the window's own style bits.
int TypeOf(HWND h) {
    return int(GetWindowLong(h, GWL_STYLE) & 0x0F);
}

bool IsRadioType(int t) {
    return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON;
}
bool IsCheckType(int t) {
    return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE;
}

void Redraw(HWND h) {
    InvalidateRect(h, nullptr, TRUE);
}

// Clears the other radio buttons of this one's group (any radio-type control).
void ClearGroup(HWND h) {
    HWND parent = GetParent(h);
    if (!parent) return;
    // The siblings are gathered before any message goes out, so a handler that changes the window
    // order cannot disturb the walk.
    std::vector<HWND> sib;
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        sib.push_back(c);
    int at = -1;
    for (size_t i = 0; i < sib.size(); ++i)
        if (sib[i] == h) at = int(i);
    if (at < 0) return;
    auto group = [](HWND c) { return (GetWindowLong(c, GWL_STYLE) & WS_GROUP) != 0; };
    // A group runs from a control with WS_GROUP up to the one before the next WS_GROUP. With the
    // bit on siblings 0 and 3 and h at 1, first becomes 0 and last 3, so 0 to 2 are visited. The
    // upward search starts after h, so h's own WS_GROUP does not end its group.
    int first = at;
    while (first > 0 && !group(sib[size_t(first)]))
        --first;
    int last = at + 1;
    while (last < int(sib.size()) && !group(sib[size_t(last)]))
        ++last;
    for (int i = first; i < last; ++i) {
        HWND c = sib[size_t(i)];
        if (c == h) continue;
        // The control is asked what it is instead of having its class compared, so other classes
        // that answer as radio buttons are cleared too.
        if (SendMessage(c, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)
            if (SendMessage(c, BM_GETCHECK, 0, 0)) SendMessage(c, BM_SETCHECK, 0, 0);
    }
}

void Click(HWND h, Button* b) {
    // The type is read once, before any message is sent, and `b` is not used after the first send.
    int t = TypeOf(h);
    switch (t) {
    case BS_AUTOCHECKBOX: SendMessage(h, BM_SETCHECK, b->check ? 0 : 1, 0); break;
    // Steps 0, 1, 2 and back to 0.
    case BS_AUTO3STATE: SendMessage(h, BM_SETCHECK, (b->check + 1) % 3, 0); break;
    case BS_AUTORADIOBUTTON:
        SendMessage(h, BM_SETCHECK, 1, 0);
        ClearGroup(h);
        break;
    default: break;
    }
    if (t == BS_GROUPBOX) return;
    // Sent last, when the new check is already in place for a parent that asks with BM_GETCHECK.
    // The parent may destroy the button here, so nothing touches it afterwards.
    NotifyParent(h, BN_CLICKED);
}

void PaintPush(HWND h, HDC hdc, Button* b, const RECT& rc) {
    bool isDefault = TypeOf(h) == BS_DEFPUSHBUTTON;
    DrawPushFace(hdc, rc, b->pushed, isDefault);
    std::string text = WindowText(h);
    RECT tr = rc;
    // A pressed button moves its text one pixel right and down; the focus dots follow because they
    // are worked out from `tr`.
    if (b->pushed) OffsetRect(&tr, 1, 1);
    FontScope fs(hdc, b->font);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(IsWindowEnabled(h) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    DrawText(hdc, text.c_str(), int(text.size()), &tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (b->focus) {
        // DrawText only measures here. Adding w back after halving keeps odd widths whole: with cx
        // 50 and w 41 the dots span 28 to 73, which is the text plus 2 on each side.
        RECT calc = tr;
        DrawText(hdc, text.c_str(), int(text.size()), &calc, DT_CALCRECT | DT_SINGLELINE);
        int w = calc.right - calc.left, hgt = calc.bottom - calc.top;
        RECT f;
        int cx = (tr.left + tr.right) / 2, cy = (tr.top + tr.bottom) / 2;
        SetRect(&f, cx - w / 2 - 2, cy - hgt / 2 - 1, cx - w / 2 + w + 2, cy - hgt / 2 + hgt + 1);
        // Text wider than the button would carry the dots over its edges, so they are cut to 3
        // pixels inside.
        RECT inner = rc;
        InflateRect(&inner, -3, -3);
        IntersectRect(&f, &f, &inner);
        DrawFocusDots(hdc, f);
    }
}

void PaintCheckOrRadio(HWND h, HDC hdc, Button* b, const RECT& rc, HBRUSH bk) {
    FillRect(hdc, &rc, bk);
    int t = TypeOf(h);
    FontScope fs(hdc, b->font);
    TEXTMETRIC tm;
    GetTextMetrics(hdc, &tm);
    int box = 12;
    int top = rc.top + (rc.bottom - rc.top - box) / 2;
    bool leftText = (GetWindowLong(h, GWL_STYLE) & BS_LEFTTEXT) != 0;
    int bx = leftText ? rc.right - box : rc.left;
    RECT br;
    // A RECT's right and bottom lie outside it, so the extra 1 makes the box 13 pixels on a side.
    SetRect(&br, bx, top, bx + box + 1, top + box + 1);
    COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
    bool enabled = IsWindowEnabled(h);
    COLORREF ink = enabled ? frame : GetSysColor(COLOR_GRAYTEXT);
    if (IsRadioType(t)) {
        // A round box: rows of a circle of diameter 13.
        static const int half[13] = {2, 4, 5, 5, 6, 6, 6, 6, 6, 5, 5, 4, 2};
        // Column 6 is the middle of 13. A row of half width w covers 2w + 1 pixels, so a 6 fills
        // the whole width.
        int cx = br.left + 6;
        for (int y = 0; y < 13; ++y) {
            int w = half[y];
            FillSolid(hdc, cx - w, br.top + y, 2 * w + 1, 1, ink);
            // The inside is painted over the solid ink, leaving a ring; rows 0 and 12 stay all
            // ink. Row 1 has half width 4 and an inside of 2, so two ink pixels remain at each
            // end, where the middle rows keep one.
            if (y > 0 && y < 12) {
                int iw = half[y] - 1;
                if (y == 1 || y == 11) iw = half[y] - 2;
                if (iw >= 0)
                    FillSolid(hdc, cx - iw, br.top + y, 2 * iw + 1, 1, GetSysColor(COLOR_WINDOW));
            }
        }
        // One pixel narrower on each side than the inside above, so a thin line of window colour
        // stays within the ring. The dot comes after this and stays visible during a press.
        if (b->pushed) {
            for (int y = 2; y < 11; ++y) {
                int iw = half[y] - 2;
                if (iw >= 0)
                    FillSolid(hdc, cx - iw, br.top + y, 2 * iw + 1, 1, GetSysColor(COLOR_BTNFACE));
            }
        }
        if (b->check) {
            // Five rows starting at row 4, so the dot is centred on row 6.
            static const int dot[5] = {1, 2, 2, 2, 1};
            for (int y = 0; y < 5; ++y)
                FillSolid(hdc, cx - dot[y], br.top + 4 + y, 2 * dot[y] + 1, 1, ink);
        }
    } else {
        FrameSolid(hdc, br, ink);
        RECT in = br;
        InflateRect(&in, -1, -1);
        FillSolid(hdc, in, b->pushed ? GetSysColor(COLOR_BTNFACE) : GetSysColor(COLOR_WINDOW));
        if (b->check == 1) {
            // The inside is 11 pixels square, which is box - 1, so both diagonals run corner to
            // corner and cross at i = 5.
            for (int i = 0; i < box - 1; ++i) {
                SetPixel(hdc, in.left + i, in.top + i, ink);
                SetPixel(hdc, in.right - 1 - i, in.top + i, ink);
            }
        } else if (b->check == 2) {
            // The third state is a grey square of 7 by 7 in the middle of the 11 by 11 inside.
            RECT g = in;
            InflateRect(&g, -2, -2);
            FillSolid(hdc, g, GetSysColor(COLOR_GRAYTEXT));
        }
    }
    std::string text = WindowText(h);
    RECT tr = rc;
    if (leftText)
        tr.right = bx - 4;
    else
        tr.left = bx + box + 5;
    SetBkMode(hdc, TRANSPARENT);
    // An enabled button keeps the text colour that ControlColors left in the DC.
    if (!enabled) SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    DrawText(hdc, text.c_str(), int(text.size()), &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    if (b->focus && !text.empty()) {
        RECT calc = tr;
        DrawText(hdc, text.c_str(), int(text.size()), &calc, DT_CALCRECT | DT_SINGLELINE);
        int hgt = calc.bottom - calc.top;
        // DT_CALCRECT gives the height but does not centre, so the top of the centred line is
        // worked out again for the dots.
        int y0 = tr.top + (tr.bottom - tr.top - hgt) / 2;
        RECT f;
        SetRect(&f, tr.left - 1, y0 - 1, std::min<int>(calc.right + 2, rc.right), y0 + hgt + 1);
        IntersectRect(&f, &f, &rc);
        DrawFocusDots(hdc, f);
    }
}

void PaintGroupBox(HWND h, HDC hdc, Button* b, const RECT& rc, HBRUSH bk) {
    FontScope fs(hdc, b->font);
    TEXTMETRIC tm;
    GetTextMetrics(hdc, &tm);
    std::string text = WindowText(h);
    RECT frame = rc;
    // The frame's top line runs through the middle of the caption: with a text height of 16 it
    // starts 8 pixels down. The caption itself is placed from the full `rc`.
    frame.top += tm.tmHeight / 2;
    FrameSolid(hdc, frame, GetSysColor(COLOR_WINDOWFRAME));
    if (!text.empty()) DrawFrameCaption(h, hdc, rc, tm.tmHeight, text, bk);
}

void Paint(HWND h, Button* b) {
    ControlPaint paint(h);
    if (!paint) return;
    HDC hdc = paint.hdc();
    const RECT& rc = paint.client();
    // Asked for every kind, so the parent sees the colour request for push buttons too, though
    // their drawing takes no brush.
    HBRUSH bk = ControlColors(h, hdc, CTLCOLOR_BTN);
    int t = TypeOf(h);
    if (t == BS_GROUPBOX)
        PaintGroupBox(h, hdc, b, rc, bk);
    else if (IsCheckType(t) || IsRadioType(t))
        PaintCheckOrRadio(h, hdc, b, rc, bk);
    else
        PaintPush(h, hdc, b, rc);
}

// The dialog code uses these answers to move the default button and the focus. ClearGroup relies
// on DLGC_RADIOBUTTON to find the members to clear.
LRESULT DlgCode(HWND h) {
    switch (TypeOf(h)) {
    case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case BS_PUSHBUTTON:
    case BS_USERBUTTON:
    case BS_OWNERDRAW: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case BS_GROUPBOX: return DLGC_STATIC;
    default: return DLGC_BUTTON;
    }
}

// Draws the button pressed or released, when that changes.
void ShowPushed(HWND h, Button* b, bool pushed) {
    if (b->pushed != pushed) {
        b->pushed = pushed;
        Redraw(h);
    }
}

// ---- One routine per message -------------------------------------------------------

LRESULT ButtonSetText(HWND h, WPARAM wParam, LPARAM lParam) {
    LRESULT r = DefWindowProc(h, WM_SETTEXT, wParam, lParam);
    Redraw(h);
    return r;
}

// Check boxes take 0, 1 and (3-state only) 2; radio buttons 0 and 1.
LRESULT ButtonSetCheck(HWND h, Button* b, WPARAM wParam) {
    int t = TypeOf(h);
    if (!IsCheckType(t) && !IsRadioType(t)) return 0;
    int v = int(wParam);
    // Values above 2 count as checked, and 2 is kept only by the 3-state kinds: a BM_SETCHECK of 2
    // gives 1 on BS_CHECKBOX but 2 on BS_AUTO3STATE.
    if (v > 2) v = 1;
    if (v == 2 && t != BS_3STATE && t != BS_AUTO3STATE) v = 1;
    if (v != b->check) {
        b->check = v;
        Redraw(h);
    }
    return 0;
}

LRESULT ButtonSetStyle(HWND h, WPARAM wParam, LPARAM lParam) {
    LONG style = GetWindowLong(h, GWL_STYLE);
    // Only the type bits are replaced; WS_GROUP, WS_TABSTOP and the rest of the style stay as they
    // were.
    LONG ns = (style & ~0x0F) | (LONG(wParam) & 0x0F);
    if (ns != style) {
        SetWindowLong(h, GWL_STYLE, ns);
        if (LOWORD(lParam)) Redraw(h);
    }
    return 0;
}

LRESULT ButtonClick(HWND h, Button* b) {
    if (TypeOf(h) != BS_GROUPBOX && IsWindowEnabled(h)) Click(h, b);
    return 0;
}

LRESULT ButtonPress(HWND h, Button* b) {
    if (TypeOf(h) == BS_GROUPBOX) return 0;
    if (GetFocus() != h) SetFocus(h);
    // SetFocus sends messages that may destroy this window, so the record is fetched again before
    // use and the press dropped when it is gone.
    b = Table().get(h);
    if (!b) return 0;
    SetCapture(h);
    b->tracking = true;
    b->pushed = true;
    Redraw(h);
    return 0;
}

// While the mouse is held, the button looks pressed only with the pointer on it.
LRESULT ButtonDrag(HWND h, Button* b, LPARAM lParam) {
    if (b->tracking) ShowPushed(h, b, InClient(h, MakePointFromLong(DWORD(lParam))));
    return 0;
}

LRESULT ButtonRelease(HWND h, Button* b, LPARAM lParam) {
    // The capture goes first, so a parent that opens a dialog on the click finds the mouse free. A
    // release with no press before it ends here.
    if (!EndTracking(b->tracking)) return 0;
    bool in = InClient(h, MakePointFromLong(DWORD(lParam)));
    b->pushed = false;
    Redraw(h);
    if (in) Click(h, b);
    return 0;
}

// The space bar presses the button; letting it go clicks.
LRESULT ButtonKeyDown(HWND h, Button* b, WPARAM vk, LPARAM lParam) {
    // Ignored while the mouse holds the button, so one press cannot click twice. Key repeat comes
    // through here again, but ShowPushed redraws only on a change.
    if (vk == VK_SPACE && TypeOf(h) != BS_GROUPBOX && !b->tracking) {
        b->spaceDown = true;
        ShowPushed(h, b, true);
        return 0;
    }
    return DefWindowProc(h, WM_KEYDOWN, vk, lParam);
}

LRESULT ButtonKeyUp(HWND h, Button* b, WPARAM vk, LPARAM lParam) {
    // Without `spaceDown`, a space pressed in another control and let go here would click this
    // button.
    if (vk == VK_SPACE && b->spaceDown) {
        b->spaceDown = false;
        b->pushed = false;
        Redraw(h);
        Click(h, b);
        return 0;
    }
    return DefWindowProc(h, WM_KEYUP, vk, lParam);
}

LRESULT ButtonChar(HWND h, WPARAM ch, LPARAM lParam) {
    // The space was already dealt with as a key press, so its character goes no further.
    if (ch == ' ') return 0;
    return DefWindowProc(h, WM_CHAR, ch, lParam);
}

LRESULT ButtonSetFocus(HWND h, Button* b) {
    b->focus = true;
    Redraw(h);
    ControlFocusChanged(h, true);
    return 0;
}

LRESULT ButtonKillFocus(HWND h, Button* b) {
    b->focus = false;
    // Losing the focus in mid-press gives the press up without a click.
    EndTracking(b->tracking);
    b->spaceDown = false;
    b->pushed = false;
    Redraw(h);
    ControlFocusChanged(h, false);
    return 0;
}

LRESULT ButtonCancelMode(HWND h, Button* b) {
    if (EndTracking(b->tracking)) {
        b->pushed = false;
        Redraw(h);
    }
    return 0;
}

} // namespace

LRESULT CALLBACK ButtonProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    Button* b = Table().forMessage(h, msg);
    if (!b) return DefWindowProc(h, msg, wParam, lParam);
    switch (msg) {
    case WM_GETDLGCODE: return DlgCode(h);
    // Answering 1 skips the separate erase, which would flicker; check boxes and radio buttons
    // fill their background while painting.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(h, b); return 0;
    case WM_SETFONT: return ControlSetFont(h, b->font, wParam, lParam);
    case WM_GETFONT: return LRESULT(b->font);
    case WM_SETTEXT: return ButtonSetText(h, wParam, lParam);
    case WM_ENABLE: Redraw(h); return 0;
    case BM_GETCHECK: return IsCheckType(TypeOf(h)) || IsRadioType(TypeOf(h)) ? b->check : 0;
    case BM_SETCHECK: return ButtonSetCheck(h, b, wParam);
    // A checked, pressed button with the focus answers 1 + 4 + 8 = 13.
    case BM_GETSTATE: return b->check | (b->pushed ? 4 : 0) | (b->focus ? 8 : 0);
    // Changes the look only; no click follows.
    case BM_SETSTATE: ShowPushed(h, b, wParam != 0); return 0;
    case BM_SETSTYLE: return ButtonSetStyle(h, wParam, lParam);
    case VST_BM_CLICK: return ButtonClick(h, b);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: return ButtonPress(h, b);
    case WM_MOUSEMOVE: return ButtonDrag(h, b, lParam);
    case WM_LBUTTONUP: return ButtonRelease(h, b, lParam);
    case WM_KEYDOWN: return ButtonKeyDown(h, b, wParam, lParam);
    case WM_KEYUP: return ButtonKeyUp(h, b, wParam, lParam);
    case WM_CHAR: return ButtonChar(h, wParam, lParam);
    case WM_SETFOCUS: return ButtonSetFocus(h, b);
    case WM_KILLFOCUS: return ButtonKillFocus(h, b);
    case WM_CANCELMODE: return ButtonCancelMode(h, b);
    // A group box lets the mouse through to the controls it surrounds.
    case WM_NCHITTEST:
        return TypeOf(h) == BS_GROUPBOX ? HTTRANSPARENT : DefWindowProc(h, msg, wParam, lParam);
    default: return DefWindowProc(h, msg, wParam, lParam);
    }
}

} // namespace vst::user
