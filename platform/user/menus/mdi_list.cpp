// The MDI window list's "Select Window" dialog (the Window menu's "More
// Windows..." item): every child's title in a list, the active one selected;
// OK or a double click picks one.
#include "user/core/draw31.h"
#include "user/dialogs/controls_internal.h"
#include "user/dialogs/dialog_internal.h"
#include "user/menus/mdi_internal.h"
#include <algorithm>
#include <string>
#include <vector>

namespace vst::user {

namespace {

// Builds a small dialog in memory, runs it modally over the frame and returns the child that was
// picked. ChooseMdiWindow keeps one parameter block: WM_INITDIALOG receives it through lParam and
// fills the list from it, while the later pick reaches it through Current() and writes the chosen
// handle back. The block is read again only after RunModal returns, so it and the caller's vector
// must outlive the dialog.
constexpr int kIdList = 100;

struct SelectWindowParams {
    const std::vector<HWND>* children = nullptr;
    HWND active = 0;
    HWND chosen = 0;
};

BOOL SelectWindowInit(HWND dlg, SelectWindowParams* p) {
    // Centred on the frame.
    RECT rf, rd;
    GetWindowRect(GetWindow(dlg, GW_OWNER), &rf);
    GetWindowRect(dlg, &rd);
    // With a frame from 100 to 500 and a dialog 200 wide, x is (100 + 500 - 200) / 2 = 200. The
    // clamp below keeps the top-left corner from going negative when the frame is small or partly
    // off screen.
    int x = (rf.left + rf.right - (rd.right - rd.left)) / 2;
    int y = (rf.top + rf.bottom - (rd.bottom - rd.top)) / 2;
    SetWindowPos(dlg, 0, std::max(0, x), std::max(0, y), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    HWND list = GetDlgItem(dlg, kIdList);
    int activeIndex = 0;
    for (size_t i = 0; i < p->children->size(); ++i) {
        HWND child = (*p->children)[i];
        std::string title = WindowText(child);
        int at = int(SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(title.c_str())));
        // The handle travels as item data, so a pick needs neither unique titles nor the vector's
        // order.
        if (at >= 0) SendMessage(list, LB_SETITEMDATA, WPARAM(at), LPARAM(child));
        if (child == p->active) activeIndex = at;
    }
    SendMessage(list, LB_SETCURSEL, WPARAM(activeIndex), 0);
    SetFocus(list);
    // FALSE tells the dialog manager that the focus is already set; TRUE would let it move the
    // focus itself.
    return FALSE;
}

// The parameters live on the stack of ChooseMdiWindow while the dialog runs.
SelectWindowParams*& Current() {
    static SelectWindowParams* current = nullptr;
    return current;
}

void SelectWindowPick(HWND dlg) {
    HWND list = GetDlgItem(dlg, kIdList);
    LRESULT sel = SendMessage(list, LB_GETCURSEL, 0, 0);
    // With no selection the index is negative and `chosen` stays 0, so even OK can yield no
    // window.
    if (sel >= 0 && Current())
        Current()->chosen = HWND(SendMessage(list, LB_GETITEMDATA, WPARAM(sel), 0));
    EndDialog(dlg, IDOK);
}

BOOL CALLBACK SelectWindowProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: return SelectWindowInit(dlg, reinterpret_cast<SelectWindowParams*>(lParam));
    case WM_COMMAND:
        switch (wParam) {
        case IDOK: SelectWindowPick(dlg); return TRUE;
        case IDCANCEL: EndDialog(dlg, IDCANCEL); return TRUE;
        case kIdList:
            // Here wParam is the control id alone, and the notification code sits in the high word
            // of lParam.
            if (HIWORD(lParam) == LBN_DBLCLK) SelectWindowPick(dlg);
            return TRUE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}

DialogItem Item(const char* cls, const char* text, DWORD style, int x, int y, int cx, int cy,
                int id) {
    DialogItem it;
    it.className = cls;
    it.text = text;
    it.style = WS_CHILD | WS_VISIBLE | style;
    it.x = int16_t(x);
    it.y = int16_t(y);
    it.cx = int16_t(cx);
    it.cy = int16_t(cy);
    it.id = uint16_t(id);
    return it;
}

} // namespace

HWND ChooseMdiWindow(HWND frame, const std::vector<HWND>& children, HWND active) {
    DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    t.caption = "Select Window";
    t.pointSize = 8;
    t.faceName = "Helv";
    t.cx = 160;
    t.cy = 90;
    t.items.push_back(Item("listbox", "", LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 6, 6,
                           148, 60, kIdList));
    t.items.push_back(
        Item("button", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 30, 70, 44, 14, IDOK));
    t.items.push_back(
        Item("button", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 86, 70, 44, 14, IDCANCEL));
    SelectWindowParams p;
    p.children = &children;
    p.active = active;
    // Saving the outer pointer lets a nested call put the enclosing dialog's parameters back when
    // it ends.
    SelectWindowParams* outer = Current();
    Current() = &p;
    int r = RunModal(0, t, frame, SelectWindowProc, reinterpret_cast<LPARAM>(&p));
    Current() = outer;
    return r == IDOK ? p.chosen : HWND(0);
}

} // namespace vst::user
