// What the dialog manager, the controls, the message box, the control library and
// the common dialogs share inside the platform: dialog state, private messages,
// class registration and the small drawing helpers of the 3.1 look.
#pragma once
#include "user/mnemonic.h"
#include "user/dlg_template.h"
#include "windows.h"
#include <memory>
#include <string>
#include <unordered_map>

namespace vst::user {

// Called once at start-up after InitMenus: the dialog class, the control
// classes and the message box.
void InitDialogs();

// ---- Private messages of our controls (below WM_KEYFIRST, unused by 3.x) ----
#define VST_SBM_SETPOS 0x00E0 // wParam pos, lParam redraw; the previous position
#define VST_SBM_GETPOS 0x00E1
#define VST_SBM_SETRANGE 0x00E2  // wParam min, lParam max (low word: redraw in high bit)
#define VST_SBM_GETRANGE 0x00E3  // MAKELONG(min, max)
#define VST_BM_CLICK 0x00F5      // a button acts as if clicked (mnemonics, arrows)
#define VST_LB_SETCOMBO 0x00F8   // wParam: the combo box a list box drops for
#define VST_LB_ITEMFROMPT 0x00F9 // lParam MAKELONG(x, y) client point; index or -1
#define VST_CB_LISTDONE 0x00FA   // list to combo: wParam 1 = chosen, 0 = cancelled
#define VST_EM_SETCOMBO 0x00FB   // wParam: the combo box an edit field belongs to

// ---- Dialogs ------------------------------------------------------------------
struct DialogState {
    DLGPROC proc = nullptr;
    HINSTANCE inst = 0;
    HFONT font = 0; // the dialog font (0 = the system font)
    bool ownFont = false;
    int baseX = 8, baseY = 16;
    bool modal = false;
    bool ended = false;
    int result = 0;
    HWND focusSaved = 0;   // the control that gets the focus back
    int defId = 0;         // DM_SETDEFID; 0 = none known
    HWND shownDefault = 0; // the push button drawn as default now
};

// The state of a dialog window (nullptr for other windows).
DialogState* DialogOf(HWND hwnd);
// The dialog (top-level dialog window) that holds a control, or 0.
HWND DialogOfControl(HWND ctl);
// The child of `dlg` that is or holds `hwnd` (combo box edit fields), or 0.
HWND DialogChildOf(HWND dlg, HWND hwnd);

// Creates a dialog from a parsed template. `modal` leaves it hidden for the
// modal loop. Returns 0 when the dialog or one of its controls cannot be made.
HWND CreateDialogFrom(HINSTANCE inst, const DialogTemplate& t, HWND owner, DLGPROC proc,
                      LPARAM param, bool modal);
// Runs a dialog modally: disables the owner's top-level window, loops until
// EndDialog, re-enables the owner and destroys the dialog. -1 when it could not be made.
int RunModal(HINSTANCE inst, const DialogTemplate& t, HWND owner, DLGPROC proc, LPARAM param);
// Reads a template resource (by name or number) of an instance.
std::optional<DialogTemplate> LoadDialogTemplate(HINSTANCE inst, LPCSTR name);
// Registers a dialog class that behaves as the standard one (window procedure
// DefDlgProc, DLGWINDOWEXTRA bytes).
bool RegisterDialogClass(const char* name);
// Controls report focus changes so the dialog keeps its default push button.
void ControlFocusChanged(HWND ctl, bool gained);
// The top-level window of a window (itself when top-level).
HWND TopLevelOf(HWND hwnd);
// Does a window's class name equal `name` (case-insensitive)?
bool HasClass(HWND hwnd, const char* name);

// ---- Control classes (ctl_*.cpp) -------------------------------------------------
void RegisterButtonClass(const char* name);
void RegisterStaticClass(const char* name, bool cpStatic);
void RegisterEditClass();
void RegisterListBoxClass();
void RegisterComboBoxClass();
void RegisterScrollBarClass();
void InitMessageBox();
// For tests: how many times MessageBeep was called.
unsigned BeepCount();

// The list box's directory listing (LB_DIR, CB_DIR): adds matching names.
#define VST_DDL_READWRITE 0x0000
int ListDirectory(HWND list, UINT attrs, const char* pattern, bool combo);

// ---- Helpers shared by the controls (ctl_draw.cpp) ----------------------------------
// WM_COMMAND to the parent (or the combo box a list drops for).
void NotifyParent(HWND ctl, WORD code);
// Asks the parent for the colours of a control (WM_CTLCOLOR); the defaults when
// the parent gives none. The brush is never the caller's to delete.
HBRUSH ControlColors(HWND ctl, HDC hdc, int type);
// Default answer to WM_CTLCOLOR: window colours.
HBRUSH DefaultCtlColor(HDC hdc, int type);

// A solid brush of a colour: a stock brush when one matches, else its own.
class SolidBrush {
  public:
    explicit SolidBrush(COLORREF c);
    ~SolidBrush();
    SolidBrush(const SolidBrush&) = delete;
    SolidBrush& operator=(const SolidBrush&) = delete;
    HBRUSH get() const { return brush_; }

