// What the controls share: colour negotiation with the parent (WM_CTLCOLOR),
// notifications, WM_GETTEXT's copy, painting, fonts and the mouse they hold.
// The drawing kit of the 3.1 look itself is the core's (core/draw31.cpp).
#include "user/dialogs/dialog_internal.h"
#include "user/dialogs/controls_internal.h"
#include "user/core/draw31.h"
#include <algorithm>
#include <cctype>
#include <cstring>

namespace vst::user {

// These helpers carry what the controls have in common: messages to the parent, the copy behind
// WM_GETTEXT, painting, highlighting and mouse capture. A control paints by creating a
// ControlPaint, which brackets the drawing with BeginPaint and EndPaint, then asks ControlColors
// for a brush. They keep no state of their own; fonts and tracking flags are passed by reference
// from the control's record.
void NotifyParent(HWND ctl, WORD code) {
    HWND parent = GetParent(ctl);
    if (!parent) return;
    SendMessage(parent, WM_COMMAND, WPARAM(GetDlgCtrlID(ctl)), MAKELPARAM(ctl, code));
}

HBRUSH DefaultCtlColor(HDC hdc, int type) {
    (void)type;
    SetBkColor(hdc, GetSysColor(COLOR_WINDOW));
    SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    return WindowBrush();
}

// The parent answers first, and a zero brush or a missing parent falls back to the system window
// colours. Either way the text colour is left in the DC, so callers read it after this call.
HBRUSH ControlColors(HWND ctl, HDC hdc, int type) {
    HWND parent = GetParent(ctl);
    HBRUSH b = 0;
    if (parent) b = HBRUSH(SendMessage(parent, WM_CTLCOLOR, WPARAM(hdc), MAKELPARAM(ctl, type)));
    if (!b) b = DefaultCtlColor(hdc, type);
    return b;
}

LRESULT CopyTextOut(const std::string& s, WPARAM cb, LPARAM buf) {
    char* out = reinterpret_cast<char*>(buf);
    if (!out || !cb) return 0;
    // The count in cb includes the terminator: "Hello" with cb 5 gives "Hell" and returns 4.
    size_t n = std::min(s.size(), size_t(cb) - 1);
    std::memcpy(out, s.data(), n);
    out[n] = 0;
    return LRESULT(n);
}

ControlPaint::ControlPaint(HWND h) : hwnd_(h) {
    hdc_ = BeginPaint(h, &ps_);
    if (hdc_) GetClientRect(h, &client_);
}

ControlPaint::~ControlPaint() {
    if (hdc_) EndPaint(hwnd_, &ps_);
}

LRESULT ControlSetFont(HWND h, HFONT& font, WPARAM wParam, LPARAM lParam) {
    font = HFONT(wParam);
    if (LOWORD(lParam)) InvalidateRect(h, nullptr, TRUE);
    return 0;
}

bool InClient(HWND h, POINT pt) {
    RECT rc;
    GetClientRect(h, &rc);
    return PtInRect(&rc, pt);
}

bool EndTracking(bool& tracking) {
    if (!tracking) return false;
    // The flag is cleared before the capture goes, so nothing is written through the reference
    // after ReleaseCapture.
    tracking = false;
    ReleaseCapture();
    return true;
}

void HighlightItem(HDC hdc, const RECT& rc, bool selected, COLORREF fg) {
    if (selected) {
        FillSolid(hdc, rc, GetSysColor(COLOR_HIGHLIGHT));
        SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
        SetTextColor(hdc, fg);
    }
}

} // namespace vst::user
