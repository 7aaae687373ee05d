// USER, the window manager: window classes and windows, messages and the queue,
// painting, scroll bars, focus and capture, cursors and icons, system metrics
// and colours, the rectangle helpers, strings (LoadString, wsprintf) and timers.
// What USER does above it (menus, dialogs, the clipboard, help) is user_parts.h.
#pragma once
#include "win16/types.h"

// ---- Window messages -------------------------------------------------------
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUERYENDSESSION 0x0011
#define WM_QUIT 0x0012
#define WM_QUERYOPEN 0x0013
#define WM_ERASEBKGND 0x0014
#define WM_SYSCOLORCHANGE 0x0015
#define WM_ENDSESSION 0x0016
#define WM_SHOWWINDOW 0x0018
#define WM_CTLCOLOR 0x0019
#define WM_WININICHANGE 0x001A
#define WM_ACTIVATEAPP 0x001C
#define WM_FONTCHANGE 0x001D
#define WM_CANCELMODE 0x001F
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_CHILDACTIVATE 0x0022
#define WM_QUEUESYNC 0x0023
#define WM_GETMINMAXINFO 0x0024
#define WM_PAINTICON 0x0026
#define WM_ICONERASEBKGND 0x0027
#define WM_NEXTDLGCTL 0x0028
#define WM_DRAWITEM 0x002B
#define WM_MEASUREITEM 0x002C
#define WM_DELETEITEM 0x002D
#define WM_VKEYTOITEM 0x002E
#define WM_CHARTOITEM 0x002F
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_QUERYDRAGICON 0x0037
#define WM_COMPAREITEM 0x0039
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
// WM_NCCREATE reaches a window procedure before WM_CREATE, and WM_NCDESTROY after WM_DESTROY, so
// per-window data that other messages use is freed last in WM_NCDESTROY.
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCCALCSIZE 0x0083
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_NCACTIVATE 0x0086
#define WM_GETDLGCODE 0x0087
#define WM_NCMOUSEMOVE 0x00A0
#define WM_NCLBUTTONDOWN 0x00A1
#define WM_NCLBUTTONUP 0x00A2
#define WM_NCLBUTTONDBLCLK 0x00A3
#define WM_NCRBUTTONDOWN 0x00A4
#define WM_NCRBUTTONUP 0x00A5
#define WM_NCRBUTTONDBLCLK 0x00A6
// WM_KEYFIRST and WM_KEYLAST bound the keyboard range for the filters of GetMessage and
// PeekMessage. WM_KEYFIRST equals WM_KEYDOWN, so the two cannot both be case labels in one switch.
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_DEADCHAR 0x0103
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_SYSDEADCHAR 0x0107
#define WM_KEYLAST 0x0108
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_INITMENU 0x0116
#define WM_INITMENUPOPUP 0x0117
#define WM_MENUSELECT 0x011F
#define WM_MENUCHAR 0x0120
#define WM_ENTERIDLE 0x0121
// The same kind of filter bound as WM_KEYFIRST: 0x0200 to 0x0209 takes in moves and the three
// buttons, but not the WM_NC mouse messages at 0x00A0 to 0x00A6.
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
#define WM_MOUSELAST 0x0209
#define WM_PARENTNOTIFY 0x0210
#define WM_MDICREATE 0x0220
#define WM_MDIDESTROY 0x0221
#define WM_MDIACTIVATE 0x0222
#define WM_MDIRESTORE 0x0223
#define WM_MDINEXT 0x0224
#define WM_MDIMAXIMIZE 0x0225
#define WM_MDITILE 0x0226
#define WM_MDICASCADE 0x0227
#define WM_MDIICONARRANGE 0x0228
#define WM_MDIGETACTIVE 0x0229
#define WM_MDISETMENU 0x0230
#define WM_ENTERSIZEMOVE 0x0231
#define WM_EXITSIZEMOVE 0x0232
#define WM_CUT 0x0300
#define WM_COPY 0x0301
#define WM_PASTE 0x0302
#define WM_CLEAR 0x0303
#define WM_UNDO 0x0304
#define WM_RENDERFORMAT 0x0305
#define WM_RENDERALLFORMATS 0x0306
#define WM_DESTROYCLIPBOARD 0x0307
#define WM_DRAWCLIPBOARD 0x0308
#define WM_PAINTCLIPBOARD 0x0309
#define WM_VSCROLLCLIPBOARD 0x030A
#define WM_SIZECLIPBOARD 0x030B
#define WM_ASKCBFORMATNAME 0x030C
#define WM_CHANGECBCHAIN 0x030D
#define WM_HSCROLLCLIPBOARD 0x030E
#define WM_QUERYNEWPALETTE 0x030F
#define WM_PALETTEISCHANGING 0x0310
#define WM_PALETTECHANGED 0x0311
// Listed out of numeric order: 0x0233 lies just after WM_EXITSIZEMOVE. Its wParam carries the
// HDROP, which is 16 bits wide and so fits.
#define WM_DROPFILES 0x0233
// Numbers from here up are free for a window class's own messages. They mean something only to
// that class, so two classes may use the same number differently.
#define WM_USER 0x0400

