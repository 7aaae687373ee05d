// The dialog keyboard interface: IsDialogMessage (Tab and Shift+Tab through the
// tab stops, arrows inside a group, Enter for the default button, Esc for
// Cancel, mnemonics) and the tab and group order.
#include "user/dialogs/dialog_internal.h"
#include "user/dialogs/controls_internal.h"
#include "user/core/draw31.h"
#include <cctype>
#include <vector>

namespace vst::user {
namespace {

// Turns keyboard messages into focus moves and button commands. IsDialogMessage asks the control
// that has the message, through WM_GETDLGCODE, which keys it wants for itself, and acts on the
// others by way of the tab order, the group order, the default and cancel buttons or a mnemonic
// search. Both orders are worked out afresh from the child windows and their styles on each call,
// so nothing here has to be kept up to date. A message it does not use itself is translated and
// dispatched here, so after TRUE the caller must not dispatch it again.
std::vector<HWND> Controls(HWND dlg) {
    std::vector<HWND> v;
    for (HWND h = GetWindow(dlg, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
        v.push_back(h);
    return v;
}

DWORD StyleOf(HWND h) {
    return DWORD(GetWindowLong(h, GWL_STYLE));
}

bool Usable(HWND h) {
    DWORD s = StyleOf(h);
    return (s & WS_VISIBLE) && !(s & WS_DISABLED);
}

int IndexOf(const std::vector<HWND>& v, HWND h) {
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i] == h) return int(i);
    return -1;
}

// Passing the message along lets a control answer for this one key; without it the control
// describes itself in general.
LRESULT CodeOf(HWND h, const MSG* msg = nullptr) {
    return SendMessage(h, WM_GETDLGCODE, msg ? msg->wParam : 0, reinterpret_cast<LPARAM>(msg));
}

void FocusControl(HWND ctl) {
    SetFocus(ctl);
    if (CodeOf(ctl) & DLGC_HASSETSEL) SendMessage(ctl, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF));
}

bool IsAutoRadio(HWND h) {
    return (StyleOf(h) & 0x0F) == BS_AUTORADIOBUTTON;
}

void MoveInGroup(HWND dlg, HWND child, bool previous) {
    // start ends the walk: once the group order comes back to it, nothing else could take the
    // focus and it stays put.
    HWND start = child, cur = child;
    for (;;) {
        HWND next = GetNextDlgGroupItem(dlg, cur, previous);
        if (!next || next == cur || next == start) return;
        cur = next;
        LRESULT code = CodeOf(cur);
        if (code & DLGC_STATIC) continue;
        SetFocus(cur);
        // An auto radio button is clicked as the focus reaches it, so an arrow key moves the check
        // too. Other radio buttons just get the focus.
        if ((code & DLGC_RADIOBUTTON) && IsAutoRadio(cur))
            SendMessage(cur, VST_BM_CLICK, 0, 0);
        else if (code & DLGC_HASSETSEL)
            SendMessage(cur, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF));
        return;
    }
}

// Tabbing into a group of radio buttons lands on the checked one.
HWND CheckedOfGroup(HWND dlg, HWND target) {
    if (!(CodeOf(target) & DLGC_RADIOBUTTON) || SendMessage(target, BM_GETCHECK, 0, 0))
        return target;
    // Goes round the group once, back to target, which is also the answer when no button in it is
    // checked.
    for (HWND c = GetNextDlgGroupItem(dlg, target, FALSE); c && c != target;
         c = GetNextDlgGroupItem(dlg, c, FALSE)) {
        if ((CodeOf(c) & DLGC_RADIOBUTTON) && SendMessage(c, BM_GETCHECK, 0, 0)) return c;
    }
    return target;
}

