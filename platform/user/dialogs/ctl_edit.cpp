// The single-line edit control: text with a caret and a selection, typing,
// Backspace and Delete, arrows, Home and End (with Shift to select), mouse
// selection, horizontal scrolling (ES_AUTOHSCROLL), the EM_ messages, the text
// limit, the modified flag, EN_CHANGE, and the clipboard (cut, copy, paste).
#include "user/dialogs/dialog_internal.h"
#include "user/dialogs/controls_internal.h"
#include "user/core/draw31.h"
#include <algorithm>
#include <cctype>
#include <cstring>

namespace vst::user {
namespace {

// Each edit window has one Edit record in Table(), and EditProc fetches it for every message and
// hands it to a routine. Typing, pasting and deleting all meet in Replace, which filters, applies
// the limits, swaps the text and calls Changed to scroll, repaint and notify the parent.
// WM_SETTEXT takes its own path through SetText. A notification runs the parent's code, which may
// destroy the window, so a record pointer must be looked up again after one before it is used.
struct Edit {
    std::string text;
    // Both are byte indexes from 0 to the text's length. The caret is the end that moves and may
    // lie before the anchor; equal values mean no selection, so ranges are read through SelMin and
    // SelMax.
    int anchor = 0, caret = 0; // selection: anchor..caret
    int scroll = 0;            // pixels scrolled to the left
    // Checked when text comes in. Lowering it later does not shorten text already held.
    int limit = 30000;
    bool modified = false;
    bool focus = false;
    // True from a press until its release or the loss of focus, while the control holds the mouse
    // capture.
    bool selecting = false;
    HFONT font = 0;
    HWND combo = 0; // the combo box this field belongs to
};

ControlTable<Edit>& Table() {
    static ControlTable<Edit> t;
    return t;
}

// Pixels kept free at the left and right. Hit testing, the width test and painting share it, so a
// click lands on the character drawn there.
constexpr int kMargin = 2;

DWORD StyleOf(HWND h) {
    return DWORD(GetWindowLong(h, GWL_STYLE));
}
int SelMin(const Edit* e) {
    return std::min(e->anchor, e->caret);
}
int SelMax(const Edit* e) {
    return std::max(e->anchor, e->caret);
}

// Keeps the window's own text the same as ours (GetWindowText reads it).
void SyncTitle(HWND h, const Edit* e) {
    // DefWindowProc is called directly because a WM_SETTEXT sent to the window would arrive in
    // SetText, which calls this again.
    DefWindowProc(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(e->text.c_str()));
}

std::string Shown(HWND h, const Edit* e) {
    // One star per byte, so an index into the shown string is also an index into the text.
    if (StyleOf(h) & ES_PASSWORD) return std::string(e->text.size(), '*');
    return e->text;
}

// Measures the text before the index, counted from the start of the unscrolled text: neither
// margin nor scroll is included. Without a DC it assumes 8 pixels a character.
int XOf(HWND h, Edit* e, int index) {
    HDC hdc = GetDC(h);
    if (!hdc) return index * 8;
    int w;
    {
        // The inner block ends the FontScope while the DC is still held; ReleaseDC must come after
        // it.
        FontScope fs(hdc, e->font);
        std::string s = Shown(h, e).substr(0, size_t(index));
        w = TextWidth(hdc, s);
    }
    ReleaseDC(h, hdc);
    return w;
}

// Finds the boundary between characters nearest to a client x, the reverse of XOf. Margin and
// scroll are undone first, and a point past the last character gives the text's length.
int IndexAt(HWND h, Edit* e, int x) {
    int target = x - kMargin + e->scroll;
    if (target <= 0) return 0;
    HDC hdc = GetDC(h);
    if (!hdc) return std::clamp(target / 8, 0, int(e->text.size()));
    int best = int(e->text.size());
    {
        FontScope fs(hdc, e->font);
        std::string shown = Shown(h, e);
        int prev = 0;
        for (int i = 1; i <= int(shown.size()); ++i) {
            int w = TextWidth(hdc, shown.substr(0, size_t(i)));
            // Compares with the character's middle, rounded up. For one spanning 10 to 17 this is
            // 13 + 1 = 14, so 13 falls before the character and 14 after it.
            if (target < (prev + w) / 2 + (w - prev) % 2) {
                best = i - 1;
                break;
            }
            prev = w;
        }
    }
    ReleaseDC(h, hdc);
    return best;
}

int ClientWidth(HWND h) {
    RECT rc;
    GetClientRect(h, &rc);
    return rc.right - rc.left - 2 * kMargin;
}

void ScrollToCaret(HWND h, Edit* e) {
    if (!(StyleOf(h) & ES_AUTOHSCROLL)) {
        e->scroll = 0;
        return;
    }
    int x = XOf(h, e, e->caret);
    // At least 1, so that a field narrower than its margins still gives a usable width.
    int w = std::max(ClientWidth(h), 1);
    // Jumps a third of the width beyond the caret, so that the next few keys need no scrolling.
    // With w 90, scroll 0 and the caret at 200, scroll becomes 200 - 90 + 1 + 30 = 141 and the
    // caret shows at 59.
    if (x < e->scroll)
        e->scroll = std::max(0, x - w / 3);
    else if (x > e->scroll + w - 1)
        e->scroll = x - w + 1 + w / 3;
    if (e->scroll < 0) e->scroll = 0;
}

// The scroll, repaint request and title are settled before the parent hears of the change, so its
// handler finds the control up to date. Callers must treat their record pointer as stale
// afterwards.
void Changed(HWND h, Edit* e) {
    ScrollToCaret(h, e);
    InvalidateRect(h, nullptr, TRUE);
    SyncTitle(h, e);
    NotifyParent(h, EN_UPDATE);
    // The handler of EN_UPDATE may have destroyed the window, in which case EN_CHANGE is not sent.
    if (Table().get(h)) NotifyParent(h, EN_CHANGE);
}

std::string Filter(HWND h, std::string s) {
    DWORD st = StyleOf(h);
    for (char& c : s) {
        // The casts matter: toupper and tolower are undefined for the negative values that a
        // signed char gives above 0x7F. Uppercase wins if both styles are set.
        if (st & ES_UPPERCASE)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        else if (st & ES_LOWERCASE)
            c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    // One line: a line break ends what is taken.
    size_t nl = s.find_first_of("\r\n");
    if (nl != std::string::npos) s.resize(nl);
    return s;
}

// Replaces the selection; false when nothing could be inserted.
bool Replace(HWND h, Edit* e, std::string s, bool user) {
    s = Filter(h, s);
    int a = SelMin(e), b = SelMax(e);
    // The selection is about to go, so its length counts as free. With limit 10, 8 characters and
    // 3 selected, room is 10 - (8 - 3) = 5.
    int room = e->limit - (int(e->text.size()) - (b - a));
    // Negative when the limit was lowered below the present length. Nothing is inserted then, but
    // a selection is still removed.
    if (room < 0) room = 0;
    bool cut = int(s.size()) > room;
    if (cut) s.resize(size_t(room));
    // The result is built aside, so a refusal below leaves the text and the selection as they
    // were.
    std::string next = e->text.substr(0, size_t(a)) + s + e->text.substr(size_t(b));
    // Only user input that adds something is measured. Deletions pass even in an overfull field,
    // and EM_REPLACESEL comes in with user false.
    if (user && !(StyleOf(h) & ES_AUTOHSCROLL) && !s.empty()) {
        // Without horizontal scrolling the text must fit the field.
        HDC hdc = GetDC(h);
        if (hdc) {
            int w;
            {
                FontScope fs(hdc, e->font);
                w = TextWidth(hdc,
                              (StyleOf(h) & ES_PASSWORD) ? std::string(next.size(), '*') : next);
            }
            ReleaseDC(h, hdc);
            if (w > ClientWidth(h)) {
                MessageBeep(0);
                return false;
            }
        }
    }
    if (cut && user) {
        MessageBeep(0);
        NotifyParent(h, EN_MAXTEXT);
        // The parent has just run code on EN_MAXTEXT, so the record is looked up again.
        if (!(e = Table().get(h))) return false;
    }
    // Nothing goes in or out, so the parent gets no EN_CHANGE and the modified flag stays.
    if (s.empty() && a == b) return false;
    e->text = std::move(next);
    // The caret ends up behind the new text with nothing selected: replacing 2..5 by "xy" puts it
    // at 4.
    e->anchor = e->caret = a + int(s.size());
    if (user) e->modified = true;
    // Has to stay the last use of the record, because Changed notifies the parent.
    Changed(h, e);
    return true;
}

// Clamps the target, so callers may pass caret - 1 or caret + 1 at the ends of the text. Leaving
// the anchor in place is what extends a selection. The parent is not notified, so the record stays
// usable.
void MoveCaret(HWND h, Edit* e, int to, bool extend) {
    to = std::clamp(to, 0, int(e->text.size()));
    e->caret = to;
    if (!extend) e->anchor = to;
    ScrollToCaret(h, e);
    InvalidateRect(h, nullptr, TRUE);
}

// Skips spaces, then the word before them. In "one two", 7 goes to 4, and 4 goes to 0.
int WordLeft(const Edit* e, int i) {
    while (i > 0 && e->text[size_t(i - 1)] == ' ')
        --i;
    while (i > 0 && e->text[size_t(i - 1)] != ' ')
        --i;
    return i;
}

// Skips the rest of the word, then the spaces after it, so it stops at the start of the next word:
// in "one two", 0 goes to 4.
int WordRight(const Edit* e, int i) {
    int n = int(e->text.size());
    while (i < n && e->text[size_t(i)] != ' ')
        ++i;
    while (i < n && e->text[size_t(i)] == ' ')
        ++i;
    return i;
}

void CopySelection(HWND h, Edit* e) {
    // A password field puts nothing on the clipboard, and an empty selection leaves the
    // clipboard's contents alone.
    if (SelMin(e) == SelMax(e) || (StyleOf(h) & ES_PASSWORD)) return;
    std::string s = e->text.substr(size_t(SelMin(e)), size_t(SelMax(e) - SelMin(e)));
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, DWORD(s.size() + 1));
    if (!mem) return;
    if (char* p = static_cast<char*>(GlobalLock(mem))) {
        // The extra byte is the terminator that CF_TEXT requires.
        std::memcpy(p, s.c_str(), s.size() + 1);
        GlobalUnlock(mem);
    }
    if (OpenClipboard(h)) {
        EmptyClipboard();
        // The clipboard owns the block once it is handed over, so it is freed here only when the
        // clipboard could not be opened.
        SetClipboardData(CF_TEXT, mem);
        CloseClipboard();
    } else {
        GlobalFree(mem);
    }
}

void Paste(HWND h, Edit* e) {
    if (StyleOf(h) & ES_READONLY) return;
    if (!OpenClipboard(h)) return;
    std::string s;
    if (HGLOBAL mem = GetClipboardData(CF_TEXT)) {
        if (const char* p = static_cast<const char*>(GlobalLock(mem))) {
            // The search for the end is bounded by the block's size, in case the data carries no
            // terminator.
            s.assign(p, strnlen(p, GlobalSize(mem)));
            GlobalUnlock(mem);
        }
    }
    // Closed before Replace, whose notifications run the parent's code, which may want the
    // clipboard itself.
    CloseClipboard();
    if (!s.empty()) Replace(h, e, s, true);
}

void KeyDown(HWND h, Edit* e, WPARAM vk) {
    bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
    int n = int(e->text.size());
    switch (vk) {
    case VK_LEFT:
        // With a selection and no Shift, the arrow only collapses it: 2..5 goes to 2 on Left and
        // to 5 on Right.
        if (!shift && SelMin(e) != SelMax(e))
            MoveCaret(h, e, SelMin(e), false);
        else
            MoveCaret(h, e, ctrl ? WordLeft(e, e->caret) : e->caret - 1, shift);
        break;
    case VK_RIGHT:
        if (!shift && SelMin(e) != SelMax(e))
            MoveCaret(h, e, SelMax(e), false);
        else
            MoveCaret(h, e, ctrl ? WordRight(e, e->caret) : e->caret + 1, shift);
        break;
    case VK_HOME: MoveCaret(h, e, 0, shift); break;
    case VK_END: MoveCaret(h, e, n, shift); break;
    case VK_DELETE:
        if (StyleOf(h) & ES_READONLY) break;
        if (shift) {
            CopySelection(h, e);
            Replace(h, e, "", true);
        } else if (SelMin(e) != SelMax(e)) {
            Replace(h, e, "", true);
        } else if (e->caret < n) {
            // Steps over the next character while the anchor stays, which makes a selection of one
            // for Replace to remove: caret 3 gives 3..4.
            e->caret++;
            Replace(h, e, "", true);
        }
        break;
    case VK_INSERT:
        if (ctrl)
            CopySelection(h, e);
        else if (shift)
            Paste(h, e);
        break;
    default: break;
    }
}

void Char(HWND h, Edit* e, unsigned ch) {
    // Copying is the one character command left in a read-only field.
    if (StyleOf(h) & ES_READONLY) {
        if (ch == 3) CopySelection(h, e);
        return;
    }
    switch (ch) {
    case '\b':
        if (SelMin(e) != SelMax(e))
            Replace(h, e, "", true);
        else if (e->caret > 0) {
            // The same trick as for Delete, backwards: caret 3 selects 2..3. At 0 there is nothing
            // to remove.
            e->caret--;
            Replace(h, e, "", true);
        }
        return;
    case 3: CopySelection(h, e); return; // Ctrl+C
    case 22: Paste(h, e); return;        // Ctrl+V
    case 24:                             // Ctrl+X
        CopySelection(h, e);
        Replace(h, e, "", true);
        return;
    default: break;
    }
    // Drops the remaining control characters, Tab and Enter among them, and codes that do not fit
    // one byte.
    if (ch < 0x20 || ch == 0x7F || ch > 0xFF) return;
    Replace(h, e, std::string(1, char(ch)), true);
}

// Fills the whole client area itself, since WM_ERASEBKGND is answered without erasing. The text is
// drawn once in full, then the selected part again on top of it.
void Paint(HWND h, Edit* e) {
    ControlPaint paint(h);
    if (!paint) return;
    HDC hdc = paint.hdc();
    RECT rc = paint.client();
    HBRUSH bk = ControlColors(h, hdc, CTLCOLOR_EDIT);
    FillRect(hdc, &rc, bk);
    {
        FontScope fs(hdc, e->font);
        TEXTMETRIC tm;
        GetTextMetrics(hdc, &tm);
        int y = std::max(0, (rc.bottom - rc.top - tm.tmHeight) / 2);
        int x0 = kMargin - e->scroll;
        std::string shown = Shown(h, e);
        bool enabled = IsWindowEnabled(h);
        // ControlColors has let the parent set the text colour in the DC, so it can be read only
        // after that call.
        COLORREF fg = enabled ? GetTextColor(hdc) : GetSysColor(COLOR_GRAYTEXT);
        int a = SelMin(e), b = SelMax(e);
        bool showSel = a != b && (e->focus || (StyleOf(h) & ES_NOHIDESEL));
        RECT clip = rc;
        InflateRect(&clip, -1, 0);
        SetBkMode(hdc, TRANSPARENT);
        SetTextColor(hdc, fg);
        ExtTextOut(hdc, x0, y, ETO_CLIPPED, &clip, shown.c_str(), UINT(shown.size()), nullptr);
        if (showSel) {
            // Both edges are measured from the start of the text, so the highlight sits on the
            // glyphs drawn above.
            int xa = x0 + TextWidth(hdc, shown.substr(0, size_t(a)));
            int xb = x0 + TextWidth(hdc, shown.substr(0, size_t(b)));
            RECT sr;
            SetRect(&sr, xa, y, xb, y + tm.tmHeight);
            IntersectRect(&sr, &sr, &clip);
            FillSolid(hdc, sr, GetSysColor(COLOR_HIGHLIGHT));
            SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            std::string part = shown.substr(size_t(a), size_t(b - a));
            ExtTextOut(hdc, xa, y, ETO_CLIPPED, &sr, part.c_str(), UINT(part.size()), nullptr);
        }
        if (e->focus) {
            int xc = x0 + TextWidth(hdc, shown.substr(0, size_t(e->caret)));
            // The caret is a bar drawn with the text, so it moves only when the window is
            // repainted; hence the InvalidateRect wherever the caret changes.
            if (xc >= rc.left && xc < rc.right) FillSolid(hdc, xc, y, 1, tm.tmHeight, RGB(0, 0, 0));
        }
    }
}

// Replaces everything without a beep or EN_MAXTEXT, cutting at the limit. Null counts as empty
// text. The caret returns to the start and the modified flag is cleared before the parent is told.
void SetText(HWND h, Edit* e, const char* s) {
    e->text = Filter(h, s ? s : "");
    if (int(e->text.size()) > e->limit && e->limit > 0) e->text.resize(size_t(e->limit));
    e->anchor = e->caret = 0;
    e->scroll = 0;
    e->modified = false;
    InvalidateRect(h, nullptr, TRUE);
    SyncTitle(h, e);
    NotifyParent(h, EN_UPDATE);
    if (Table().get(h)) NotifyParent(h, EN_CHANGE);
}

// ---- One routine per message -------------------------------------------------------

LRESULT EditCreate(HWND h, Edit* e, const CREATESTRUCT* cs) {
    // The first text is taken without notifying the parent.
    e->text = Filter(h, cs && cs->lpszName ? cs->lpszName : "");
    return 0;
}

LRESULT EditDlgCode(const Edit* e) {
    LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    // While its combo box's list is down, Enter and Esc close the list.
    if (e->combo) code |= SendMessage(e->combo, WM_GETDLGCODE, 0, 0) & DLGC_WANTMESSAGE;
    return code;
}

// The keys that work the combo box's list go to the combo box.
LRESULT EditKeyDown(HWND h, Edit* e, WPARAM vk, LPARAM lParam) {
    if (e->combo && (vk == VK_UP || vk == VK_DOWN || vk == VK_F4 || vk == VK_PRIOR ||
                     vk == VK_NEXT || vk == VK_RETURN || vk == VK_ESCAPE))
        return SendMessage(e->combo, WM_KEYDOWN, vk, lParam);
    KeyDown(h, e, vk);
    return 0;
}

// Alt+Down and Alt+Up open and close the combo box's list.
LRESULT EditSysKeyDown(HWND h, Edit* e, WPARAM vk, LPARAM lParam) {
    if (e->combo && (vk == VK_DOWN || vk == VK_UP))
        return SendMessage(e->combo, WM_SYSKEYDOWN, vk, lParam);
    return DefWindowProc(h, WM_SYSKEYDOWN, vk, lParam);
}

LRESULT EditPress(HWND h, Edit* e, WPARAM keys, LPARAM lParam) {
    // SetFocus sends focus messages whose notifications reach the parent, so the record is fetched
    // anew below.
    if (GetFocus() != h) SetFocus(h);
    if (!(e = Table().get(h))) return 0;
    POINT pt = MakePointFromLong(DWORD(lParam));
    MoveCaret(h, e, IndexAt(h, e, pt.x), (keys & MK_SHIFT) != 0);
    e->selecting = true;
    SetCapture(h);
    return 0;
}

LRESULT EditDrag(HWND h, Edit* e, LPARAM lParam) {
    // With the capture held, moves outside the window arrive too. IndexAt limits them to the text,
    // and MoveCaret scrolls towards them.
    if (e->selecting) {
        POINT pt = MakePointFromLong(DWORD(lParam));
        MoveCaret(h, e, IndexAt(h, e, pt.x), true);
    }
    return 0;
}

// A double click selects the word under the pointer.
LRESULT EditSelectWord(HWND h, Edit* e, LPARAM lParam) {
    POINT pt = MakePointFromLong(DWORD(lParam));
    int i = IndexAt(h, e, pt.x);
    // Grows both ways from the click until a space. In "one two", index 5 gives 4..7, and index 3,
    // just before the space, gives 0..3.
    int a = i, b = i, n = int(e->text.size());
    while (a > 0 && e->text[size_t(a - 1)] != ' ')
        --a;
    while (b < n && e->text[size_t(b)] != ' ')
        ++b;
    e->anchor = a;
    e->caret = b;
    ScrollToCaret(h, e);
    InvalidateRect(h, nullptr, TRUE);
    return 0;
}

LRESULT EditSetFocus(HWND h, Edit* e) {
    e->focus = true;
    InvalidateRect(h, nullptr, TRUE);
    ControlFocusChanged(h, true);
    if (Table().get(h)) NotifyParent(h, EN_SETFOCUS);
    return 0;
}

LRESULT EditKillFocus(HWND h, Edit* e) {
    e->focus = false;
    // Losing the focus in mid-drag must also give back the mouse.
    EndTracking(e->selecting);
    InvalidateRect(h, nullptr, TRUE);
    NotifyParent(h, EN_KILLFOCUS);
    return 0;
}

LRESULT EditSetSel(HWND h, Edit* e, WPARAM noScroll, LPARAM lParam) {
    int n = int(e->text.size());
    int a = int16_t(LOWORD(lParam)), b = int16_t(HIWORD(lParam));
    // A negative start drops the selection at the caret, and a negative end means the end of the
    // text, so 0 and -1 select everything. The signed casts turn 0xFFFF into -1.
    if (a < 0) {
        e->anchor = e->caret;
    } else {
        if (b < 0 || b > n) b = n;
        if (a > n) a = n;
        e->anchor = a;
        e->caret = b;
    }
    if (!noScroll) ScrollToCaret(h, e);
    InvalidateRect(h, nullptr, TRUE);
    return TRUE;
}

LRESULT EditReplaceSel(HWND h, Edit* e, LPARAM lParam) {
    const char* s = reinterpret_cast<const char*>(lParam);
    // With user false there is no beep, no EN_MAXTEXT and no test of the width, though the text
    // limit still cuts.
    Replace(h, e, s ? s : "", false);
    if ((e = Table().get(h))) e->modified = true;
    return 0;
}

LRESULT EditGetRect(HWND h, LPARAM lParam) {
    RECT* r = reinterpret_cast<RECT*>(lParam);
    if (r) {
        GetClientRect(h, r);
        InflateRect(r, -kMargin, 0);
    }
    return 0;
}

// On a read-only field this amounts to a copy.
LRESULT EditCut(HWND h, Edit* e) {
    CopySelection(h, e);
    if (!(StyleOf(h) & ES_READONLY)) Replace(h, e, "", true);
    return 0;
}

LRESULT EditClear(HWND h, Edit* e) {
    if (!(StyleOf(h) & ES_READONLY)) Replace(h, e, "", true);
    return 0;
}

} // namespace

LRESULT CALLBACK EditProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Windows without a record get default handling, so the routines below can rely on a valid
    // pointer on entry.
    Edit* e = Table().forMessage(h, msg);
    if (!e) return DefWindowProc(h, msg, wParam, lParam);
    switch (msg) {
    case WM_CREATE: return EditCreate(h, e, reinterpret_cast<CREATESTRUCT*>(lParam));
    case WM_GETDLGCODE: return EditDlgCode(e);
    // Claims the erasing as done; Paint fills the background, which avoids a flash between the
    // two.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(h, e); return 0;
    case WM_SETFONT: return ControlSetFont(h, e->font, wParam, lParam);
    case WM_GETFONT: return LRESULT(e->font);
    case WM_SETTEXT: SetText(h, e, reinterpret_cast<const char*>(lParam)); return TRUE;
    case WM_GETTEXT: return CopyTextOut(e->text, wParam, lParam);
    case WM_GETTEXTLENGTH: return LRESULT(e->text.size());
    case WM_CHAR: Char(h, e, wParam); return 0;
    case WM_KEYDOWN: return EditKeyDown(h, e, wParam, lParam);
    case WM_SYSKEYDOWN: return EditSysKeyDown(h, e, wParam, lParam);
    case WM_LBUTTONDOWN: return EditPress(h, e, wParam, lParam);
    case WM_MOUSEMOVE: return EditDrag(h, e, lParam);
    case WM_LBUTTONUP: EndTracking(e->selecting); return 0;
    case WM_LBUTTONDBLCLK: return EditSelectWord(h, e, lParam);
    case WM_SETFOCUS: return EditSetFocus(h, e);
    case WM_KILLFOCUS: return EditKillFocus(h, e);
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
    // The lower end is in the low word and the upper in the high word, whichever of them is the
    // caret.
    case EM_GETSEL: return MAKELRESULT(SelMin(e), SelMax(e));
    case EM_SETSEL: return EditSetSel(h, e, wParam, lParam);
    case EM_REPLACESEL: return EditReplaceSel(h, e, lParam);
    // Zero asks for the largest limit, not for an empty field.
    case EM_LIMITTEXT: e->limit = wParam ? int(wParam) : 65535; return 0;
    case EM_GETMODIFY: return e->modified ? TRUE : FALSE;
    case EM_SETMODIFY: e->modified = wParam != 0; return 0;
    case EM_GETLINECOUNT: return 1;
    case EM_GETRECT: return EditGetRect(h, lParam);
    case WM_CUT: return EditCut(h, e);
    case WM_COPY: CopySelection(h, e); return 0;
    case WM_PASTE: Paste(h, e); return 0;
    case WM_CLEAR: return EditClear(h, e);
    case VST_EM_SETCOMBO: e->combo = HWND(wParam); return 0;
    default: return DefWindowProc(h, msg, wParam, lParam);
    }
}

} // namespace vst::user