// ---- Window styles ---------------------------------------------------------
#define WS_OVERLAPPED 0x00000000L
// The top bit of the style. CREATESTRUCT.style and GetWindowLong hold styles as a signed 32-bit
// LONG, so a popup's style reads as negative there; test it with &, not by comparing sizes.
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
// Both bits of WS_BORDER and WS_DLGFRAME together (0x00800000 | 0x00400000). A window with only a
// border gives a nonzero result for style & WS_CAPTION, so a test for a caption must compare the
// result with the whole mask.
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
// WS_GROUP shares its bit with WS_MINIMIZEBOX, and WS_TABSTOP with WS_MAXIMIZEBOX. Which meaning
// holds depends on the window: the first pair is for controls in a dialog, the second for windows
// with a caption.
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_TILED WS_OVERLAPPED
#define WS_ICONIC WS_MINIMIZE
#define WS_SIZEBOX WS_THICKFRAME
// Adds up to 0x00CF0000. WS_OVERLAPPED contributes no bit, so an overlapped window is known by the
// absence of WS_POPUP and WS_CHILD.
#define WS_OVERLAPPEDWINDOW                                                                        \
    (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)
#define WS_CHILDWINDOW WS_CHILD
// Extended styles are a separate set of bits that overlap nothing above by meaning; they go in the
// exStyle argument of CreateWindowEx, never into style.
#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_NOPARENTNOTIFY 0x00000004L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_ACCEPTFILES 0x00000010L

#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_KEYCVTWINDOW 0x0004
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020
#define CS_CLASSDC 0x0040
#define CS_PARENTDC 0x0080
#define CS_NOKEYCVT 0x0100
#define CS_NOCLOSE 0x0200
#define CS_SAVEBITS 0x0800
#define CS_BYTEALIGNCLIENT 0x1000
#define CS_BYTEALIGNWINDOW 0x2000
#define CS_GLOBALCLASS 0x4000

// The cast makes this -32768, so it compares equal both to the int arguments of CreateWindow and
// to the int16_t fields of CREATESTRUCT. A plain 0x8000 would be 32768 and would match no int16_t.
#define CW_USEDEFAULT ((int16_t)0x8000)

// Describes a window class to RegisterClass, which has to run before CreateWindow can use the
// class name. The procedure and the extra sizes are shared by every window made from the class.
typedef struct tagWNDCLASS {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    // Bytes reserved in each window, reached through GetWindowWord and GetWindowLong with offsets
    // from 0. The highest offset for a LONG is therefore cbWndExtra - 4, and for a WORD cbWndExtra
    // - 2.
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    // Either a brush handle or, by Windows convention, a COLOR_ index plus 1. The 1 is needed
    // because COLOR_SCROLLBAR is 0 and a zero handle means no brush; COLOR_WINDOW (5) is stored as
    // 6.
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
} WNDCLASS, *LPWNDCLASS;