void PressDefault(HWND dlg, HWND child) {
    if (child) {
        LRESULT code = CodeOf(child);
        // A push button with the focus takes Enter ahead of the default button. If it is disabled
        // the key is used up without a command.
        if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
            if (IsWindowEnabled(child))
                SendMessage(dlg, WM_COMMAND, WPARAM(GetDlgCtrlID(child)),
                            MAKELPARAM(child, BN_CLICKED));
            return;
        }
    }
    LRESULT def = SendMessage(dlg, DM_GETDEFID, 0, 0);
    // The high word tells whether the dialog knows a default id; without one Enter means IDOK.
    int id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
    HWND b = GetDlgItem(dlg, id);
    if (b && !IsWindowEnabled(b)) {
        MessageBeep(0);
        return;
    }
    // b may be 0 here: a dialog without such a button still gets the command, so it can handle
    // Enter itself.
    SendMessage(dlg, WM_COMMAND, WPARAM(id), MAKELPARAM(b, BN_CLICKED));
}

void PressCancel(HWND dlg) {
    HWND b = GetDlgItem(dlg, IDCANCEL);
    // A disabled Cancel button blocks Esc, but a dialog without one still gets IDCANCEL.
    if (b && !IsWindowEnabled(b)) {
        MessageBeep(0);
        return;
    }
    SendMessage(dlg, WM_COMMAND, IDCANCEL, MAKELPARAM(b, BN_CLICKED));
}

bool IsPush(LRESULT code) {
    return (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

// Finds the control whose label carries the mnemonic and acts on it.
bool Mnemonic(HWND dlg, HWND child, unsigned ch) {
    if (ch <= ' ' || ch > 0xFF) return false;
    char want = char(std::toupper(int(ch)));
    std::vector<HWND> v = Controls(dlg);
    int n = int(v.size());
    if (!n) return false;
    int start = IndexOf(v, child);
    for (int i = 1; i <= n; ++i) {
        // The search starts after the focused child and tries that one last, so controls sharing a
        // letter take turns. With 4 controls and the focus on index 1 the order is 2, 3, 0, 1;
        // without a focused child it is 0, 1, 2, 3.
        HWND c = v[size_t(((start < 0 ? -1 : start) + i + n) % n)];
        if (!Usable(c)) continue;
        LRESULT code = CodeOf(c);
        // Other controls are passed over because their text is content, not a label: an "&" typed
        // into an edit field is no mnemonic.
        if (!(code & (DLGC_STATIC | DLGC_BUTTON))) continue;
        if ((code & DLGC_STATIC) && HasClass(c, "static") && (StyleOf(c) & SS_NOPREFIX)) continue;
        if (MnemonicOf(WindowText(c)) != want) continue;
        if (code & DLGC_STATIC) {
            if (StyleOf(c) & WS_TABSTOP) {
                SetFocus(c);
                return true;
            }
            // A label stands for the control after it, so the focus goes to the next usable
            // control that is not static, wrapping at the end.
            int at = IndexOf(v, c);
            for (int j = 1; j < n; ++j) {
                HWND t = v[size_t((at + j) % n)];
                if (!Usable(t) || (CodeOf(t) & DLGC_STATIC)) continue;
                FocusControl(t);
                return true;
            }
            return true;
        }
        // A push button is clicked without moving the focus here; check boxes and radio buttons
        // get it first.
        if (!IsPush(code)) SetFocus(c);
        SendMessage(c, VST_BM_CLICK, 0, 0);
        return true;
    }
    return false;
}

} // namespace
} // namespace vst::user

using namespace vst::user;

HWND GetNextDlgTabItem(HWND dlg, HWND ctl, BOOL previous) {
    std::vector<HWND> v = Controls(dlg);
    int n = int(v.size());
    if (!n) return 0;
    HWND child = ctl ? DialogChildOf(dlg, ctl) : 0;
    int at = child ? IndexOf(v, child) : -1;
    for (int i = 1; i <= n; ++i) {
        int k;
        // Without a starting control the search begins at either end. Otherwise it wraps: from
        // index 0 of 5 backwards, -1 % 5 is -1 in C++, and adding n before the second remainder
        // gives 4.
        if (at < 0)
            k = previous ? n - i : i - 1;
        else
            k = ((previous ? at - i : at + i) % n + n) % n;
        HWND c = v[size_t(k)];
        if ((StyleOf(c) & WS_TABSTOP) && Usable(c)) return c;
    }
    return child;
}

