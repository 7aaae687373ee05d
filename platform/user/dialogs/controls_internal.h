// The control classes of USER: registering them, the helpers they share
// (notifying and colouring through the parent, the window text, painting,
// the mouse capture they hold) and the table through which each control
// class reaches the state it keeps with its windows.
#pragma once
#include "user/core/classspec.h"
#include "user/core/window_state.h"
#include "windows.h"
#include <memory>
#include <string>

namespace vst::user {

// The dialogs' start (dialog.cpp): registers the dialog class, the controls
// and the message box's icon.
void InitDialogs();
// The dialog class's description, for classes that behave as "#32770".
extern const ClassSpec kDialogClassSpec;

// The window procedures of the control classes (ctl_*.cpp, msgbox.cpp).
LRESULT CALLBACK ButtonProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK StaticProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam);
// "CPStatic" of the control library: a static whose styles above SS_ICON draw
// as SS_LEFT.
LRESULT CALLBACK CpStaticProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK EditProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ListBoxProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ComboProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ScrollBarProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam);
// The message box's icon control ("vst_MsgIcon").
LRESULT CALLBACK IconProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam);

// The list box's directory listing (LB_DIR, CB_DIR): adds matching names.
#define VST_DDL_READWRITE 0x0000
int ListDirectory(HWND list, UINT attrs, const char* pattern, bool combo);

// ---- Helpers shared by the controls (ctl_draw.cpp) ---------------------------
// WM_COMMAND to the parent (or the combo box a list drops for).
void NotifyParent(HWND ctl, WORD code);
// Asks the parent for the colours of a control (WM_CTLCOLOR); the defaults when
// the parent gives none. The brush is never the caller's to delete.
HBRUSH ControlColors(HWND ctl, HDC hdc, int type);
// Default answer to WM_CTLCOLOR: window colours.
HBRUSH DefaultCtlColor(HDC hdc, int type);

// WM_GETTEXT's answer: s copied into the caller's buffer `buf` of `cb` bytes,
// cut to fit and ended by a 0; the number of characters copied (0 without a
// buffer).
LRESULT CopyTextOut(const std::string& s, WPARAM cb, LPARAM buf);

// A control's WM_PAINT: BeginPaint for its life, EndPaint when it ends, and the
// client rectangle. False when there is nothing to paint on.
class ControlPaint {
  public:
    explicit ControlPaint(HWND h);
    ~ControlPaint();
    ControlPaint(const ControlPaint&) = delete;
    ControlPaint& operator=(const ControlPaint&) = delete;
    explicit operator bool() const { return hdc_ != 0; }
    HDC hdc() const { return hdc_; }
    const RECT& client() const { return client_; }

  private:
    HWND hwnd_;
    PAINTSTRUCT ps_{};
    HDC hdc_ = 0;
    RECT client_{};
};

// WM_SETFONT of a control that only keeps its font: kept in `font`, and the
// control redrawn when lParam asks.
LRESULT ControlSetFont(HWND h, HFONT& font, WPARAM wParam, LPARAM lParam);

// Whether pt (client coordinates) lies in the control's client area.
bool InClient(HWND h, POINT pt);
// Lets go of the mouse a control holds while `tracking` is set, and clears it;
// false when it held none.
bool EndTracking(bool& tracking);

// The background and text colour of a line of a list (the list box, the
// combo box's field): the highlight when selected, else `fg` on what is there.
void HighlightItem(HDC hdc, const RECT& rc, bool selected, COLORREF fg);

// Per-window state of a control class, kept in the control slot of the
// window (window_state.h) and released with it.
template <class T> class ControlTable {
    struct Held : WindowState {
        static constexpr WindowSlot kSlot = WindowSlot::Control;
        T state;
    };

  public:
    T* get(HWND h) {
        Held* held = StateOf<Held>(h);
        return held ? &held->state : nullptr;
    }
    // Fresh state for the window; nullptr for a handle that is no window.
    T* make(HWND h) {
        Held* held = MakeState<Held>(h);
        return held ? &held->state : nullptr;
    }
    // The state a message to `h` works on, made (and given to `init`) on the
    // first message; nullptr for WM_NCDESTROY of a window that never had any
    // (nothing to free) and for a handle that is no window.
    template <class Init> T* forMessage(HWND h, UINT msg, Init init) {
        if (T* t = get(h)) return t;
        if (msg == WM_NCDESTROY) return nullptr;
        T* t = make(h);
        if (t) init(*t);
        return t;
    }
    T* forMessage(HWND h, UINT msg) {
        return forMessage(h, msg, [](T&) {});
    }
};

} // namespace vst::user