// The arguments of CreateWindowEx as the window procedure sees them, through lParam of WM_NCCREATE
// and WM_CREATE. Sizes and positions run cy, cx, y, x, the reverse of the call, so filling it by
// position would swap them.
typedef struct tagCREATESTRUCT {
    // The param argument of CreateWindow, handed on untouched. It is the usual way to give a new
    // window its own data before any other code can reach it.
    void* lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int16_t cy;
    int16_t cx;
    int16_t y;
    int16_t x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
} CREATESTRUCT, *LPCREATESTRUCT;

// WM_GETMINMAXINFO passes this in lParam already filled with defaults, and the handler changes
// only what it wants. The message can come before WM_NCCREATE, so a handler must not rely on
// window data set up there.
typedef struct tagMINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
} MINMAXINFO, *LPMINMAXINFO;

typedef struct tagWINDOWPLACEMENT {
    UINT length;
    UINT flags;
    UINT showCmd;
    POINT ptMinPosition;
    POINT ptMaxPosition;
    RECT rcNormalPosition; // the restored rectangle, in the parent's coordinates
} WINDOWPLACEMENT, *LPWINDOWPLACEMENT;

// Shared by the two WM_WINDOWPOS messages. Changes made during WM_WINDOWPOSCHANGING alter the
// coming move; by WM_WINDOWPOSCHANGED it has happened and the record only reports it. The SWP_
// bits in flags tell which fields count.
typedef struct tagWINDOWPOS {
    HWND hwnd;
    HWND hwndInsertAfter;
    int16_t x, y, cx, cy;
    UINT flags;
} WINDOWPOS, *LPWINDOWPOS;

// Filled by BeginPaint and given back unchanged to EndPaint. The hdc is good only between those
// two calls, and rcPaint bounds the area that needs drawing, in client coordinates for an ordinary
// window.
typedef struct tagPAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[16];
} PAINTSTRUCT, *LPPAINTSTRUCT;

BOOL RegisterClass(const WNDCLASS* wc);
BOOL UnregisterClass(LPCSTR className, HINSTANCE inst);
BOOL GetClassInfo(HINSTANCE inst, LPCSTR className, WNDCLASS* wc);
int GetClassName(HWND hwnd, LPSTR buf, int size);
WORD GetClassWord(HWND hwnd, int index);
LONG GetClassLong(HWND hwnd, int index);
WORD SetClassWord(HWND hwnd, int index, WORD value);
// Negative indexes name built-in class fields, while offsets from 0 reach the cbClsExtra bytes.
// The handles fit a WORD because handles are 16 bits here.
#define GCW_HBRBACKGROUND (-10)
#define GCW_HCURSOR (-12)
#define GCW_HICON (-14)
#define GCW_STYLE (-26)

// For a WS_CHILD window the menu argument carries the control's id instead of a menu, which is
// what GetDlgCtrlID returns and WM_COMMAND reports.
HWND CreateWindow(LPCSTR className, LPCSTR title, DWORD style, int x, int y, int cx, int cy,
                  HWND parent, HMENU menu, HINSTANCE inst, void* param);
HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y,
                    int cx, int cy, HWND parent, HMENU menu, HINSTANCE inst, void* param);
BOOL DestroyWindow(HWND hwnd);

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
BOOL ShowWindow(HWND hwnd, int cmd); // the previous visibility
// Sends WM_PAINT straight to the window procedure instead of waiting for the queue to empty, and
// does nothing when no area is invalid.
BOOL UpdateWindow(HWND hwnd);
BOOL MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL repaint);

