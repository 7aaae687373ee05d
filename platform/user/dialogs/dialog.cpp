// The dialog manager: dialogs made from templates (in dialog units, with their
// font), modal and modeless, the standard dialog class "#32770" and DefDlgProc,
// the modal loop, and the room's start-up (classes, the control library).
#include "kernel/kernel_internal.h"
#include "kernel/resources.h"
#include "user/dialogs/dialog_internal.h"
#include "user/dialogs/controls_internal.h"
#include "user/core/classspec.h"
#include "user/core/draw31.h"
#include "user/core/upcalls.h"
#include "user/core/monitors.h"
#include <cstring>
#include <strings.h>

namespace vst::user {
namespace {

// A template's menu, loaded by the menus through the core's table (none when the
// menus have not started).
HMENU LoadTemplateMenu(HINSTANCE inst, LPCSTR name) {
    return UpperParts().loadMenu ? UpperParts().loadMenu(inst, name) : HMENU(0);
}

// The state of a dialog being created: adopted by its first message.
std::unique_ptr<DialogState> g_pending;

// The state of a window DefDlgProc works for, made on its first message;
// nullptr for a handle that is no window.
DialogState* Adopt(HWND dlg) {
    if (DialogState* st = StateOf<DialogState>(dlg)) return st;
    if (!IsWindow(dlg)) return nullptr;
    // Moving g_pending out empties it, so a second dialog created from within this one's handlers
    // cannot pick up the wrong state. A window made directly from the class finds nothing pending
    // and gets a blank state without a dialog procedure.
    return AttachState(dlg, g_pending ? std::move(g_pending) : std::make_unique<DialogState>());
}

// Holds the font with the base units measured from it. own says whether the dialog has to delete
// the font; ChooseFont sets it only when CreateFont succeeded.
struct FontChoice {
    HFONT font = 0;
    bool own = false;
    int baseX = 8, baseY = 16;
};

// Without DS_SETFONT, without a face name, or when the font cannot be made, the font stays 0 and
// the base units are those DialogBaseUnitsOf gives for 0.
FontChoice ChooseFont(const DialogTemplate& t) {
    FontChoice fc;
    if ((t.style & DS_SETFONT) && !t.faceName.empty()) {
        int dpi = 96;
        if (HDC hdc = GetDC(0)) {
            int d = GetDeviceCaps(hdc, LOGPIXELSY);
            if (d > 0) dpi = d;
            ReleaseDC(0, hdc);
        }
        fc.font = CreateFont(PointsToFontHeight(t.pointSize ? t.pointSize : 8, dpi), 0, 0, 0,
                             FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, VARIABLE_PITCH | FF_SWISS,
                             t.faceName.c_str());
        fc.own = fc.font != 0;
    }
    BaseUnits u = DialogBaseUnitsOf(fc.font);
    fc.baseX = u.x;
    fc.baseY = u.y;
    return fc;
}

// Asks the control itself instead of comparing class names, so a button of another class counts
// too if it answers with either push-button code.
bool IsPushButton(HWND hwnd) {
    LRESULT code = SendMessage(hwnd, WM_GETDLGCODE, 0, 0);
    return (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

void ShowAsDefault(HWND btn, bool on) {
    if (!btn || !IsWindow(btn) || !IsPushButton(btn)) return;
    SendMessage(btn, BM_SETSTYLE, on ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

// Gives the focus back to the control that had it, or to the first tab stop
// (an edit field that gets it so for the first time has its text selected).
void FocusInitial(HWND dlg, DialogState* st) {
    HWND f = st->focusSaved;
    // The saved handle may be stale: the control can have been destroyed or moved out of the
    // dialog since.
    bool first = !f || !IsWindow(f) || !IsChild(dlg, f);
    if (first) f = GetNextDlgTabItem(dlg, 0, FALSE);
    if (!f || GetFocus() == f) return;
    SetFocus(f);
    // Only a first visit selects the text; coming back to a field leaves the user's selection
    // alone.
    if (first && (SendMessage(f, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL))
        SendMessage(f, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF));
}

bool ModalDone(void* ctx) {
    HWND dlg = HWND(reinterpret_cast<uintptr_t>(ctx));
    DialogState* st = DialogOf(dlg);
    // A dialog whose state is gone counts as finished; otherwise the loop would wait for an end
    // that can no longer come.
    return !st || st->ended;
}

LRESULT DefDlgDefaults(HWND dlg, DialogState* st, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_ERASEBKGND: {
        HDC hdc = HDC(wParam);
        RECT rc;
        GetClientRect(dlg, &rc);
        // The dialog asks itself for its background, which lets the dialog procedure supply a
        // brush. If it declines, the WM_CTLCOLOR case below answers.
        HBRUSH b = HBRUSH(SendMessage(dlg, WM_CTLCOLOR, wParam, MAKELPARAM(dlg, CTLCOLOR_DLG)));
        if (!b) b = DefaultCtlColor(hdc, CTLCOLOR_DLG);
        FillRect(hdc, &rc, b);
        return 1;
    }
    case WM_CTLCOLOR: return LRESULT(DefaultCtlColor(HDC(wParam), HIWORD(lParam)));
    // Closing only becomes a Cancel command, so the dialog procedure decides what happens. A
    // disabled Cancel button refuses the close with a beep; with no such button the command is
    // still posted, with control handle 0.
    case WM_CLOSE: {
        HWND cancel = GetDlgItem(dlg, IDCANCEL);
        if (cancel && !IsWindowEnabled(cancel)) {
            MessageBeep(0);
            return 0;
        }
        PostMessage(dlg, WM_COMMAND, IDCANCEL, MAKELPARAM(cancel, BN_CLICKED));
        return 0;
    }
    case WM_SETFONT: st->font = HFONT(wParam); return 0;
    case WM_GETFONT: return LRESULT(st->font);
    case DM_GETDEFID:
        if (st->defId) return MAKELRESULT(st->defId, DC_HASDEFID);
        return 0;
    case DM_SETDEFID: {
        // Read before defId is overwritten, or the button that must lose the default look could
        // not be found.
        HWND old = st->defId ? GetDlgItem(dlg, st->defId) : 0;
        st->defId = wParam;
        HWND now = GetDlgItem(dlg, wParam);
        // Only redraw the look when the focus is not on another push button.
        HWND focus = GetFocus();
        bool focusOnPush = focus && IsChild(dlg, focus) && IsPushButton(focus);
        if (!focusOnPush) {
            if (old != now) ShowAsDefault(old, false);
            ShowAsDefault(now, true);
            st->shownDefault = now;
        }
        return TRUE;
    }
    case WM_NEXTDLGCTL: {
        HWND target;
        // A nonzero low word makes wParam the control to go to; otherwise wParam is a direction,
        // nonzero meaning backwards. The search starts from the dialog's direct child, since the
        // focus may sit deeper, as in the edit field inside a combo box.
        if (LOWORD(lParam))
            target = HWND(wParam);
        else
            target = GetNextDlgTabItem(dlg, DialogChildOf(dlg, GetFocus()), wParam != 0);
        if (target) {
            SetFocus(target);
            if (SendMessage(target, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
                SendMessage(target, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF));
        }
        return 0;
    }
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND f = GetFocus();
            // Remembered so that FocusInitial can return to this control when the dialog becomes
            // active again.
            if (f && IsChild(dlg, f)) st->focusSaved = f;
        } else if (!HIWORD(lParam)) {
            // Reached only when the window is not minimised, as its controls are then there to
            // take the focus.
            FocusInitial(dlg, st);
        }
        return 0;
    case WM_SETFOCUS: FocusInitial(dlg, st); return 0;
    case WM_SHOWWINDOW:
        if (!wParam) {
            HWND f = GetFocus();
            if (f && IsChild(dlg, f)) st->focusSaved = f;
        }
        return DefWindowProc(dlg, msg, wParam, lParam);
    default: return DefWindowProc(dlg, msg, wParam, lParam);
    }
}

} // namespace

DialogState* DialogOf(HWND hwnd) {
    return StateOf<DialogState>(hwnd);
}

DialogState::~DialogState() {
    if (ownFont && font) DeleteObject(font);
}

// Climbs from a control to the window that can own a dialog or be disabled for it. Null gives
// null, and a child without a parent is returned itself.
HWND TopLevelOf(HWND hwnd) {
    while (hwnd && (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD)) {
        HWND p = GetParent(hwnd);
        if (!p) break;
        hwnd = p;
    }
    return hwnd;
}

// Finds the nearest dialog above the control, never the control itself. It stops after the first
// window that is no child, because GetParent of a popup gives its owner and the search would run
// into another window's dialog.
HWND DialogOfControl(HWND ctl) {
    for (HWND h = GetParent(ctl); h; h = GetParent(h)) {
        if (DialogOf(h)) return h;
        if (!(GetWindowLong(h, GWL_STYLE) & WS_CHILD)) break;
    }
    return 0;
}

// For the edit field inside a combo box this gives the combo box. The dialog itself, null and
// windows outside the dialog give 0.
HWND DialogChildOf(HWND dlg, HWND hwnd) {
    while (hwnd && hwnd != dlg) {
        HWND p = GetParent(hwnd);
        if (p == dlg) return hwnd;
        if (!(GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD)) return 0;
        hwnd = p;
    }
    return 0;
}

bool HasClass(HWND hwnd, const char* name) {
    char buf[64];
    int n = GetClassName(hwnd, buf, sizeof buf);
    return n > 0 && strcasecmp(buf, name) == 0;
}

// A focused push button wears the default look; with the focus elsewhere the look returns to the
// button in defId. If OK is the default, moving to Cancel marks Cancel, and moving on to an edit
// field marks OK again. defId itself does not change.
void ControlFocusChanged(HWND ctl, bool gained) {
    HWND dlg = DialogOfControl(ctl);
    DialogState* st = dlg ? DialogOf(dlg) : nullptr;
    if (!st || !gained) return;
    HWND child = DialogChildOf(dlg, ctl);
    st->focusSaved = ctl;
    HWND def = st->defId ? GetDlgItem(dlg, st->defId) : 0;
    HWND want = child && IsPushButton(child) ? child : def;
    if (want == st->shownDefault) return;
    if (st->shownDefault) ShowAsDefault(st->shownDefault, false);
    ShowAsDefault(want, true);
    st->shownDefault = want;
}

std::optional<DialogTemplate> LoadDialogTemplate(HINSTANCE inst, LPCSTR name) {
    (void)inst;
    const VstResource* res = vst::kernel::FindResourceEntry(name, RT_DIALOG);
    if (!res) return std::nullopt;
    return ParseDialogTemplate(res->data, res->size);
}

// Makes the window, then its controls, then sends WM_INITDIALOG, and only then may show a modeless
// dialog. The program's handlers run in between and can destroy the dialog, hence the repeated
// lookups of its state. Returns 0 on failure or if the dialog did not survive.
HWND CreateDialogFrom(HINSTANCE inst, const DialogTemplate& t, HWND owner, DLGPROC proc,
                      LPARAM param, bool modal) {
    FontChoice fc = ChooseFont(t);
    auto st = std::make_unique<DialogState>();
    st->proc = proc;
    st->inst = inst;
    st->font = fc.font;
    st->ownFont = fc.own;
    st->baseX = fc.baseX;
    st->baseY = fc.baseY;
    st->modal = modal;

    // WS_VISIBLE is held back so that the dialog does not appear half built. The window is made a
    // popup even if the template asks for a child.
    DWORD style = t.style & ~(WS_VISIBLE | DS_SETFONT);
    style &= ~WS_CHILD;
    style |= WS_POPUP;
    DWORD exStyle = (t.style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0;

    RECT rc;
    // The template gives the size of the client area; the next call grows it by frame, caption and
    // menu, which makes rc.left and rc.top zero or negative.
    SetRect(&rc, 0, 0, DluToPixelsX(t.cx, fc.baseX), DluToPixelsY(t.cy, fc.baseY));
    AdjustWindowRectEx(&rc, style, !t.menu.empty(), exStyle);
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    POINT pt{int16_t(DluToPixelsX(t.x, fc.baseX)), int16_t(DluToPixelsY(t.y, fc.baseY))};
    HWND ownerTop = TopLevelOf(owner);
    // Placed from the owner's client area; an owner shown as an icon (or none)
    // gives its monitor's work area (the pointer's monitor without an owner),
    // and DS_ABSALIGN the screen.
    display::Monitor mon = MonitorOfWindow(ownerTop);
    if (ownerTop && !(t.style & DS_ABSALIGN) && !IsIconic(ownerTop)) {
        ClientToScreen(ownerTop, &pt);
    } else if (!(t.style & DS_ABSALIGN)) {
        pt.x = int16_t(pt.x + mon.work.left);
        pt.y = int16_t(pt.y + mon.work.top);
    }
    // Adding the negative border offsets puts the client area, not the frame, at the template's
    // position: with pt.y at 100 and rc.top at -20 the window starts at 80.
    int x = pt.x + rc.left, y = pt.y + rc.top;
    // Kept wholly on that monitor, never across a seam.
    if (t.style & DS_ABSALIGN) mon = MonitorOfRect(Rect{x, y, x + w, y + h});
    Rect kept = KeepInside(Rect{x, y, x + w, y + h}, mon.work);
    x = kept.left;
    y = kept.top;

    HMENU menu = 0;
    if (!t.menu.empty()) {
        const char* m = t.menu.c_str();
        // A menu name such as "#101" stands for the resource number 101.
        if (m[0] == '#')
            menu = LoadTemplateMenu(inst, MAKEINTRESOURCE(std::atoi(m + 1)));
        else
            menu = LoadTemplateMenu(inst, m);
    }
    const char* cls = t.className.empty() ? "#32770" : t.className.c_str();
    // Handed over before the window is made, since messages already arrive inside CreateWindowEx
    // and the dialog procedure has to see them.
    g_pending = std::move(st);
    HWND dlg = CreateWindowEx(exStyle, cls, t.caption.c_str(), style, x, y, w, h, ownerTop, menu,
                              inst, nullptr);
    if (!dlg) {
        // If creation failed before any message adopted the state, it would otherwise go to the
        // next dialog. The menu was given to no surviving window, so it is destroyed here as well.
        g_pending.reset();
        if (menu && UpperParts().destroyMenu) UpperParts().destroyMenu(menu);
        return 0;
    }
    // Adopt, not DialogOf: a template class with its own procedure may not have called DefDlgProc
    // yet, and the state must be attached before g_pending is used again.
    DialogState* ds = Adopt(dlg);
    // DWL_DLGPROC holds a token of the procedure (a host pointer does not fit a LONG).
    WNDCLASS wc{};
    char cls32[64];
    // A template may name a class of its own with fewer extra bytes; the slot is written only
    // where the class reserves room for it.
    if (GetClassName(dlg, cls32, sizeof cls32) && GetClassInfo(inst, cls32, &wc) &&
        wc.cbWndExtra >= DLGWINDOWEXTRA)
        SetWindowLong(dlg, DWL_DLGPROC, LONG(uintptr_t(ds->proc)));
    if (t.style & DS_SETFONT) SendMessage(dlg, WM_SETFONT, WPARAM(fc.font), FALSE);
    ds = DialogOf(dlg);

    for (const DialogItem& it : t.items) {
        // Whatever the template says, an item is created as a child of the dialog.
        DWORD cstyle = (it.style | WS_CHILD) & ~WS_POPUP;
        int cx = DluToPixelsX(it.x, fc.baseX), cy = DluToPixelsY(it.y, fc.baseY);
        int cw = DluToPixelsX(it.cx, fc.baseX), ch = DluToPixelsY(it.cy, fc.baseY);
        void* create = it.extra.empty() ? nullptr : const_cast<uint8_t*>(it.extra.data());
        HWND ctl = CreateWindowEx(WS_EX_NOPARENTNOTIFY, it.className.c_str(), it.text.c_str(),
                                  cstyle, cx, cy, cw, ch, dlg, HMENU(it.id), inst, create);
        // One control that cannot be made voids the whole dialog; destroying the window takes the
        // earlier controls with it.
        if (!ctl) {
            DestroyWindow(dlg);
            return 0;
        }
        SendMessage(ctl, WM_SETFONT, WPARAM(fc.font), FALSE);
        ds = DialogOf(dlg);
        // The first default push button in template order wins. Recording it as shownDefault lets
        // ControlFocusChanged know which button has to lose the look later.
        if (ds && !ds->defId && HasClass(ctl, "button") && (it.style & 0x0F) == BS_DEFPUSHBUTTON) {
            ds->defId = it.id;
            ds->shownDefault = ctl;
        }
    }
    if (!ds) return 0;

    HWND first = GetNextDlgTabItem(dlg, 0, FALSE);
    // Sent once all controls exist. A nonzero answer asks for the focus to go to the first tab
    // stop; zero means the procedure has dealt with the focus, and the place it chose is saved
    // below.
    LRESULT r = SendMessage(dlg, WM_INITDIALOG, WPARAM(first), param);
    if (!IsWindow(dlg)) return 0;
    ds = DialogOf(dlg);
    if (!ds) return 0;
    if (r && first) {
        ds->focusSaved = first;
        SetFocus(first);
        if (SendMessage(first, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
            SendMessage(first, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF));
    } else {
        HWND f = GetFocus();
        if (f && IsChild(dlg, f)) ds->focusSaved = f;
    }
    // A modal dialog stays hidden here, because RunModal shows it just before its loop.
    if (!modal && (t.style & WS_VISIBLE)) {
        ShowWindow(dlg, SW_SHOWNORMAL);
        UpdateWindow(dlg);
    }
    return dlg;
}

// Returns the value given to EndDialog, -1 when the dialog could not be created, and 0 when it was
// destroyed before its result could be read.
int RunModal(HINSTANCE inst, const DialogTemplate& t, HWND owner, DLGPROC proc, LPARAM param) {
    HWND ownerTop = TopLevelOf(owner);
    bool disabled = false;
    // Only an owner that was enabled is disabled, and only then enabled again, so an owner already
    // blocked by another dialog stays blocked.
    if (ownerTop && IsWindowEnabled(ownerTop)) {
        EnableWindow(ownerTop, FALSE);
        disabled = true;
    }
    HWND dlg = CreateDialogFrom(inst, t, ownerTop, proc, param, true);
    if (!dlg) {
        if (disabled) EnableWindow(ownerTop, TRUE);
        return -1;
    }
    DialogState* st = DialogOf(dlg);
    // If WM_INITDIALOG already called EndDialog, the dialog is never shown and the loop never
    // starts.
    if (st && !st->ended) {
        ShowWindow(dlg, SW_SHOWNORMAL);
        UpdateWindow(dlg);
        st = DialogOf(dlg);
        if (st && st->focusSaved && IsWindow(st->focusSaved) && GetFocus() != st->focusSaved)
            SetFocus(st->focusSaved);
        ModalLoop(ModalDone, reinterpret_cast<void*>(uintptr_t(dlg)), dlg);
    }
    st = DialogOf(dlg);
    int result = st ? st->result : 0;
    // Enabled before the dialog is hidden: a disabled owner cannot be activated, and the system
    // would bring some other window forward.
    if (disabled && IsWindow(ownerTop)) EnableWindow(ownerTop, TRUE);
    if (IsWindow(dlg)) {
        ShowWindow(dlg, SW_HIDE);
        DestroyWindow(dlg);
    }
    if (ownerTop && IsWindow(ownerTop) && IsWindowVisible(ownerTop)) SetActiveWindow(ownerTop);
    return result;
}

// Takes the messages of all the thread's windows, so the others keep painting and working. The
// condition is tested before each message, which is how a flag set by EndDialog in a handler ends
// the loop. Returns false only on WM_QUIT.
bool ModalLoop(bool (*done)(void* ctx), void* ctx, HWND dialog) {
    MSG msg;
    while (!done(ctx)) {
        if (!GetMessage(&msg, 0, 0, 0)) {
            // WM_QUIT has been taken out of the queue here, so it is posted again with its exit
            // code for the loop outside to end as well.
            PostQuitMessage(int(msg.wParam));
            return false;
        }
        if (dialog && IsWindow(dialog) && IsDialogMessage(dialog, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return true;
}

// ---- The dialogs' start ---------------------------------------------------------

const ClassSpec kDialogClassSpec = {
    "#32770", DefDlgProc, CS_GLOBALCLASS | CS_SAVEBITS | CS_DBLCLKS, IDC_ARROW, 0, DLGWINDOWEXTRA};

// The template items name these classes, so they have to be registered before a dialog that uses
// them is created. CS_GLOBALCLASS lets every module find them.
void InitDialogs() {
    static const ClassSpec kClasses[] = {
        kDialogClassSpec,
        {"button", ButtonProc, CS_GLOBALCLASS | CS_DBLCLKS, IDC_ARROW, 0, 0},
        {"static", StaticProc, CS_GLOBALCLASS, IDC_ARROW, 0, 0},
        {"edit", EditProc, CS_GLOBALCLASS | CS_DBLCLKS, IDC_IBEAM, 0, 0},
        {"listbox", ListBoxProc, CS_GLOBALCLASS | CS_DBLCLKS, IDC_ARROW, 0, 0},
        {"combobox", ComboProc, CS_GLOBALCLASS | CS_DBLCLKS, IDC_ARROW, 0, 0},
        {"scrollbar", ScrollBarProc, CS_GLOBALCLASS | CS_DBLCLKS, IDC_ARROW, 0, 0},
        {"vst_MsgIcon", IconProc, CS_GLOBALCLASS, nullptr, 0, 0},
    };
    for (const ClassSpec& spec : kClasses)
        RegisterClassSpec(spec);
}

} // namespace vst::user

using namespace vst::user;

// The dialog procedure sees each message first, and the defaults run only if it returns 0. It may
// destroy the dialog, so the state is looked up again before it is used.
LRESULT DefDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    DialogState* st = Adopt(dlg);
    if (!st) return DefWindowProc(dlg, msg, wParam, lParam);
    if (DLGPROC proc = st->proc) {
        BOOL r = proc(dlg, msg, wParam, lParam);
        // The last message goes on to the default procedure whatever the dialog procedure
        // answered, so that its cleanup is not skipped.
        if (msg == WM_NCDESTROY) return DefWindowProc(dlg, msg, wParam, lParam);
        st = DialogOf(dlg);
        if (r) {
            switch (msg) {
            // For these messages the answer itself is the result, such as the brush for
            // WM_CTLCOLOR. For others a nonzero answer only means handled: to return 5, the
            // procedure stores 5 in DWL_MSGRESULT and returns TRUE.
            case WM_CTLCOLOR:
            case WM_COMPAREITEM:
            case WM_VKEYTOITEM:
            case WM_CHARTOITEM:
            case WM_QUERYDRAGICON:
            case WM_INITDIALOG: return LRESULT(r);
            default: return IsWindow(dlg) ? GetWindowLong(dlg, DWL_MSGRESULT) : 0;
            }
        }
        if (!st) return DefWindowProc(dlg, msg, wParam, lParam);
    }
    if (msg == WM_NCDESTROY) return DefWindowProc(dlg, msg, wParam, lParam);
    // An unhandled WM_INITDIALOG answers FALSE, which makes CreateDialogFrom leave the focus where
    // it is.
    if (msg == WM_INITDIALOG) return FALSE;
    return DefDlgDefaults(dlg, st, msg, wParam, lParam);
}

int DialogBoxParam(HINSTANCE inst, LPCSTR templ, HWND owner, DLGPROC proc, LPARAM param) {
    auto t = LoadDialogTemplate(inst, templ);
    if (!t) return -1;
    return RunModal(inst, *t, owner, proc, param);
}

int DialogBox(HINSTANCE inst, LPCSTR templ, HWND owner, DLGPROC proc) {
    return DialogBoxParam(inst, templ, owner, proc, 0);
}

int DialogBoxIndirectParam(HINSTANCE inst, const void* templ, HWND owner, DLGPROC proc,
                           LPARAM param) {
    // The caller passes only a pointer, so no size limits the parsing; the memory must hold a
    // complete template.
    auto t = ParseDialogTemplateUnbounded(templ);
    if (!t) return -1;
    return RunModal(inst, *t, owner, proc, param);
}

HWND CreateDialogParam(HINSTANCE inst, LPCSTR templ, HWND owner, DLGPROC proc, LPARAM param) {
    auto t = LoadDialogTemplate(inst, templ);
    if (!t) return 0;
    return CreateDialogFrom(inst, *t, owner, proc, param, false);
}

HWND CreateDialog(HINSTANCE inst, LPCSTR templ, HWND owner, DLGPROC proc) {
    return CreateDialogParam(inst, templ, owner, proc, 0);
}

HWND CreateDialogIndirectParam(HINSTANCE inst, const void* templ, HWND owner, DLGPROC proc,
                               LPARAM param) {
    auto t = ParseDialogTemplateUnbounded(templ);
    if (!t) return 0;
    return CreateDialogFrom(inst, *t, owner, proc, param, false);
}

// Destroys nothing. For a modal dialog it only sets the flag and the result; RunModal then leaves
// its loop, enables the owner and destroys the window. A modeless dialog is merely hidden, and its
// creator still has to destroy it. A window without dialog state is ignored.
void EndDialog(HWND dlg, int result) {
    DialogState* st = DialogOf(dlg);
    if (!st) return;
    st->ended = true;
    st->result = result;
    if (!st->modal) ShowWindow(dlg, SW_HIDE);
}
