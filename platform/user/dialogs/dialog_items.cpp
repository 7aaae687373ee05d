// Dialog items: finding controls by id, their texts and numbers, buttons'
// checks, and the dialog-unit conversions (MapDialogRect, GetDialogBaseUnits).
#include "user/dialogs/dialog_internal.h"
#include "user/core/draw31.h"
#include <cctype>
#include <cstdio>

using namespace vst::user;

// Reaches a dialog's controls through their ids. GetDlgItem walks the direct children, and the
// text, number and check functions find their control through it, so an id without a control gives
// 0 or does nothing. Numbers travel as text: SetDlgItemInt formats and hands over to
// SetDlgItemText, while GetDlgItemInt parses what GetDlgItemText read. MapDialogRect needs no
// control, just the base units of the dialog or, for other windows, the system's.
HWND GetDlgItem(HWND dlg, int id) {
    if (!dlg) return 0;
    // Ids compare as 16 bits, so -1 finds a control whose id is 0xFFFF. With duplicate ids the
    // first child in window order wins.
    for (HWND h = GetWindow(dlg, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
        if (uint16_t(GetDlgCtrlID(h)) == uint16_t(id)) return h;
    return 0;
}

void SetDlgItemText(HWND dlg, int id, LPCSTR text) {
    if (HWND h = GetDlgItem(dlg, id)) SetWindowText(h, text ? text : "");
}

int GetDlgItemText(HWND dlg, int id, LPSTR buf, int size) {
    if (!buf || size <= 0) return 0;
    buf[0] = 0;
    HWND h = GetDlgItem(dlg, id);
    if (!h) return 0;
    return int(SendMessage(h, WM_GETTEXT, WPARAM(size), reinterpret_cast<LPARAM>(buf)));
}

void SetDlgItemInt(HWND dlg, int id, UINT value, BOOL isSigned) {
    char buf[16];
    // The signed form narrows to 16 bits first: 65535 is written as "-1", unsigned as "65535".
    if (isSigned)
        std::snprintf(buf, sizeof buf, "%d", int(int16_t(value)));
    else
        std::snprintf(buf, sizeof buf, "%u", unsigned(value));
    SetDlgItemText(dlg, id, buf);
}

UINT GetDlgItemInt(HWND dlg, int id, BOOL* ok, BOOL isSigned) {
    if (ok) *ok = FALSE;
    char buf[64];
    if (!GetDlgItem(dlg, id)) return 0;
    GetDlgItemText(dlg, id, buf, sizeof buf);
    const char* p = buf;
    while (*p == ' ' || *p == '\t')
        ++p;
    bool neg = false;
    if (isSigned && *p == '-') {
        neg = true;
        ++p;
    }
    if (!std::isdigit(static_cast<unsigned char>(*p))) return 0;
    long v = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        v = v * 10 + (*p - '0');
        // Checking after each digit keeps v at 655359 or less, so long input cannot overflow it.
        if (v > 65535) return 0;
        ++p;
    }
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p) return 0;
    if (neg) v = -v;
    // Signed "-32768" passes and "40000" fails; unsigned "40000" passes. Since failure also
    // returns 0, only ok tells it from a real zero.
    if (isSigned ? (v < -32768 || v > 32767) : v > 65535) return 0;
    if (ok) *ok = TRUE;
    return UINT(v);
}

LRESULT SendDlgItemMessage(HWND dlg, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND h = GetDlgItem(dlg, id);
    return h ? SendMessage(h, msg, wParam, lParam) : 0;
}

void CheckDlgButton(HWND dlg, int id, UINT check) {
    SendDlgItemMessage(dlg, id, BM_SETCHECK, check, 0);
}

UINT IsDlgButtonChecked(HWND dlg, int id) {
    HWND h = GetDlgItem(dlg, id);
    if (!h) return 0;
    return UINT(SendMessage(h, BM_GETCHECK, 0, 0));
}

void CheckRadioButton(HWND dlg, int first, int last, int check) {
    for (int id = first; id <= last; ++id)
        SendDlgItemMessage(dlg, id, BM_SETCHECK, id == check ? 1 : 0, 0);
}

void MapDialogRect(HWND dlg, RECT* rc) {
    if (!rc) return;
    int bx = 8, by = 16;
    if (DialogState* st = DialogOf(dlg)) {
        bx = st->baseX;
        by = st->baseY;
    } else {
        DWORD u = GetDialogBaseUnits();
        bx = LOWORD(u);
        by = HIWORD(u);
    }
    rc->left = int16_t(DluToPixelsX(rc->left, bx));
    rc->right = int16_t(DluToPixelsX(rc->right, bx));
    rc->top = int16_t(DluToPixelsY(rc->top, by));
    rc->bottom = int16_t(DluToPixelsY(rc->bottom, by));
}

DWORD GetDialogBaseUnits(void) {
    BaseUnits u = DialogBaseUnitsOf(0);
    return DWORD(MAKELONG(u.x, u.y));
}