// Special values for the after argument of SetWindowPos. HWND is unsigned 16-bit, so the last two
// become 0xFFFF and 0xFFFE; compare with these names, since a handle never equals a plain -1.
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
#define HWND_TOPMOST ((HWND)-1)
#define HWND_NOTOPMOST ((HWND)-2)
// The SWP_NO bits switch parts of the call off, so flags of 0 move, size, reorder and activate at
// once. To move only, pass SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE (0x0015); cx, cy and after
// are then ignored.
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_DRAWFRAME 0x0020
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOCOPYBITS 0x0100
#define SWP_NOOWNERZORDER 0x0200
#define SWP_NOREPOSITION 0x0200
BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags);
BOOL BringWindowToTop(HWND hwnd);
// Gives screen coordinates, whereas GetClientRect measures from the client area's own corner, so
// its left and top are 0. Use ClientToScreen or ScreenToClient before mixing the two.
void GetWindowRect(HWND hwnd, RECT* rc);
void GetClientRect(HWND hwnd, RECT* rc);
// Turns a wanted client rectangle into the window rectangle to pass to CreateWindow, in place.
// left and top usually become negative for a client area at 0,0, so take the size as right - left
// and bottom - top.
void AdjustWindowRect(RECT* rc, DWORD style, BOOL menu);
void AdjustWindowRectEx(RECT* rc, DWORD style, BOOL menu, DWORD exStyle);
void ClientToScreen(HWND hwnd, POINT* pt);
void ScreenToClient(HWND hwnd, POINT* pt);
HWND WindowFromPoint(POINT pt);
HWND ChildWindowFromPoint(HWND parent, POINT pt);
HWND GetDesktopWindow(void);
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5
HWND GetWindow(HWND hwnd, UINT cmd);
HWND GetTopWindow(HWND hwnd);
HWND GetNextWindow(HWND hwnd, UINT cmd);
HWND GetParent(HWND hwnd);
HWND SetParent(HWND child, HWND parent);
BOOL IsWindow(HWND hwnd);
BOOL IsWindowVisible(HWND hwnd);
BOOL IsWindowEnabled(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable); // the previous disabled state
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);
BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* lpwndpl);
BOOL IsChild(HWND parent, HWND hwnd);
BOOL CloseWindow(HWND hwnd);
BOOL OpenIcon(HWND hwnd);
HWND FindWindow(LPCSTR className, LPCSTR title);
int GetDlgCtrlID(HWND hwnd);
// The letter gives the width: GWL_ indexes go with the Long calls, GWW_ with the Word calls. The
// numbers overlap the class indexes, as -12 is GWW_ID here but GCW_HCURSOR for GetClassWord.
#define GWL_WNDPROC (-4)
#define GWW_HINSTANCE (-6)
#define GWW_HWNDPARENT (-8)
#define GWW_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
WORD GetWindowWord(HWND hwnd, int index);
WORD SetWindowWord(HWND hwnd, int index, WORD value);
LONG GetWindowLong(HWND hwnd, int index);
// A LONG is 32 bits while a host pointer needs 64, so extra window bytes cannot hold a pointer in
// one LONG.
LONG SetWindowLong(HWND hwnd, int index, LONG value);
// Subclassing: the window procedure as a pointer (GWL_WNDPROC does not fit a LONG here).
WNDPROC GetWindowProc(HWND hwnd);
// Fetch the present procedure with GetWindowProc first: the new one must pass on the messages it
// does not handle through CallWindowProc, or the window loses its built-in behaviour.
WNDPROC SetWindowProc(HWND hwnd, WNDPROC proc);
void SetWindowText(HWND hwnd, LPCSTR text);
// size counts the terminating zero but GetWindowTextLength does not, so a buffer for the whole
// text needs that length plus 1.
int GetWindowText(HWND hwnd, LPSTR buf, int size);
int GetWindowTextLength(HWND hwnd);

