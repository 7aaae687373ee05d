// The list box: single selection, sorted (LBS_SORT, without regard to case) or
// in insertion order, item data, a vertical scroll bar when the items do not fit,
// keyboard and mouse selection, LBN_SELCHANGE and LBN_DBLCLK (LBS_NOTIFY), and
// LB_DIR. A combo box drops one of these as its list (combo mode: the list holds
// the mouse while it is down and reports to the combo box).
#include "user/dialogs/dialog_internal.h"
#include "user/dialogs/controls_internal.h"
#include "user/core/draw31.h"
#include "user/dialogs/wildcard.h"
#include <algorithm>
#include <cctype>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

namespace vst::user {
namespace {

// Each list window keeps its items, selection and first shown row in one ListBox record, which
// ListBoxProc fetches for every message. Changes to the items end in UpdateScroll, which fits the
// scroll bar and first row to them; changes of selection go through Select, which scrolls,
// repaints and notifies. With a combo box set, notifications go to it and the mouse follows the
// Dropped routines; otherwise the list takes the capture and reports to its parent. Notifications
// may destroy the window, so the record is looked up again after them. ListDirectory fills a list
// or a combo box purely by messages.
struct Item {
    std::string text;
    DWORD data = 0;
};

struct ListBox {
    std::vector<Item> items;
    // An index into items, or -1 for none. Insertions and deletions shift it, so that it stays
    // with the same item.
    int sel = -1;
    // The first row drawn, kept from 0 to the item count less the visible rows.
    int top = 0;
    HFONT font = 0;
    int itemH = 16;
    bool focus = false;
    // A press is being followed. On its own the list also holds the capture then; for a combo box
    // only this flag is set here.
    bool tracking = false;
    // Guards UpdateScroll: showing or hiding the bar changes the client area, and the resulting
    // WM_SIZE calls it again.
    bool inScroll = false;
    bool vscroll = false; // created with WS_VSCROLL: the bar comes and goes with the items
    HWND combo = 0;
};

ControlTable<ListBox>& Table() {
    static ControlTable<ListBox> t;
    return t;
}

DWORD StyleOf(HWND h) {
    return DWORD(GetWindowLong(h, GWL_STYLE));
}
int Count(const ListBox* lb) {
    return int(lb->items.size());
}

// Counts whole rows only, and at least one: a height of 100 with rows of 16 gives 6.
int Visible(HWND h, const ListBox* lb) {
    RECT rc;
    GetClientRect(h, &rc);
    return std::max(1, (rc.bottom - rc.top) / std::max(1, lb->itemH));
}

int CompareNoCase(const std::string& a, const std::string& b) {
    return lstrcmpi(a.c_str(), b.c_str());
}

// An empty prefix matches every item.
bool StartsWithNoCase(const std::string& s, const char* prefix) {
    size_t n = std::strlen(prefix);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

void UpdateScroll(HWND h, ListBox* lb) {
    if (lb->inScroll) return;
    lb->inScroll = true;
    // The last useful first row: 20 items with 6 visible give 14, and a list that fits gives 0.
    int maxTop = std::max(0, Count(lb) - Visible(h, lb));
    if (lb->top > maxTop) lb->top = maxTop;
    if (lb->vscroll) {
        // LBS_DISABLENOSCROLL keeps the bar in place even when everything fits.
        bool need = maxTop > 0 || (StyleOf(h) & LBS_DISABLENOSCROLL);
        ShowScrollBar(h, SB_VERT, need);
        // ShowScrollBar may have sent messages and resized the client area, so both the record and
        // the row count are taken afresh before the range is set.
        if ((lb = Table().get(h)) && need) {
            maxTop = std::max(0, Count(lb) - Visible(h, lb));
            if (lb->top > maxTop) lb->top = maxTop;
            SetScrollRange(h, SB_VERT, 0, maxTop, FALSE);
            SetScrollPos(h, SB_VERT, lb->top, TRUE);
        }
    }
    // The guard is lifted through a new lookup, as the window may be gone.
    if ((lb = Table().get(h))) lb->inScroll = false;
}

void Redraw(HWND h) {
    InvalidateRect(h, nullptr, TRUE);
}

// Clamps the row, so callers need not check the ends. An unchanged top returns early and saves a
// repaint.
void SetTop(HWND h, ListBox* lb, int top) {
    int maxTop = std::max(0, Count(lb) - Visible(h, lb));
    top = std::clamp(top, 0, maxTop);
    if (top == lb->top) return;
    lb->top = top;
    if (lb->vscroll) SetScrollPos(h, SB_VERT, top, TRUE);
    Redraw(h);
}

// Scrolls as little as needed. With 6 rows visible from 0, item 8 moves the top to 8 - 6 + 1 = 3
// and becomes the last whole row.
void EnsureVisible(HWND h, ListBox* lb, int i) {
    if (i < 0) return;
    int vis = Visible(h, lb);
    if (i < lb->top)
        SetTop(h, lb, i);
    else if (i >= lb->top + vis)
        SetTop(h, lb, i - vis + 1);
}

// The combo box hears every code, whereas a parent does so only with LBS_NOTIFY. Either may run
// code that ends the window, so callers look up the record again before using it.
void Notify(HWND h, ListBox* lb, WORD code) {
    if (lb->combo) {
        SendMessage(lb->combo, WM_COMMAND, 0, MAKELPARAM(h, code));
        return;
    }
    if (StyleOf(h) & LBS_NOTIFY) NotifyParent(h, code);
}

// Index -1 clears the selection and other indexes outside the list are ignored. Messages that set
// the selection from a program pass notify as false, while keys and the mouse pass true.
void Select(HWND h, ListBox* lb, int i, bool notify) {
    if (i < -1 || i >= Count(lb)) return;
    bool changed = i != lb->sel;
    // Stored before the notification, so that a handler asking for LB_GETCURSEL gets the new item.
    lb->sel = i;
    EnsureVisible(h, lb, i);
    // Selecting the current item again sends nothing, though it is still scrolled into view.
    if (changed) {
        Redraw(h);
        if (notify) Notify(h, lb, LBN_SELCHANGE);
    }
}

// Turns a client y into an item: with top 3 and rows of 16, y 40 gives 3 + 2 = 5. Without clamp, a
// point outside the window or below the last item gives -1; with it, the nearest item is taken.
int ItemAt(HWND h, const ListBox* lb, int y, bool clamp) {
    RECT rc;
    GetClientRect(h, &rc);
    if (!clamp && (y < rc.top || y >= rc.bottom)) return -1;
    int i = lb->top + (y >= 0 ? y / std::max(1, lb->itemH) : -1);
    if (clamp) i = std::clamp(i, 0, Count(lb) - 1);
    return i >= 0 && i < Count(lb) ? i : -1;
}

// Returns the index where the item landed. When sorted, the given position is ignored; otherwise
// -1 appends, and a position beyond the end is an error.
int Insert(HWND h, ListBox* lb, int at, const char* text, bool sorted) {
    Item it;
    it.text = text ? text : "";
    int n = Count(lb);
    if (sorted) {
        at = n;
        // Stops at the first greater item, so equal texts stay in the order they were added.
        // "banana" goes between "apple" and "Pear", at 1.
        for (int i = 0; i < n; ++i)
            if (CompareNoCase(it.text, lb->items[size_t(i)].text) < 0) {
                at = i;
                break;
            }
    } else if (at < 0 || at > n) {
        if (at > n) return LB_ERR;
        at = n;
    }
    lb->items.insert(lb->items.begin() + at, std::move(it));
    // An item put at or before the selected one pushes it down: selection 2 with an insertion at 2
    // becomes 3.
    if (lb->sel >= at) lb->sel++;
    UpdateScroll(h, lb);
    Redraw(h);
    return at;
}

// Without LBS_NOINTEGRALHEIGHT the box shows whole items only: its height
// shrinks to a multiple of the item height.
void FitToItems(HWND h, ListBox* lb) {
    if (lb->combo || (StyleOf(h) & LBS_NOINTEGRALHEIGHT)) return;
    RECT rc, wr;
    GetClientRect(h, &rc);
    // A client height of 100 with rows of 16 leaves 4 pixels over, which are taken off the
    // window's outer height so that the borders keep their size.
    int extra = (rc.bottom - rc.top) % std::max(1, lb->itemH);
    // A box no taller than one row is left alone; shrinking it could leave no height at all.
    if (!extra || rc.bottom - rc.top <= lb->itemH) return;
    GetWindowRect(h, &wr);
    SetWindowPos(h, 0, 0, 0, wr.right - wr.left, wr.bottom - wr.top - extra,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Paint(HWND h, ListBox* lb) {
    ControlPaint paint(h);
    if (!paint) return;
    HDC hdc = paint.hdc();
    RECT rc = paint.client();
    // A dropped list uses the system colours without asking its parent.
    HBRUSH bk = lb->combo ? DefaultCtlColor(hdc, CTLCOLOR_LISTBOX)
                          : ControlColors(h, hdc, CTLCOLOR_LISTBOX);
    FillRect(hdc, &rc, bk);
    COLORREF fg = IsWindowEnabled(h) ? GetTextColor(hdc) : GetSysColor(COLOR_GRAYTEXT);
    {
        FontScope fs(hdc, lb->font);
        SetBkMode(hdc, TRANSPARENT);
        // One row more than fits whole, for the partly visible one at the bottom.
        int vis = Visible(h, lb) + 1;
        for (int i = lb->top; i < Count(lb) && i < lb->top + vis; ++i) {
            RECT ir;
            SetRect(&ir, rc.left, rc.top + (i - lb->top) * lb->itemH, rc.right,
                    rc.top + (i - lb->top + 1) * lb->itemH);
            const std::string& s = lb->items[size_t(i)].text;
            bool selected = i == lb->sel;
            // Also sets the text colour for this row, so it has to come before DrawText.
            HighlightItem(hdc, ir, selected, fg);
            RECT tr = ir;
            tr.left += 2;
            DrawText(hdc, s.c_str(), int(s.size()), &tr,
                     DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER | DT_EXPANDTABS);
            // The focus sits on the selection, or on the first item while there is none.
            bool caret = lb->sel >= 0 ? selected : i == lb->top;
            if (caret && lb->focus) DrawFocusDots(hdc, ir);
        }
    }
}

void KeyDown(HWND h, ListBox* lb, WPARAM vk) {
    int n = Count(lb);
    if (!n) return;
    int vis = Visible(h, lb);
    int s = lb->sel;
    switch (vk) {
    // With nothing selected, this key and the three below start at the first item. Steps past
    // either end are clamped at the Select call.
    case VK_UP: s = s < 0 ? 0 : s - 1; break;
    case VK_DOWN: s = s < 0 ? 0 : s + 1; break;
    case VK_PRIOR: s = s < 0 ? 0 : s - (vis - 1); break;
    // A page is one row short of the visible count, to keep some context: with 6 rows, item 10
    // leads to 15.
    case VK_NEXT: s = s < 0 ? 0 : s + (vis - 1); break;
    case VK_HOME: s = 0; break;
    case VK_END: s = n - 1; break;
    default: return;
    }
    Select(h, lb, std::clamp(s, 0, n - 1), true);
}

void CharSelect(HWND h, ListBox* lb, unsigned ch) {
    int n = Count(lb);
    if (!n || ch < ' ') return;
    char p[2] = {char(ch), 0};
    for (int k = 1; k <= n; ++k) {
        // Starts after the selection, wraps round and tries the selected item last, so repeated
        // keys walk through the matches. With 5 items and 3 selected the order is 4, 0, 1, 2, 3;
        // with none selected it starts at 0.
        int i = (lb->sel + k + n) % n;
        if (StartsWithNoCase(lb->items[size_t(i)].text, p)) {
            Select(h, lb, i, true);
            return;
        }
    }
}

void VScroll(HWND h, ListBox* lb, WPARAM code, LPARAM lParam) {
    int vis = Visible(h, lb);
    switch (code) {
    case SB_LINEUP: SetTop(h, lb, lb->top - 1); break;
    case SB_LINEDOWN: SetTop(h, lb, lb->top + 1); break;
    // At least one row, so paging still moves a list that shows a single item.
    case SB_PAGEUP: SetTop(h, lb, lb->top - std::max(1, vis - 1)); break;
    case SB_PAGEDOWN: SetTop(h, lb, lb->top + std::max(1, vis - 1)); break;
    case SB_THUMBPOSITION:
    // The thumb's position travels in the low word of lParam.
    case SB_THUMBTRACK: SetTop(h, lb, int16_t(LOWORD(lParam))); break;
    case SB_TOP: SetTop(h, lb, 0); break;
    // The count is past the last valid top; SetTop brings it back.
    case SB_BOTTOM: SetTop(h, lb, Count(lb)); break;
    default: break;
    }
}

// ---- The mouse on a combo box's dropped list --------------------------------------
// The list holds the mouse while it is down: a press outside it closes it, a
// release on it chooses.

LRESULT DroppedPress(HWND h, ListBox* lb, POINT pt) {
    if (!InClient(h, pt)) {
        // Zero reports a close without a choice, where DroppedRelease sends 1. The record is not
        // used after this message.
        SendMessage(lb->combo, VST_CB_LISTDONE, 0, 0);
        return 0;
    }
    lb->tracking = true;
    Select(h, lb, ItemAt(h, lb, pt.y, true), true);
    return 0;
}

LRESULT DroppedDrag(HWND h, ListBox* lb, POINT pt) {
    // Outside the list the last selection stays, so the pointer may leave and come back.
    if (lb->tracking && InClient(h, pt)) Select(h, lb, ItemAt(h, lb, pt.y, true), true);
    return 0;
}

LRESULT DroppedRelease(HWND h, ListBox* lb, POINT pt) {
    // A release counts only if its press was on the list. One outside after such a press ends the
    // tracking but leaves the list down.
    if (lb->tracking) {
        lb->tracking = false;
        if (InClient(h, pt)) SendMessage(lb->combo, VST_CB_LISTDONE, 1, 0);
    }
    return 0;
}

// ---- One routine per message -------------------------------------------------------

LRESULT ListBoxCreate(HWND h, ListBox* lb) {
    // Remembered now because ShowScrollBar changes this style bit, so it cannot be read back
    // later.
    lb->vscroll = (StyleOf(h) & WS_VSCROLL) != 0;
    UpdateScroll(h, lb);
    return 0;
}

LRESULT ListBoxSetFont(HWND h, ListBox* lb, WPARAM wParam, LPARAM lParam) {
    lb->font = HFONT(wParam);
    // The row height follows the font, so the window's height, the scroll range and the drawing
    // all depend on this line coming first.
    lb->itemH = std::max<int>(1, FontMetrics(lb->font).tmHeight);
    FitToItems(h, lb);
    // FitToItems may have resized the window, which sends it messages.
    if (!(lb = Table().get(h))) return 0;
    UpdateScroll(h, lb);
    if (LOWORD(lParam)) Redraw(h);
    return 0;
}

LRESULT ListBoxSetFocus(HWND h, ListBox* lb) {
    lb->focus = true;
    Redraw(h);
    ControlFocusChanged(h, true);
    if ((lb = Table().get(h))) Notify(h, lb, LBN_SETFOCUS);
    return 0;
}

LRESULT ListBoxKillFocus(HWND h, ListBox* lb) {
    lb->focus = false;
    // For a combo box the capture was not taken here, so it is not released here either.
    if (!lb->combo) EndTracking(lb->tracking);
    Redraw(h);
    Notify(h, lb, LBN_KILLFOCUS);
    return 0;
}

LRESULT ListBoxPress(HWND h, ListBox* lb, LPARAM lParam) {
    POINT pt = MakePointFromLong(DWORD(lParam));
    if (lb->combo) return DroppedPress(h, lb, pt);
    if (GetFocus() != h) SetFocus(h);
    // The focus change has notified others, and the window may not have survived it.
    if (!(lb = Table().get(h))) return 0;
    lb->tracking = true;
    SetCapture(h);
    // A press below the last item selects nothing but still begins tracking, so a drag up from
    // there works. Select comes last because it notifies.
    if (int i = ItemAt(h, lb, pt.y, false); i >= 0) Select(h, lb, i, true);
    return 0;
}

// Dragging above or below the items scrolls the selection there.
LRESULT ListBoxDrag(HWND h, ListBox* lb, LPARAM lParam) {
    POINT pt = MakePointFromLong(DWORD(lParam));
    if (lb->combo) return DroppedDrag(h, lb, pt);
    if (lb->tracking && Count(lb)) {
        RECT rc;
        GetClientRect(h, &rc);
        // Each mouse move beyond an edge goes one row further. With top 3 and 6 rows visible, a
        // move below selects item 9, which scrolls the top to 4.
        if (pt.y < rc.top)
            Select(h, lb, std::max(0, lb->top - 1), true);
        else if (pt.y >= rc.bottom)
            Select(h, lb, std::min(Count(lb) - 1, lb->top + Visible(h, lb)), true);
        else
            Select(h, lb, ItemAt(h, lb, pt.y, true), true);
    }
    return 0;
}

LRESULT ListBoxRelease(HWND h, ListBox* lb, LPARAM lParam) {
    POINT pt = MakePointFromLong(DWORD(lParam));
    if (lb->combo) return DroppedRelease(h, lb, pt);
    EndTracking(lb->tracking);
    return 0;
}

LRESULT ListBoxDoubleClick(HWND h, ListBox* lb, LPARAM lParam) {
    POINT pt = MakePointFromLong(DWORD(lParam));
    // The second press on a dropped list counts as an ordinary one.
    if (lb->combo) return DroppedPress(h, lb, pt);
    int i = ItemAt(h, lb, pt.y, false);
    if (i < 0) return 0;
    Select(h, lb, i, true);
    // Select may already have sent LBN_SELCHANGE, so the record is looked up before the second
    // notification.
    if ((lb = Table().get(h))) Notify(h, lb, LBN_DBLCLK);
    return 0;
}

LRESULT ListBoxDeleteString(HWND h, ListBox* lb, int idx) {
    if (idx < 0 || idx >= Count(lb)) return LB_ERR;
    lb->items.erase(lb->items.begin() + idx);
    // Deleting the selected item leaves none selected, without a notification. Deleting one above
    // it moves the index up with its item.
    if (lb->sel == idx)
        lb->sel = -1;
    else if (lb->sel > idx)
        lb->sel--;
    UpdateScroll(h, lb);
    Redraw(h);
    return Count(lb);
}

LRESULT ListBoxResetContent(HWND h, ListBox* lb) {
    lb->items.clear();
    lb->sel = -1;
    lb->top = 0;
    UpdateScroll(h, lb);
    Redraw(h);
    return 0;
}

LRESULT ListBoxSetCurSel(HWND h, ListBox* lb, int idx) {
    // Clearing the selection also returns LB_ERR, as the message is defined, so that result alone
    // does not mean failure.
    if (idx == -1) {
        Select(h, lb, -1, false);
        return LB_ERR;
    }
    if (idx < 0 || idx >= Count(lb)) return LB_ERR;
    Select(h, lb, idx, false);
    return idx;
}

LRESULT ListBoxSetSel(HWND h, ListBox* lb, WPARAM select, LPARAM lParam) {
    int i = int16_t(LOWORD(lParam));
    if (i == -1 || i >= Count(lb)) return LB_ERR;
    Select(h, lb, select ? i : -1, false);
    return 0;
}

LRESULT ListBoxGetText(const ListBox* lb, int idx, LPARAM lParam) {
    if (idx < 0 || idx >= Count(lb)) return LB_ERR;
    char* buf = reinterpret_cast<char*>(lParam);
    const std::string& s = lb->items[size_t(idx)].text;
    // No size comes with the message: the caller's buffer must hold the text and its terminator, a
    // length that LB_GETTEXTLEN gives without the terminator. A null buffer just yields the
    // length.
    if (buf) std::memcpy(buf, s.c_str(), s.size() + 1);
    return LRESULT(s.size());
}

LRESULT ListBoxGetTextLen(const ListBox* lb, int idx) {
    if (idx < 0 || idx >= Count(lb)) return LB_ERR;
    return LRESULT(lb->items[size_t(idx)].text.size());
}

// LB_FINDSTRING and LB_SELECTSTRING: the first item after `idx` that starts
// with the text, round to the top.
LRESULT ListBoxFind(HWND h, ListBox* lb, int idx, LPARAM lParam, bool select) {
    const char* p = reinterpret_cast<const char*>(lParam);
    int n = Count(lb);
    if (!p || !n) return LB_ERR;
    // An index outside the list means a search from the first item. Otherwise the start item is
    // tried last: with 4 items and start 2 the order is 3, 0, 1, 2.
    int start = idx < 0 || idx >= n ? -1 : idx;
    for (int k = 1; k <= n; ++k) {
        int i = (start + k + n) % n;
        if (StartsWithNoCase(lb->items[size_t(i)].text, p)) {
            if (select) Select(h, lb, i, false);
            return i;
        }
    }
    return LB_ERR;
}

LRESULT ListBoxSetTopIndex(HWND h, ListBox* lb, int idx) {
    // Index 0 is accepted for an empty list too. A high index is valid but gets clamped: item 8 of
    // 10 with 6 rows visible gives top 4.
    if (idx < 0 || idx >= std::max(1, Count(lb))) return LB_ERR;
    SetTop(h, lb, idx);
    return 0;
}

LRESULT ListBoxGetItemData(const ListBox* lb, int idx) {
    if (idx < 0 || idx >= Count(lb)) return LB_ERR;
    return LRESULT(lb->items[size_t(idx)].data);
}

LRESULT ListBoxSetItemData(ListBox* lb, int idx, LPARAM data) {
    if (idx < 0 || idx >= Count(lb)) return LB_ERR;
    lb->items[size_t(idx)].data = DWORD(data);
    return 0;
}

} // namespace

LRESULT CALLBACK ListBoxProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The callback gives a new record the row height of the default font, which stands until
    // WM_SETFONT brings another.
    ListBox* lb =
        Table().forMessage(h, msg, [](ListBox& made) { made.itemH = FontMetrics(0).tmHeight; });
    if (!lb) return DefWindowProc(h, msg, wParam, lParam);
    // Read as a signed 16-bit value, so an index sent as 0xFFFF becomes -1. Messages whose wParam
    // is no index ignore it.
    int idx = int16_t(wParam);
    switch (msg) {
    case WM_CREATE: return ListBoxCreate(h, lb);
    case WM_SIZE: UpdateScroll(h, lb); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(h, lb); return 0;
    case WM_SETFONT: return ListBoxSetFont(h, lb, wParam, lParam);
    case WM_GETFONT: return LRESULT(lb->font);
    case WM_ENABLE: Redraw(h); return 0;
    case WM_SETFOCUS: return ListBoxSetFocus(h, lb);
    case WM_KILLFOCUS: return ListBoxKillFocus(h, lb);
    // Clicking a dropped list must not activate it and take the activation from the window in use.
    case WM_MOUSEACTIVATE: return lb->combo ? MA_NOACTIVATE : DefWindowProc(h, msg, wParam, lParam);
    case WM_KEYDOWN: KeyDown(h, lb, wParam); return 0;
    case WM_CHAR: CharSelect(h, lb, wParam); return 0;
    case WM_VSCROLL: VScroll(h, lb, wParam, lParam); return 0;
    case WM_LBUTTONDOWN: return ListBoxPress(h, lb, lParam);
    case WM_MOUSEMOVE: return ListBoxDrag(h, lb, lParam);
    case WM_LBUTTONUP: return ListBoxRelease(h, lb, lParam);
    case WM_LBUTTONDBLCLK: return ListBoxDoubleClick(h, lb, lParam);
    case LB_ADDSTRING:
        return Insert(h, lb, -1, reinterpret_cast<const char*>(lParam),
                      (StyleOf(h) & LBS_SORT) != 0);
    case LB_INSERTSTRING: return Insert(h, lb, idx, reinterpret_cast<const char*>(lParam), false);
    case LB_DELETESTRING: return ListBoxDeleteString(h, lb, idx);
    case LB_RESETCONTENT: return ListBoxResetContent(h, lb);
    case LB_SETCURSEL: return ListBoxSetCurSel(h, lb, idx);
    case LB_GETCURSEL: return lb->sel;
    case LB_SETSEL: return ListBoxSetSel(h, lb, wParam, lParam);
    case LB_GETSEL: return idx >= 0 && idx < Count(lb) ? (idx == lb->sel ? 1 : 0) : LB_ERR;
    case LB_GETTEXT: return ListBoxGetText(lb, idx, lParam);
    case LB_GETTEXTLEN: return ListBoxGetTextLen(lb, idx);
    case LB_GETCOUNT: return Count(lb);
    case LB_FINDSTRING: return ListBoxFind(h, lb, idx, lParam, false);
    case LB_SELECTSTRING: return ListBoxFind(h, lb, idx, lParam, true);
    case LB_SETTOPINDEX: return ListBoxSetTopIndex(h, lb, idx);
    case LB_GETTOPINDEX: return lb->top;
    case LB_GETITEMDATA: return ListBoxGetItemData(lb, idx);
    case LB_SETITEMDATA: return ListBoxSetItemData(lb, idx, lParam);
    case LB_DIR: return ListDirectory(h, wParam, reinterpret_cast<const char*>(lParam), false);
    case VST_LB_SETCOMBO: lb->combo = HWND(wParam); return 0;
    case VST_LB_ITEMFROMPT: return ItemAt(h, lb, int16_t(HIWORD(lParam)), false);
    default: return DefWindowProc(h, msg, wParam, lParam);
    }
}

// Adds matching names through the list's own add message, so a sorted list sorts them itself.
// Returns the result of the last addition, or LB_ERR if nothing was added.
int ListDirectory(HWND list, UINT attrs, const char* pattern, bool combo) {
    UINT add = combo ? CB_ADDSTRING : LB_ADDSTRING;
    std::string pat = pattern && *pattern ? pattern : "*.*";
    std::string dir = ".";
    size_t slash = pat.find_last_of("/\\");
    if (slash != std::string::npos) {
        dir = slash ? pat.substr(0, slash) : "/";
        pat = pat.substr(slash + 1);
    }
    int last = LB_ERR;
    // Names are gathered first, so files go in ahead of directories and the directory is closed
    // before any message is sent.
    std::vector<std::string> files, dirs;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* de = readdir(d)) {
            std::string name = de->d_name;
            if (name == ".") continue;
            // Names with a leading dot count as hidden, except the parent entry.
            if (name != ".." && name[0] == '.' && !(attrs & DDL_HIDDEN)) continue;
            struct stat st {};
            // stat follows symbolic links, so a link to a directory is listed as one, and an entry
            // that cannot be examined is skipped.
            if (stat((dir + "/" + name).c_str(), &st) != 0) continue;
            if (S_ISDIR(st.st_mode)) {
                // The root has no parent to go up to.
                if (name == ".." && (dir == "/")) continue;
                // Directories are not held against the pattern, so they can be browsed whatever
                // files are asked for.
                if (attrs & DDL_DIRECTORY) dirs.push_back("[" + name + "]");
            } else if (!(attrs & DDL_EXCLUSIVE) && MatchPatternList(pat, name)) {
                files.push_back(name);
            }
        }
        closedir(d);
    }
    for (const std::string& f : files)
        last = int(SendMessage(list, add, 0, reinterpret_cast<LPARAM>(f.c_str())));
    for (const std::string& f : dirs)
        last = int(SendMessage(list, add, 0, reinterpret_cast<LPARAM>(f.c_str())));
    // The single root stands in for the drive letters.
    if (attrs & DDL_DRIVES)
        last = int(SendMessage(list, add, 0, reinterpret_cast<LPARAM>("[-/-]")));
    return last;
}

} // namespace vst::user