HWND GetNextDlgGroupItem(HWND dlg, HWND ctl, BOOL previous) {
    std::vector<HWND> v = Controls(dlg);
    int n = int(v.size());
    if (!n) return 0;
    HWND child = ctl ? DialogChildOf(dlg, ctl) : 0;
    int at = child ? IndexOf(v, child) : 0;
    if (at < 0) at = 0;
    int first = at;
    // A group runs from a WS_GROUP control up to the next one. With the style on 0 and 3 of 6
    // controls, index 4 gives first 3 and last 6. The upward scan starts past `at`, so its own
    // WS_GROUP does not end the group.
    while (first > 0 && !(StyleOf(v[size_t(first)]) & WS_GROUP))
        --first;
    int last = at + 1;
    while (last < n && !(StyleOf(v[size_t(last)]) & WS_GROUP))
        ++last;
    int size = last - first;
    for (int i = 1; i < size; ++i) {
        // Wraps inside the group: from index 5 of the group 3 to 5, the next offset is (2 + 1) % 3
        // = 0, which is index 3.
        int off = ((at - first + (previous ? -i : i)) % size + size) % size;
        HWND c = v[size_t(first + off)];
        if (Usable(c)) return c;
    }
    return child ? child : v[size_t(at)];
}

BOOL IsDialogMessage(HWND dlg, MSG* msg) {
    if (!dlg || !msg || !IsWindow(dlg)) return FALSE;
    HWND h = msg->hwnd;
    if (h != dlg && !IsChild(dlg, h)) return FALSE;
    HWND child = DialogChildOf(dlg, h);
    switch (msg->message) {
    case WM_KEYDOWN: {
        LRESULT code = CodeOf(h, msg);
        if (code & DLGC_WANTMESSAGE) break;
        switch (msg->wParam) {
        case VK_TAB:
            // This leaves the inner switch only; the key then reaches the dispatch at the end and
            // so the control.
            if (code & DLGC_WANTTAB) break;
            {
                HWND next = GetNextDlgTabItem(dlg, child, GetKeyState(VK_SHIFT) < 0);
                if (next) FocusControl(CheckedOfGroup(dlg, next));
            }
            return TRUE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
            if (code & DLGC_WANTARROWS) break;
            if (child) MoveInGroup(dlg, child, msg->wParam == VK_LEFT || msg->wParam == VK_UP);
            return TRUE;
        case VK_RETURN: PressDefault(dlg, child); return TRUE;
        case VK_ESCAPE: PressCancel(dlg); return TRUE;
        default: break;
        }
        break;
    }
    case WM_CHAR: {
        LRESULT code = CodeOf(h, msg);
        unsigned ch = msg->wParam;
        if (code & DLGC_WANTMESSAGE) break;
        if (ch == '\r' || ch == '\t' || ch == 0x1B) return TRUE; // handled with the key
        if (code & DLGC_WANTCHARS) break;
        if (Mnemonic(dlg, child, ch)) return TRUE;
        break;
    }
    // The control's code is not asked here, so Alt with a letter finds a mnemonic even from a
    // control that wants characters. A letter without a match beeps and is used up.
    case WM_SYSCHAR: {
        unsigned ch = msg->wParam;
        if (ch == ' ') break; // the system menu
        if (Mnemonic(dlg, child, ch)) return TRUE;
        MessageBeep(0);
        return TRUE;
    }
    default: break;
    }
    TranslateMessage(msg);
    DispatchMessage(msg);
    return TRUE;
}