// ---- Messages and the queue ------------------------------------------------
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Returns before the message is handled, unlike SendMessage, which waits for the result. Anything
// lParam points to must therefore outlive the caller, so a local buffer may be sent but not
// posted.
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// Returns 0 for WM_QUIT, which ends the usual loop; PostQuitMessage is what causes it. first and
// last both 0 mean no filter.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last);
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002
// Does not wait, and returns nonzero for WM_QUIT as for any other message, so a loop built on it
// has to check for WM_QUIT itself.
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT flags);
void WaitMessage(void);
// Call it before DispatchMessage. It leaves msg as it is and posts a separate WM_CHAR for a
// key-down that yields a character.
BOOL TranslateMessage(const MSG* msg);
LONG DispatchMessage(const MSG* msg);
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The screen position packed in one DWORD, x in the low word. MakePointFromLong unpacks it with
// signs kept: 0x0064FFFB gives x = -5 and y = 100.
DWORD GetMessagePos(void);
LONG GetMessageTime(void);
int GetKeyState(int vk);
int GetAsyncKeyState(int vk);
// The number is chosen at run time and is the same for every program that registers the same name,
// so compare it with if; it cannot be a case label.
UINT RegisterWindowMessage(LPCSTR name);

// WM_ACTIVATE
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2
// WM_SIZE
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2
#define SIZENORMAL 0
#define SIZEICONIC 1
#define SIZEFULLSCREEN 2
// Mouse key states (wParam of mouse messages)
#define MK_LBUTTON 0x0001
// Bits that combine: a left drag with Shift held gives 0x0001 | 0x0004 = 0x0005, so test with &
// rather than ==.
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010
// WM_NCHITTEST
#define HTERROR (-2)
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
#define HTSYSMENU 3
#define HTSIZE 4
#define HTGROWBOX 4
#define HTMENU 5
#define HTHSCROLL 6
#define HTVSCROLL 7
#define HTMINBUTTON 8
#define HTREDUCE 8
#define HTMAXBUTTON 9
#define HTZOOM 9
// The eight sizing edges and corners run without a gap from 10 to 17, so a range check finds them.
// HTBORDER, 18, is outside it: the border of a window that cannot be sized.
#define HTLEFT 10
#define HTRIGHT 11
#define HTTOP 12
#define HTTOPLEFT 13
#define HTTOPRIGHT 14
#define HTBOTTOM 15
#define HTBOTTOMLEFT 16
#define HTBOTTOMRIGHT 17
#define HTBORDER 18
// WM_MOUSEACTIVATE
#define MA_ACTIVATE 1
#define MA_ACTIVATEANDEAT 2
#define MA_NOACTIVATE 3

// Virtual keys.
#define VK_LBUTTON 0x01
// These are key codes for WM_KEYDOWN and WM_KEYUP, not characters. The ranges collide: VK_DELETE
// is 0x2E, which in WM_CHAR is a full stop. Letter and digit keys have no names because their
// codes are the ASCII capitals and digits.
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_SELECT 0x29
#define VK_PRINT 0x2A
#define VK_EXECUTE 0x2B
#define VK_SNAPSHOT 0x2C
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_HELP 0x2F
// The ten codes are consecutive, so the digit is vk - VK_NUMPAD0: 0x67 - 0x60 = 7. They differ
// from the digit keys of the main keyboard, 0x30 to 0x39.
#define VK_NUMPAD0 0x60
#define VK_NUMPAD1 0x61
#define VK_NUMPAD2 0x62
#define VK_NUMPAD3 0x63
#define VK_NUMPAD4 0x64
#define VK_NUMPAD5 0x65
#define VK_NUMPAD6 0x66
#define VK_NUMPAD7 0x67
#define VK_NUMPAD8 0x68
#define VK_NUMPAD9 0x69
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SEPARATOR 0x6C
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
// Windows reports F10 with WM_SYSKEYDOWN, since it activates the menu bar, so a WM_KEYDOWN handler
// does not see it.
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91

