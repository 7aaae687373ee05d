// The combo box: a drop-down list (CBS_DROPDOWNLIST: a field showing the
// selection) or a drop-down with an edit field (CBS_DROPDOWN, CBS_SIMPLE), its
// list in a popup window below it, the CB_ messages (passed on to the list),
// keyboard (arrows, F4, Alt+Down) and mouse, and CBN_ notifications.
#include "user/dialogs/dialog_internal.h"
#include "user/dialogs/controls_internal.h"
#include "user/core/draw31.h"
#include <algorithm>
#include <cstring>

namespace vst::user {
namespace {

// Joins a field, a popup list box and, for all kinds but CBS_DROPDOWNLIST, a child edit field into
// one control. The items and the selection live in the list: most CB_ messages go there as their
// LB_ twins, and UpdateField brings the selection back into the edit field, the window text and
// the screen. Only Drop and CloseUp change `dropped`, together with the list's visibility and its
// hold on the mouse. ComboCreate has to run first, since the other routines work on the windows it
// makes.
struct Combo {
    HWND list = 0;
    HWND edit = 0;
    bool dropped = false;
    bool focus = false;
    HFONT font = 0;
    int dropH = 0; // the height the template gave: field and list together
    int fieldH = 0;
};

ControlTable<Combo>& Table() {
    static ControlTable<Combo> t;
    return t;
}

constexpr int kEditId = 1001;

int Kind(HWND h) {
    return int(GetWindowLong(h, GWL_STYLE) & 0x03);
}
// Layout, painting and the mouse test all take the width from here, so the drawn button and the
// part that reacts agree. The fallback serves a system metric of 0.
int ButtonWidth() {
    int w = GetSystemMetrics(SM_CXVSCROLL);
    return w > 0 ? w : 17;
}
// Without WS_BORDER the frame is drawn inside the client area, so Paint draws it and LayoutEdit
// leaves a pixel for it.
bool OwnFrame(HWND h) {
    return !(GetWindowLong(h, GWL_STYLE) & WS_BORDER);
}

std::string SelectedText(Combo* c) {
    int sel = int(SendMessage(c->list, LB_GETCURSEL, 0, 0));
    if (sel < 0) return {};
    int n = int(SendMessage(c->list, LB_GETTEXTLEN, WPARAM(sel), 0));
    if (n < 0) return {};
    // LB_GETTEXT also writes a closing 0, hence one byte more than the length: "Red" takes 4 bytes
    // and is then cut back to 3. No selection, or an error from the list, gives an empty string.
    std::string s(size_t(n) + 1, '\0');
    SendMessage(c->list, LB_GETTEXT, WPARAM(sel), reinterpret_cast<LPARAM>(s.data()));
    s.resize(size_t(n));
    return s;
}

void SyncTitle(HWND h, const std::string& s) {
    // Goes straight to the default procedure. SetWindowText would arrive at ComboSetText, which
    // calls UpdateField and so this routine again, without end.
    DefWindowProc(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(s.c_str()));
}

void UpdateField(HWND h, Combo* c) {
    std::string s = SelectedText(c);
    if (c->edit) {
        SetWindowText(c->edit, s.c_str());
        // The 16-bit form of the message, with start and end packed in lParam; 0 to 0x7FFF selects
        // the whole text.
        SendMessage(c->edit, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF));
    }
    // Read back from the edit field, so the window text matches what that field really holds.
    SyncTitle(h, c->edit ? WindowText(c->edit) : s);
    InvalidateRect(h, nullptr, TRUE);
}

void LayoutEdit(HWND h, Combo* c) {
    if (!c->edit) return;
    RECT rc;
    GetClientRect(h, &rc);
    int inset = OwnFrame(h) ? 1 : 0;
    // With a client width of 100, a 17 pixel button and an own frame, the field starts at 2 and is
    // 80 wide. It ends at 82, one pixel short of the button at 83.
    MoveWindow(c->edit, inset + 1, inset, rc.right - ButtonWidth() - 2 * inset - 1,
               rc.bottom - 2 * inset, TRUE);
}

void CloseUp(HWND h, Combo* c) {
    if (!c->dropped) return;
    // Cleared before the calls below, which can send messages, so a nested CloseUp returns at
    // once.
    c->dropped = false;
    // Only the list's own capture is let go; another window may hold the mouse by now.
    if (GetCapture() == c->list) ReleaseCapture();
    ShowWindow(c->list, SW_HIDE);
    InvalidateRect(h, nullptr, TRUE);
}

void Drop(HWND h, Combo* c) {
    if (c->dropped || !c->list) return;
    // Sent before the items are counted, so a parent can fill the list in answer to it. It may
    // also destroy the combo box, hence the new lookup after it.
    NotifyParent(h, CBN_DROPDOWN);
    if (!(c = Table().get(h))) return;
    RECT rc;
    GetWindowRect(h, &rc);
    int itemH = std::max<int>(1, FontMetrics(c->font).tmHeight);
    int count = int(SendMessage(c->list, LB_GETCOUNT, 0, 0));
    // What the template left below the field, but at least one line. With dropH 100, fieldH 22 and
    // 16 pixel items this is 78; three items then cut it to 50, and an empty list to 18.
    int listH = std::max(c->dropH - c->fieldH, itemH + 2);
    // No taller than the items need.
    listH = std::min(listH, std::max(1, count) * itemH + 2);
    int y = rc.bottom;
    int cyScreen = GetSystemMetrics(SM_CYSCREEN);
    // A list that would pass the bottom of the screen opens above the field. On a 480 line screen,
    // with a field from 440 to 462 and a list of 50, 512 is too low and y becomes 390.
    if (cyScreen > 0 && y + listH > cyScreen) y = std::max(0, int(rc.top) - listH);
    SetWindowPos(c->list, HWND_TOP, rc.left, y, rc.right - rc.left, listH,
                 SWP_SHOWWINDOW | SWP_NOACTIVATE);
    int sel = int(SendMessage(c->list, LB_GETCURSEL, 0, 0));
    // Selecting the same item again makes the list scroll it into view at its new size.
    if (sel >= 0) SendMessage(c->list, LB_SETCURSEL, WPARAM(sel), 0);
    c->dropped = true;
    // With the capture, clicks outside the list reach it too, so it can tell when to close.
    SetCapture(c->list);
    InvalidateRect(h, nullptr, TRUE);
}

// Opens the list when it is up, closes it when it is down.
void ToggleDrop(HWND h, Combo* c) {
    if (c->dropped)
        CloseUp(h, c);
    else
        Drop(h, c);
}

// What the field shows: the edit field's text, or the list's selection.
std::string FieldText(Combo* c) {
    return c->edit ? WindowText(c->edit) : SelectedText(c);
}

void Paint(HWND h, Combo* c) {
    ControlPaint paint(h);
    if (!paint) return;
    HDC hdc = paint.hdc();
    RECT rc = paint.client();
    HBRUSH bk = ControlColors(h, hdc, CTLCOLOR_EDIT);
    // The colour the parent set in the DC is read before other drawing can change it; a disabled
    // box uses grey instead.
    COLORREF fg = IsWindowEnabled(h) ? GetTextColor(hdc) : GetSysColor(COLOR_GRAYTEXT);
    FillRect(hdc, &rc, bk);
    if (OwnFrame(h)) FrameSolid(hdc, rc, GetSysColor(COLOR_WINDOWFRAME));
    int bw = ButtonWidth();
    RECT btn = rc;
    btn.left = rc.right - bw;
    DrawPushFace(hdc, btn, c->dropped, false);
    RECT arrow = btn;
    // Lifts the arrow to make room for the short bar under it, which is a third of the button
    // wide: 5 pixels of 17.
    arrow.bottom -= 3;
    DrawArrow(hdc, arrow, Arrow::Down, GetSysColor(COLOR_BTNTEXT));
    int cxBar = std::max(3, bw / 3);
    FillSolid(hdc, (btn.left + btn.right - cxBar) / 2, btn.bottom - 6, cxBar, 1,
              GetSysColor(COLOR_BTNTEXT));
    // With an edit field, the child window draws the text itself.
    if (!c->edit) {
        RECT field = rc;
        field.right = btn.left;
        InflateRect(&field, -2, -2);
        std::string s = SelectedText(c);
        FontScope fs(hdc, c->font);
        SetBkMode(hdc, TRANSPARENT);
        // No highlight while the list is down, since the list then shows the selection itself.
        HighlightItem(hdc, field, c->focus && !c->dropped, fg);
        RECT tr = field;
        tr.left += 1;
        // DT_NOPREFIX shows an & in an item as it is, where DrawText would otherwise underline the
        // next letter.
        DrawText(hdc, s.c_str(), int(s.size()), &tr,
                 DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        if (c->focus) DrawFocusDots(hdc, field);
    }
}

LRESULT Keys(HWND h, Combo* c, UINT msg, WPARAM vk, LPARAM lParam) {
    if (msg == WM_SYSKEYDOWN) {
        if (vk == VK_DOWN || vk == VK_UP) {
            ToggleDrop(h, c);
            return 0;
        }
        return DefWindowProc(h, msg, vk, lParam);
    }
    switch (vk) {
    case VK_F4: ToggleDrop(h, c); return 0;
    case VK_RETURN:
    // Both keys only close the list; the selection stays where the arrows left it.
    case VK_ESCAPE: CloseUp(h, c); return 0;
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_HOME:
    case VK_END:
        // In a combo box with an edit field these two keys must not move the list's selection.
        if (c->edit && (vk == VK_HOME || vk == VK_END)) return 0;
        // The list moves its own selection, dropped or not. Its LBN_SELCHANGE comes back through
        // ComboCommand, which updates the field and tells the parent.
        SendMessage(c->list, WM_KEYDOWN, vk, lParam);
        return 0;
    default: return 0;
    }
}

// ---- One routine per message -------------------------------------------------------

LRESULT ComboCreate(HWND h, Combo* c, const CREATESTRUCT* cs) {
    DWORD style = DWORD(GetWindowLong(h, GWL_STYLE));
    // The scroll bar belongs to the list, not the field.
    SetWindowLong(h, GWL_STYLE, LONG(style & ~(WS_VSCROLL | WS_HSCROLL)));
    // The height given at creation covers field and list. It is kept here because the window
    // shrinks to the field below.
    c->dropH = cs->cy;
    // No font has been set yet, so the default one is measured; ComboSetFont works the height out
    // again.
    c->fieldH = FontMetrics(0).tmHeight + 6;
    HINSTANCE inst = HINSTANCE(GetWindowWord(h, GWW_HINSTANCE));
    DWORD ls = WS_POPUP | WS_BORDER | LBS_NOTIFY | WS_VSCROLL;
    if (style & CBS_SORT) ls |= LBS_SORT;
    // A popup is owned by a top-level window, not by a control, so the combo box's own top-level
    // window is looked up.
    HWND owner = TopLevelOf(GetParent(h));
    c->list = CreateWindowEx(0, "listbox", "", ls, 0, 0, cs->cx, std::max(c->dropH - c->fieldH, 16),
                             owner, 0, inst, nullptr);
    // -1 from WM_CREATE makes the creation of the combo box fail.
    if (!c->list) return -1;
    SendMessage(c->list, VST_LB_SETCOMBO, WPARAM(h), 0);
    if (Kind(h) != CBS_DROPDOWNLIST) {
        c->edit = CreateWindow("edit", cs->lpszName ? cs->lpszName : "",
                               WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, 1, 1, h,
                               HMENU(kEditId), inst, nullptr);
        if (c->edit) SendMessage(c->edit, VST_EM_SETCOMBO, WPARAM(h), 0);
    }
    // SWP_FRAMECHANGED makes the removal of the scroll bar styles take effect. The resize sends
    // messages, so the record is looked up again before the edit field is placed.
    SetWindowPos(h, 0, 0, 0, cs->cx, c->fieldH,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    if ((c = Table().get(h))) LayoutEdit(h, c);
    return 0;
}

LRESULT ComboDestroy(Combo* c) {
    // The list is no child of the combo box and would outlive it. It may already be gone with its
    // owner, hence IsWindow. The handle is cleared before DestroyWindow, so messages sent
    // meanwhile find no list.
    if (c->list && IsWindow(c->list)) {
        if (GetCapture() == c->list) ReleaseCapture();
        HWND list = c->list;
        c->list = 0;
        DestroyWindow(list);
    }
    return 0;
}

LRESULT ComboSetFont(HWND h, Combo* c, WPARAM wParam, LPARAM lParam) {
    c->font = HFONT(wParam);
    if (c->list) SendMessage(c->list, WM_SETFONT, wParam, 0);
    if (c->edit) SendMessage(c->edit, WM_SETFONT, wParam, 0);
    int fh = FontMetrics(c->font).tmHeight + 6;
    // A new font changes the field's height: a text height of 20 gives 26. The resulting WM_SIZE
    // lays out the edit field.
    if (fh != c->fieldH) {
        c->fieldH = fh;
        RECT rc;
        GetWindowRect(h, &rc);
        SetWindowPos(h, 0, 0, 0, rc.right - rc.left, fh,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (LOWORD(lParam)) InvalidateRect(h, nullptr, TRUE);
    return 0;
}

LRESULT ComboEnable(HWND h, Combo* c, WPARAM enable) {
    if (c->edit) EnableWindow(c->edit, enable);
    InvalidateRect(h, nullptr, TRUE);
    return 0;
}

LRESULT ComboSetText(HWND h, Combo* c, LPARAM lParam) {
    const char* s = reinterpret_cast<const char*>(lParam);
    // An edit field takes any text and the list's selection stays. Without one the text must be
    // the start of an item, searched from the top: "Re" selects "Red", and no match gives CB_ERR.
    if (c->edit) {
        SetWindowText(c->edit, s ? s : "");
        SyncTitle(h, s ? s : "");
        return TRUE;
    }
    int i = s ? int(SendMessage(c->list, LB_FINDSTRING, WPARAM(-1), lParam)) : -1;
    if (i < 0) return CB_ERR;
    SendMessage(c->list, LB_SETCURSEL, WPARAM(i), 0);
    UpdateField(h, c);
    return TRUE;
}

LRESULT ComboSetFocus(HWND h, Combo* c) {
    if (c->edit) {
        // The edit field reports EN_SETFOCUS, and ComboCommand then sets `focus` and tells the
        // parent. Doing it here as well would notify twice.
        SetFocus(c->edit);
        return 0;
    }
    c->focus = true;
    InvalidateRect(h, nullptr, TRUE);
    ControlFocusChanged(h, true);
    NotifyParent(h, CBN_SETFOCUS);
    return 0;
}

LRESULT ComboKillFocus(HWND h, Combo* c) {
    // A list left open would keep the mouse after the focus has moved on.
    CloseUp(h, c);
    c->focus = false;
    InvalidateRect(h, nullptr, TRUE);
    NotifyParent(h, CBN_KILLFOCUS);
    return 0;
}

LRESULT ComboPress(HWND h, Combo* c, LPARAM lParam) {
    HWND target = c->edit ? c->edit : h;
    if (GetFocus() != target) SetFocus(target);
    // The change of focus runs other windows' code, which may have destroyed this one.
    if (!(c = Table().get(h))) return 0;
    POINT pt = MakePointFromLong(DWORD(lParam));
    RECT rc;
    GetClientRect(h, &rc);
    // Beside an edit field only the button opens the list: x from 83 on for a width of 100 and a
    // 17 pixel button. Without one the whole field does.
    if (!c->edit || pt.x >= rc.right - ButtonWidth()) ToggleDrop(h, c);
    return 0;
}

LRESULT ComboChar(Combo* c, WPARAM wParam, LPARAM lParam) {
    // The list handles typed characters for a field that cannot be edited; an edit field has the
    // focus and gets them itself.
    if (!c->edit) SendMessage(c->list, WM_CHAR, wParam, lParam);
    return 0;
}

// The list's and the edit field's notifications.
LRESULT ComboCommand(HWND h, Combo* c, LPARAM lParam) {
    // The 16-bit layout of WM_COMMAND: the control's handle in the low word of lParam, the
    // notification code in the high word.
    if (HWND(LOWORD(lParam)) == c->list) {
        if (HIWORD(lParam) == LBN_SELCHANGE) {
            UpdateField(h, c);
            NotifyParent(h, CBN_SELCHANGE);
        }
    } else if (c->edit && HWND(LOWORD(lParam)) == c->edit) {
        if (HIWORD(lParam) == EN_CHANGE) {
            // Typing changes the window text but leaves the list's selection alone.
            SyncTitle(h, WindowText(c->edit));
            NotifyParent(h, CBN_EDITCHANGE);
        } else if (HIWORD(lParam) == EN_SETFOCUS) {
            c->focus = true;
            NotifyParent(h, CBN_SETFOCUS);
        } else if (HIWORD(lParam) == EN_KILLFOCUS) {
            // The list is closed and `focus` cleared before the parent hears of it, so the parent
            // sees the final state.
            CloseUp(h, c);
            c->focus = false;
            NotifyParent(h, CBN_KILLFOCUS);
        }
    }
    return 0;
}

// The dropped list is done: closed, and `chosen` when an item was clicked.
LRESULT ComboListDone(HWND h, Combo* c, bool chosen) {
    CloseUp(h, c);
    // Closing sends messages, so the record is looked up again. CBN_SELCHANGE is not sent from
    // here; it follows the list's LBN_SELCHANGE.
    if (chosen && (c = Table().get(h))) UpdateField(h, c);
    return 0;
}

LRESULT ComboDeleteString(HWND h, Combo* c, WPARAM wParam, LPARAM lParam) {
    LRESULT r = SendMessage(c->list, LB_DELETESTRING, wParam, lParam);
    InvalidateRect(h, nullptr, TRUE);
    return r;
}

LRESULT ComboResetContent(HWND h, Combo* c) {
    SendMessage(c->list, LB_RESETCONTENT, 0, 0);
    if (c->edit) SetWindowText(c->edit, "");
    SyncTitle(h, "");
    InvalidateRect(h, nullptr, TRUE);
    return CB_OKAY;
}

LRESULT ComboSetCurSel(HWND h, Combo* c, WPARAM wParam) {
    LRESULT r = SendMessage(c->list, LB_SETCURSEL, wParam, 0);
    // Done whatever the answer: an index of -1 clears the selection and returns an error, yet the
    // field must still go blank.
    UpdateField(h, c);
    return r;
}

LRESULT ComboSelectString(HWND h, Combo* c, WPARAM wParam, LPARAM lParam) {
    LRESULT r = SendMessage(c->list, LB_SELECTSTRING, wParam, lParam);
    // When nothing matches, the field keeps what it shows.
    if (r >= 0) UpdateField(h, c);
    return r;
}

LRESULT ComboShowDropDown(HWND h, Combo* c, bool show) {
    if (show)
        Drop(h, c);
    else
        CloseUp(h, c);
    return TRUE;
}

// The edit field's messages, CB_ERR without one.
LRESULT ToEdit(Combo* c, UINT msg, WPARAM wParam, LPARAM lParam) {
    return c->edit ? SendMessage(c->edit, msg, wParam, lParam) : CB_ERR;
}

} // namespace

LRESULT CALLBACK ComboProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    Combo* c = Table().forMessage(h, msg);
    if (!c) return DefWindowProc(h, msg, wParam, lParam);
    switch (msg) {
    case WM_CREATE: return ComboCreate(h, c, reinterpret_cast<CREATESTRUCT*>(lParam));
    case WM_DESTROY: return ComboDestroy(c);
    case WM_SIZE: LayoutEdit(h, c); return 0;
    case WM_GETDLGCODE:
        // While the list is down DLGC_WANTMESSAGE claims the keys, so that Enter and Escape reach
        // Keys and close the list instead of ending the dialog.
        return DLGC_WANTARROWS | DLGC_WANTCHARS | (c->dropped ? DLGC_WANTMESSAGE : 0);
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(h, c); return 0;
    case WM_SETFONT: return ComboSetFont(h, c, wParam, lParam);
    case WM_GETFONT: return LRESULT(c->font);
    case WM_ENABLE: return ComboEnable(h, c, wParam);
    case WM_SETTEXT: return ComboSetText(h, c, lParam);
    // Answered from the edit field or the selection, not from the stored window text; the length
    // below uses the same source, so the two agree.
    case WM_GETTEXT: return CopyTextOut(FieldText(c), wParam, lParam);
    case WM_GETTEXTLENGTH: return LRESULT(FieldText(c).size());
    case WM_SETFOCUS: return ComboSetFocus(h, c);
    case WM_KILLFOCUS: return ComboKillFocus(h, c);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: return ComboPress(h, c, lParam);
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: return Keys(h, c, msg, wParam, lParam);
    case WM_CHAR: return ComboChar(c, wParam, lParam);
    case WM_COMMAND: return ComboCommand(h, c, lParam);
    case VST_CB_LISTDONE: return ComboListDone(h, c, wParam != 0);
    // The list's messages.
    case CB_ADDSTRING: return SendMessage(c->list, LB_ADDSTRING, wParam, lParam);
    case CB_INSERTSTRING: return SendMessage(c->list, LB_INSERTSTRING, wParam, lParam);
    case CB_DELETESTRING: return ComboDeleteString(h, c, wParam, lParam);
    case CB_RESETCONTENT: return ComboResetContent(h, c);
    case CB_GETCOUNT: return SendMessage(c->list, LB_GETCOUNT, 0, 0);
    case CB_GETCURSEL: return SendMessage(c->list, LB_GETCURSEL, 0, 0);
    case CB_SETCURSEL: return ComboSetCurSel(h, c, wParam);
    case CB_GETLBTEXT: return SendMessage(c->list, LB_GETTEXT, wParam, lParam);
    case CB_GETLBTEXTLEN: return SendMessage(c->list, LB_GETTEXTLEN, wParam, lParam);
    case CB_FINDSTRING: return SendMessage(c->list, LB_FINDSTRING, wParam, lParam);
    case CB_SELECTSTRING: return ComboSelectString(h, c, wParam, lParam);
    case CB_GETITEMDATA: return SendMessage(c->list, LB_GETITEMDATA, wParam, lParam);
    case CB_SETITEMDATA: return SendMessage(c->list, LB_SETITEMDATA, wParam, lParam);
    case CB_DIR:
        return ListDirectory(c->list, wParam, reinterpret_cast<const char*>(lParam), false);
    case CB_SHOWDROPDOWN: return ComboShowDropDown(h, c, wParam != 0);
    // The edit field's messages.
    case CB_LIMITTEXT: return ToEdit(c, EM_LIMITTEXT, wParam, 0);
    case CB_GETEDITSEL: return ToEdit(c, EM_GETSEL, 0, 0);
    // The range comes packed in lParam, the form that EM_SETSEL takes here, so it is passed on
    // unchanged.
    case CB_SETEDITSEL: return ToEdit(c, EM_SETSEL, 0, lParam);
    default: return DefWindowProc(h, msg, wParam, lParam);
    }
}

} // namespace vst::user