  private:
    HBRUSH brush_ = 0;
    bool own_ = false;
};
// The window brush (stock white by default), for WM_CTLCOLOR answers.
HBRUSH WindowBrush();

// Selects a font into a DC for a scope (0 = leave the DC's font).
class FontScope {
  public:
    FontScope(HDC hdc, HFONT font);
    ~FontScope();
    FontScope(const FontScope&) = delete;
    FontScope& operator=(const FontScope&) = delete;

  private:
    HDC hdc_;
    HGDIOBJ old_ = 0;
};

void FillSolid(HDC hdc, const RECT& rc, COLORREF c);
void FillSolid(HDC hdc, int x, int y, int cx, int cy, COLORREF c);
void FrameSolid(HDC hdc, const RECT& rc, COLORREF c);
// The caption of a group frame in rc: the text one line high from 8 pixels in,
// over the frame's top edge, which is cleared with bk two pixels before it;
// grey when the window is disabled. Returns the cleared rectangle.
RECT DrawFrameCaption(HWND h, HDC hdc, const RECT& rc, int lineH, const std::string& text,
                      HBRUSH bk);
// A dotted focus rectangle (every other pixel, black).
void DrawFocusDots(HDC hdc, const RECT& rc);
// A 3-D edge: raised (light top-left, shadow bottom-right) or sunken.
void DrawEdge3d(HDC hdc, const RECT& rc, bool raised, int depth);
// A grey push-button face of the 3.1 look in rc (frame, bevel).
void DrawPushFace(HDC hdc, const RECT& rc, bool pushed, bool isDefault);
// A small solid triangle pointing down, centred in rc (combo and scroll arrows),
// or up/left/right.
enum class Arrow { Up, Down, Left, Right };
void DrawArrow(HDC hdc, const RECT& rc, Arrow dir, COLORREF c);
// Text metrics of a font (0 = system font).
TEXTMETRIC FontMetrics(HFONT font);
int TextWidth(HDC hdc, const std::string& s);
// The window text as a std::string.
std::string WindowText(HWND hwnd);

// Per-window state of a control class, kept by handle.
template <class T> class ControlTable {
  public:
    T* get(HWND h) {
        auto it = map_.find(h);
        return it == map_.end() ? nullptr : it->second.get();
    }
    T* make(HWND h) {
        auto& p = map_[h];
        p = std::make_unique<T>();
        return p.get();
    }
    void erase(HWND h) { map_.erase(h); }
    // The state a message to `h` works on, made (and given to `init`) on the
    // first message; nullptr only for WM_NCDESTROY of a window that never had
    // any (nothing to free).
    template <class Init> T* forMessage(HWND h, UINT msg, Init init) {
        if (T* t = get(h)) return t;
        if (msg == WM_NCDESTROY) return nullptr;
        T* t = make(h);
        init(*t);
        return t;
    }
    T* forMessage(HWND h, UINT msg) {
        return forMessage(h, msg, [](T&) {});
    }

  private:
    std::unordered_map<HWND, std::unique_ptr<T>> map_;
};

} // namespace vst::user