// ---- Painting --------------------------------------------------------------
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
// Each BeginPaint needs this call, even if nothing was drawn. BeginPaint is also what marks the
// area valid; a WM_PAINT handler that skips it gets WM_PAINT again and again.
void EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
// Only adds to the area to be repainted; drawing waits for WM_PAINT. A null rc means the whole
// client area, and erase asks BeginPaint to clear the background first.
void InvalidateRect(HWND hwnd, const RECT* rc, BOOL erase);
void ValidateRect(HWND hwnd, const RECT* rc);
void InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase);
BOOL GetUpdateRect(HWND hwnd, RECT* rc, BOOL erase);
void ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip);
void ScrollChildren(HWND hwnd, UINT msg, WPARAM code, LPARAM lParam);
// Pair it with ReleaseDC for the same window.
HDC GetDC(HWND hwnd); // GetDC(NULL) is the whole screen
HDC GetWindowDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC hdc);
#define RDW_INVALIDATE 0x0001
#define RDW_ERASE 0x0004
#define RDW_UPDATENOW 0x0100
#define RDW_ALLCHILDREN 0x0080
#define RDW_FRAME 0x0400
BOOL RedrawWindow(HWND hwnd, const RECT* rc, HRGN rgn, UINT flags);

// ---- Scroll bars -----------------------------------------------------------
#define SB_HORZ 0
// SB_HORZ and SB_VERT select the bars in a window's own frame. With SB_CTL, hwnd is the scroll bar
// control itself.
#define SB_VERT 1
#define SB_CTL 2
#define SB_BOTH 3
// Action codes from WM_HSCROLL and WM_VSCROLL, unrelated to the bar numbers above although the
// values repeat. On a horizontal bar, up means left and down means right.
#define SB_LINEUP 0
#define SB_LINEDOWN 1
#define SB_PAGEUP 2
#define SB_PAGEDOWN 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_BOTTOM 7
#define SB_ENDSCROLL 8
#define SBS_HORZ 0x0000
#define SBS_VERT 0x0001
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw); // the previous position
int GetScrollPos(HWND hwnd, int bar);
void SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw);
void GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos);
void ShowScrollBar(HWND hwnd, int bar, BOOL show);

// ---- Focus, activation, capture -------------------------------------------
HWND SetFocus(HWND hwnd);
HWND GetFocus(void);
HWND GetActiveWindow(void);
HWND SetActiveWindow(HWND hwnd);
// Mouse messages go to this window even outside its area until ReleaseCapture, so each button-down
// that captures needs a release on button-up.
HWND SetCapture(HWND hwnd);
void ReleaseCapture(void);
HWND GetCapture(void);

// ---- Cursors and icons -----------------------------------------------------
#define IDC_ARROW MAKEINTRESOURCE(32512)
// Predefined cursors, loaded with an instance of 0. Numbers repeat among the IDI_ icons (32513 is
// also IDI_HAND), and LoadCursor or LoadIcon decides which is meant.
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)
#define IDC_CROSS MAKEINTRESOURCE(32515)
#define IDC_UPARROW MAKEINTRESOURCE(32516)
#define IDC_SIZE MAKEINTRESOURCE(32640)
#define IDC_ICON MAKEINTRESOURCE(32641)
#define IDC_SIZENWSE MAKEINTRESOURCE(32642)
#define IDC_SIZENESW MAKEINTRESOURCE(32643)
#define IDC_SIZEWE MAKEINTRESOURCE(32644)
#define IDC_SIZENS MAKEINTRESOURCE(32645)
#define IDI_APPLICATION MAKEINTRESOURCE(32512)
#define IDI_HAND MAKEINTRESOURCE(32513)
#define IDI_QUESTION MAKEINTRESOURCE(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCE(32515)
#define IDI_ASTERISK MAKEINTRESOURCE(32516)
HCURSOR LoadCursor(HINSTANCE inst, LPCSTR name);
HCURSOR SetCursor(HCURSOR cursor); // the previous cursor
HCURSOR GetCursor(void);
// A counter, not a switch: the cursor shows while the count is 0 or more, so each hide needs one
// matching show.
int ShowCursor(BOOL show); // the new display count
void GetCursorPos(POINT* pt);
void SetCursorPos(int x, int y);
BOOL DestroyCursor(HCURSOR cursor);
HICON LoadIcon(HINSTANCE inst, LPCSTR name);
BOOL DrawIcon(HDC hdc, int x, int y, HICON icon);
BOOL DestroyIcon(HICON icon);

// ---- System metrics and colours --------------------------------------------
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CYVTHUMB 9
#define SM_CXHTHUMB 10
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_CYKANJIWINDOW 18
#define SM_MOUSEPRESENT 19
#define SM_CYVSCROLL 20
#define SM_CXHSCROLL 21
#define SM_DEBUG 22
#define SM_SWAPBUTTON 23
#define SM_CXMIN 28
#define SM_CYMIN 29
#define SM_CXSIZE 30
#define SM_CYSIZE 31
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXMINTRACK 34
#define SM_CYMINTRACK 35
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CXICONSPACING 38
#define SM_CYICONSPACING 39
#define SM_MENUDROPALIGNMENT 40
int GetSystemMetrics(int index);

#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
COLORREF GetSysColor(int index);

// ---- Rectangles and simple drawing (USER side) -----------------------------
void SetRect(RECT* rc, int left, int top, int right, int bottom);
void SetRectEmpty(RECT* rc);
void CopyRect(RECT* dst, const RECT* src);
BOOL IsRectEmpty(const RECT* rc);
// Gives an empty dst and FALSE when nothing overlaps. (0,0,10,10) with (5,5,20,20) gives
// (5,5,10,10).
BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b);
// For example, 100 * 3 / 8 is 37.5 and gives 38, where plain integer division gives 37.
int MulDiv(int a, int b, int c); // a * b / c, rounded; 16-bit range
BOOL UnionRect(RECT* dst, const RECT* a, const RECT* b);
void OffsetRect(RECT* rc, int dx, int dy);
// Moves every side, so the width changes by twice dx; negative values shrink. A span of 10 to 20
// with dx = -2 becomes 12 to 18.
void InflateRect(RECT* rc, int dx, int dy);
// left and top are inside, right and bottom are not, so rectangles that share an edge never both
// claim a point.
BOOL PtInRect(const RECT* rc, POINT pt);
BOOL EqualRect(const RECT* a, const RECT* b);
int FillRect(HDC hdc, const RECT* rc, HBRUSH brush);
int FrameRect(HDC hdc, const RECT* rc, HBRUSH brush);
void InvertRect(HDC hdc, const RECT* rc);
// Drawn by inverting pixels, so a second call with the same rectangle removes it.
void DrawFocusRect(HDC hdc, const RECT* rc);
#define DT_TOP 0x0000
#define DT_LEFT 0x0000
#define DT_CENTER 0x0001
#define DT_RIGHT 0x0002
// DT_VCENTER and DT_BOTTOM take effect only together with DT_SINGLELINE.
#define DT_VCENTER 0x0004
#define DT_BOTTOM 0x0008
#define DT_WORDBREAK 0x0010
#define DT_SINGLELINE 0x0020
#define DT_EXPANDTABS 0x0040
#define DT_TABSTOP 0x0080
#define DT_NOCLIP 0x0100
#define DT_EXTERNALLEADING 0x0200
// Measures instead of drawing: rc is changed to fit the text and nothing appears.
#define DT_CALCRECT 0x0400
#define DT_NOPREFIX 0x0800
// A count of -1 means the text ends at its terminating zero.
int DrawText(HDC hdc, LPCSTR text, int count, RECT* rc, UINT format);
BOOL GrayString(HDC hdc, HBRUSH brush, FARPROC proc, LPARAM data, int count, int x, int y, int cx,
                int cy);

// ---- Strings ---------------------------------------------------------------------
int LoadString(HINSTANCE inst, UINT id, LPSTR buf, int size);
// Takes no buffer size, so the caller must provide room for the longest result and its terminating
// zero.
int wsprintf(LPSTR buf, LPCSTR format, ...);
int wvsprintf(LPSTR buf, LPCSTR format, va_list args);

// ---- Timers (present for completeness; the program uses none) --------------------
UINT SetTimer(HWND hwnd, UINT id, UINT elapse, FARPROC proc);
// Takes the same window and id as SetTimer. A WM_TIMER already in the queue can still arrive
// afterwards.
BOOL KillTimer(HWND hwnd, UINT id);
