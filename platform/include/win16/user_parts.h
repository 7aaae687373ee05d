// USER above the window manager: menus and accelerators, MDI, dialogs and
// controls, message boxes, the clipboard and WinHelp.
#pragma once
#include "win16/user.h"

// ---- Menus -----------------------------------------------------------------
#define MF_INSERT 0x0000
// The bits are reused between uses of the flags word: 0x0080 is also MF_HILITE and MF_END, 0x0100
// is both MF_APPEND and MF_OWNERDRAW, and 0x0200 is both MF_DELETE and MF_USECHECKBITMAPS. What a
// bit means therefore depends on the function or template that holds it.
#define MF_CHANGE 0x0080
#define MF_APPEND 0x0100
#define MF_DELETE 0x0200
#define MF_REMOVE 0x1000
#define MF_BYCOMMAND 0x0000
// This is the bit to test, since MF_BYCOMMAND is zero and flags without it select by command id.
#define MF_BYPOSITION 0x0400
#define MF_SEPARATOR 0x0800
#define MF_ENABLED 0x0000
#define MF_GRAYED 0x0001
#define MF_DISABLED 0x0002
#define MF_UNCHECKED 0x0000
#define MF_CHECKED 0x0008
#define MF_USECHECKBITMAPS 0x0200
#define MF_STRING 0x0000
#define MF_BITMAP 0x0004
#define MF_OWNERDRAW 0x0100
#define MF_POPUP 0x0010
#define MF_MENUBARBREAK 0x0020
#define MF_MENUBREAK 0x0040
#define MF_UNHILITE 0x0000
#define MF_HILITE 0x0080
#define MF_SYSMENU 0x2000
#define MF_HELP 0x4000
#define MF_MOUSESELECT 0x8000
#define MF_END 0x0080
#define TPM_LEFTBUTTON 0x0000
#define TPM_RIGHTBUTTON 0x0002
#define TPM_LEFTALIGN 0x0000
#define TPM_CENTERALIGN 0x0004
#define TPM_RIGHTALIGN 0x0008
HMENU LoadMenu(HINSTANCE inst, LPCSTR name);
HMENU LoadMenuIndirect(const void* menuTemplate);
HMENU CreateMenu(void);
HMENU CreatePopupMenu(void);
BOOL DestroyMenu(HMENU menu);
HMENU GetMenu(HWND hwnd);
BOOL SetMenu(HWND hwnd, HMENU menu);
HMENU GetSubMenu(HMENU menu, int pos);
HMENU GetSystemMenu(HWND hwnd, BOOL revert);
BOOL ChangeMenu(HMENU menu, UINT cmd, LPCSTR newItem, UINT idNew, UINT flags);
BOOL AppendMenu(HMENU menu, UINT flags, UINT idNew, LPCSTR newItem);
BOOL InsertMenu(HMENU menu, UINT pos, UINT flags, UINT idNew, LPCSTR newItem);
BOOL ModifyMenu(HMENU menu, UINT pos, UINT flags, UINT idNew, LPCSTR newItem);
BOOL DeleteMenu(HMENU menu, UINT pos, UINT flags);
// Unlike DeleteMenu, which destroys a popup along with its item, this only detaches it, so the
// caller still has the popup to reuse or destroy.
BOOL RemoveMenu(HMENU menu, UINT pos, UINT flags);
// The -1 counts as true, so compare with it explicitly before using the result as a state.
BOOL EnableMenuItem(HMENU menu, UINT id, UINT enable); // previous state, or -1
BOOL CheckMenuItem(HMENU menu, UINT id, UINT check);   // previous state, or -1
void DrawMenuBar(HWND hwnd);
int GetMenuItemCount(HMENU menu);
UINT GetMenuItemID(HMENU menu, int pos);
UINT GetMenuState(HMENU menu, UINT id, UINT flags);
int GetMenuString(HMENU menu, UINT id, LPSTR buf, int size, UINT flags);
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND hwnd, const RECT* rc);
BOOL HiliteMenuItem(HWND hwnd, HMENU menu, UINT id, UINT hilite);

// WM_SYSCOMMAND codes.
#define SC_SIZE 0xF000
// The low four bits of a WM_SYSCOMMAND wParam are used by the system, so mask before comparing:
// 0xF012 & 0xFFF0 gives 0xF010, SC_MOVE.
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_ICON SC_MINIMIZE
#define SC_MAXIMIZE 0xF030
#define SC_ZOOM SC_MAXIMIZE
#define SC_NEXTWINDOW 0xF040
#define SC_PREVWINDOW 0xF050
#define SC_CLOSE 0xF060
#define SC_VSCROLL 0xF070
#define SC_HSCROLL 0xF080
#define SC_MOUSEMENU 0xF090
#define SC_KEYMENU 0xF100
#define SC_ARRANGE 0xF110
#define SC_RESTORE 0xF120
#define SC_TASKLIST 0xF130

// ---- Accelerators ----------------------------------------------------------
#define FVIRTKEY 0x01
#define FNOINVERT 0x02
// The modifiers are separate bits added to FVIRTKEY: Ctrl+Shift with a virtual key is 0x01 | 0x04
// | 0x08 = 0x0D.
#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10
HACCEL LoadAccelerators(HINSTANCE inst, LPCSTR name);
// Nonzero means the key was used up; the message loop must then skip TranslateMessage and
// DispatchMessage, or the key acts twice.
int TranslateAccelerator(HWND hwnd, HACCEL accel, MSG* msg);

// ---- MDI -------------------------------------------------------------------
typedef struct tagCLIENTCREATESTRUCT {
    HMENU hWindowMenu;
    // Child windows take ids counting up from here, so the range above it must stay clear of the
    // frame's own command ids: with 1000, the third child is 1002.
    UINT idFirstChild;
} CLIENTCREATESTRUCT, *LPCLIENTCREATESTRUCT;

typedef struct tagMDICREATESTRUCT {
    LPCSTR szClass;
    LPCSTR szTitle;
    HINSTANCE hOwner;
    // Position and size are 16 bits wide, so a host int outside -32768 to 32767 does not survive
    // being stored here.
    int16_t x;
    int16_t y;
    int16_t cx;
    int16_t cy;
    LONG style;
    LPARAM lParam;
} MDICREATESTRUCT, *LPMDICREATESTRUCT;

#define MDITILE_VERTICAL 0x0000
#define MDITILE_HORIZONTAL 0x0001
// Equal to MDITILE_HORIZONTAL, but this one is a style of the MDI client window and the other an
// argument of the tile message.
#define MDIS_ALLCHILDSTYLES 0x0001
// Stands in for DefWindowProc in a frame window, and needs the client window so that it can pass
// on what concerns the children.
LRESULT DefFrameProc(HWND hwnd, HWND mdiClient, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT DefMDIChildProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Belongs ahead of TranslateAccelerator in the message loop; a nonzero result ends the handling of
// that message.
BOOL TranslateMDISysAccel(HWND mdiClient, MSG* msg);
UINT ArrangeIconicWindows(HWND hwnd);

// ---- Dialogs ---------------------------------------------------------------
#define DS_ABSALIGN 0x01L
#define DS_SYSMODAL 0x02L
#define DS_LOCALEDIT 0x20L
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_NOIDLEMSG 0x100L
// Control and dialog messages all count from WM_USER, so numbers repeat between window classes:
// WM_USER + 0 is also BM_GETCHECK, STM_SETICON, EM_GETSEL and CB_GETEDITSEL. A message makes sense
// only together with the class of its target.
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
// Comes in the high word of the DM_GETDEFID result to show that the low word really holds an id.
#define DC_HASDEFID 0x534B
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000
#define DWL_MSGRESULT 0
#define DWL_DLGPROC 4
#define DWL_USER 8
// The DWL_ slots at 0, 4 and 8 lie inside these bytes. A private dialog class must reserve at
// least this many and put its own extra data from offset 30 on.
#define DLGWINDOWEXTRA 30
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
// Modal: it runs its own message loop and returns only after EndDialog, whose result becomes its
// value.
int DialogBox(HINSTANCE inst, LPCSTR templ, HWND owner, DLGPROC proc);
int DialogBoxParam(HINSTANCE inst, LPCSTR templ, HWND owner, DLGPROC proc, LPARAM param);
int DialogBoxIndirectParam(HINSTANCE inst, const void* templ, HWND owner, DLGPROC proc,
                           LPARAM param);
// Modeless: it returns at once, so the caller's message loop must offer messages to
// IsDialogMessage, and the dialog is closed with DestroyWindow instead of EndDialog.
HWND CreateDialog(HINSTANCE inst, LPCSTR templ, HWND owner, DLGPROC proc);
HWND CreateDialogParam(HINSTANCE inst, LPCSTR templ, HWND owner, DLGPROC proc, LPARAM param);
HWND CreateDialogIndirectParam(HINSTANCE inst, const void* templ, HWND owner, DLGPROC proc,
                               LPARAM param);
void EndDialog(HWND dlg, int result);
BOOL IsDialogMessage(HWND dlg, MSG* msg);
HWND GetDlgItem(HWND dlg, int id);
void SetDlgItemText(HWND dlg, int id, LPCSTR text);
int GetDlgItemText(HWND dlg, int id, LPSTR buf, int size);
void SetDlgItemInt(HWND dlg, int id, UINT value, BOOL isSigned);
// A result of 0 may be a real zero or text that is no number; only ok tells them apart.
UINT GetDlgItemInt(HWND dlg, int id, BOOL* ok, BOOL isSigned);
LRESULT SendDlgItemMessage(HWND dlg, int id, UINT msg, WPARAM wParam, LPARAM lParam);
void CheckDlgButton(HWND dlg, int id, UINT check);
UINT IsDlgButtonChecked(HWND dlg, int id);
// Clears every button from first to last except check, so a group needs consecutive ids: with 10,
// 13 and 12, the buttons 10, 11 and 13 end up clear.
void CheckRadioButton(HWND dlg, int first, int last, int check);
HWND GetNextDlgTabItem(HWND dlg, HWND ctl, BOOL previous);
HWND GetNextDlgGroupItem(HWND dlg, HWND ctl, BOOL previous);
// Converts dialog units, quarters of the base width and eighths of the base height: with an 8 by
// 16 base, 40 by 12 units become 80 by 24 pixels.
void MapDialogRect(HWND dlg, RECT* rc);
DWORD GetDialogBaseUnits(void);
LRESULT DefDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);

// ---- Controls ----------------------------------------------------------------
// Buttons
#define BS_PUSHBUTTON 0x00L
// The low four bits are a type number, not flags: 0x03 is BS_AUTOCHECKBOX, not a default push
// button combined with a check box. Mask with 0x0F before comparing; BS_LEFTTEXT is a true flag
// beside it.
#define BS_DEFPUSHBUTTON 0x01L
#define BS_CHECKBOX 0x02L
#define BS_AUTOCHECKBOX 0x03L
#define BS_RADIOBUTTON 0x04L
#define BS_3STATE 0x05L
#define BS_AUTO3STATE 0x06L
#define BS_GROUPBOX 0x07L
#define BS_USERBUTTON 0x08L
#define BS_AUTORADIOBUTTON 0x09L
#define BS_OWNERDRAW 0x0BL
#define BS_LEFTTEXT 0x20L
#define BM_GETCHECK (WM_USER + 0)
#define BM_SETCHECK (WM_USER + 1)
#define BM_GETSTATE (WM_USER + 2)
#define BM_SETSTATE (WM_USER + 3)
#define BM_SETSTYLE (WM_USER + 4)
#define BN_CLICKED 0
#define BN_PAINT 1
#define BN_HILITE 2
#define BN_UNHILITE 3
#define BN_DISABLE 4
#define BN_DOUBLECLICKED 5
// Statics
#define SS_LEFT 0x00L
// Numbered types again, so SS_ICON (3) is not SS_CENTER with SS_RIGHT; SS_NOPREFIX is a separate
// bit.
#define SS_CENTER 0x01L
#define SS_RIGHT 0x02L
#define SS_ICON 0x03L
#define SS_BLACKRECT 0x04L
#define SS_GRAYRECT 0x05L
#define SS_WHITERECT 0x06L
#define SS_BLACKFRAME 0x07L
#define SS_GRAYFRAME 0x08L
#define SS_WHITEFRAME 0x09L
#define SS_SIMPLE 0x0BL
#define SS_LEFTNOWORDWRAP 0x0CL
#define SS_NOPREFIX 0x80L
#define STM_SETICON (WM_USER + 0)
#define STM_GETICON (WM_USER + 1)
// Edit controls
#define ES_LEFT 0x0000L
#define ES_CENTER 0x0001L
#define ES_RIGHT 0x0002L
#define ES_MULTILINE 0x0004L
#define ES_UPPERCASE 0x0008L
#define ES_LOWERCASE 0x0010L
#define ES_PASSWORD 0x0020L
#define ES_AUTOVSCROLL 0x0040L
#define ES_AUTOHSCROLL 0x0080L
#define ES_NOHIDESEL 0x0100L
#define ES_OEMCONVERT 0x0400L
#define ES_READONLY 0x0800L
#define EM_GETSEL (WM_USER + 0)
#define EM_SETSEL (WM_USER + 1)
#define EM_GETRECT (WM_USER + 2)
#define EM_REPLACESEL (WM_USER + 18)
#define EM_LIMITTEXT (WM_USER + 21)
#define EM_GETMODIFY (WM_USER + 8)
#define EM_SETMODIFY (WM_USER + 9)
#define EM_GETLINECOUNT (WM_USER + 10)
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400
#define EN_ERRSPACE 0x0500
// Differs from EN_ErrSPACE in the low byte alone, so the whole code has to be compared.
#define EN_MAXTEXT 0x0501
// List boxes
#define LBS_NOTIFY 0x0001L
#define LBS_SORT 0x0002L
#define LBS_NOREDRAW 0x0004L
#define LBS_MULTIPLESEL 0x0008L
#define LBS_OWNERDRAWFIXED 0x0010L
#define LBS_HASSTRINGS 0x0040L
#define LBS_USETABSTOPS 0x0080L
#define LBS_NOINTEGRALHEIGHT 0x0100L
#define LBS_MULTICOLUMN 0x0200L
#define LBS_WANTKEYBOARDINPUT 0x0400L
#define LBS_DISABLENOSCROLL 0x1000L
// Includes window styles from the high word, so it needs a 32-bit style value; cut to 16 bits only
// LBS_NOTIFY and LBS_SORT remain.
#define LBS_STANDARD (LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER)
#define LB_ADDSTRING (WM_USER + 1)
#define LB_INSERTSTRING (WM_USER + 2)
#define LB_DELETESTRING (WM_USER + 3)
#define LB_RESETCONTENT (WM_USER + 5)
#define LB_SETSEL (WM_USER + 6)
#define LB_SETCURSEL (WM_USER + 7)
#define LB_GETSEL (WM_USER + 8)
#define LB_GETCURSEL (WM_USER + 9)
#define LB_GETTEXT (WM_USER + 10)
#define LB_GETTEXTLEN (WM_USER + 11)
#define LB_GETCOUNT (WM_USER + 12)
#define LB_SELECTSTRING (WM_USER + 13)
#define LB_DIR (WM_USER + 14)
#define LB_GETTOPINDEX (WM_USER + 15)
#define LB_FINDSTRING (WM_USER + 16)
#define LB_SETTOPINDEX (WM_USER + 24)
#define LB_GETITEMDATA (WM_USER + 26)
#define LB_SETITEMDATA (WM_USER + 27)
#define LB_ERR (-1)
#define LB_ERRSPACE (-2)
#define LB_OKAY 0
// Negative, while a notification code arrives as a 16-bit word: -2 reads as 65534 unless converted
// to a signed 16-bit value first. The combo box counterpart is -1, not -2.
#define LBN_ERRSPACE (-2)
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#define LBN_SELCANCEL 3
#define LBN_SETFOCUS 4
#define LBN_KILLFOCUS 5
// LB_DIR and CB_DIR attributes
#define DDL_READWRITE 0x0000
#define DDL_READONLY 0x0001
#define DDL_HIDDEN 0x0002
#define DDL_SYSTEM 0x0004
#define DDL_DIRECTORY 0x0010
#define DDL_ARCHIVE 0x0020
#define DDL_POSTMSGS 0x2000
#define DDL_DRIVES 0x4000
// Without this bit ordinary files are listed as well: DDL_DIRECTORY alone adds folders to them,
// while 0x8010 lists folders only.
#define DDL_EXCLUSIVE 0x8000
// Combo boxes
#define CBS_SIMPLE 0x0001L
#define CBS_DROPDOWN 0x0002L
// Equals CBS_SIMPLE | CBS_DROPDOWN, so compare the low two bits as a number; testing the
// CBS_DROPDOWN bit also matches this style.
#define CBS_DROPDOWNLIST 0x0003L
#define CBS_OWNERDRAWFIXED 0x0010L
#define CBS_AUTOHSCROLL 0x0040L
#define CBS_OEMCONVERT 0x0080L
#define CBS_SORT 0x0100L
#define CBS_HASSTRINGS 0x0200L
#define CBS_NOINTEGRALHEIGHT 0x0400L
#define CB_GETEDITSEL (WM_USER + 0)
#define CB_LIMITTEXT (WM_USER + 1)
#define CB_SETEDITSEL (WM_USER + 2)
// Combo and list box numbers do not line up: WM_USER + 3 sent to a list box is LB_DELETESTRING.
#define CB_ADDSTRING (WM_USER + 3)
#define CB_DELETESTRING (WM_USER + 4)
#define CB_DIR (WM_USER + 5)
#define CB_GETCOUNT (WM_USER + 6)
#define CB_GETCURSEL (WM_USER + 7)
#define CB_GETLBTEXT (WM_USER + 8)
#define CB_GETLBTEXTLEN (WM_USER + 9)
#define CB_INSERTSTRING (WM_USER + 10)
#define CB_RESETCONTENT (WM_USER + 11)
#define CB_FINDSTRING (WM_USER + 12)
#define CB_SELECTSTRING (WM_USER + 13)
#define CB_SETCURSEL (WM_USER + 14)
#define CB_SHOWDROPDOWN (WM_USER + 15)
#define CB_GETITEMDATA (WM_USER + 16)
#define CB_SETITEMDATA (WM_USER + 17)
#define CB_ERR (-1)
#define CB_ERRSPACE (-2)
#define CB_OKAY 0
#define CBN_ERRSPACE (-1)
#define CBN_SELCHANGE 1
#define CBN_DBLCLK 2
#define CBN_SETFOCUS 3
#define CBN_KILLFOCUS 4
#define CBN_EDITCHANGE 5
#define CBN_EDITUPDATE 6
#define CBN_DROPDOWN 7
// Scroll-bar controls use SBS_ and SB_ above.
// WM_CTLCOLOR types
#define CTLCOLOR_MSGBOX 0
#define CTLCOLOR_EDIT 1
#define CTLCOLOR_LISTBOX 2
#define CTLCOLOR_BTN 3
#define CTLCOLOR_DLG 4
#define CTLCOLOR_SCROLLBAR 5
#define CTLCOLOR_STATIC 6

// ---- Message boxes -----------------------------------------------------------
#define MB_OK 0x0000
#define MB_OKCANCEL 0x0001
#define MB_ABORTRETRYIGNORE 0x0002
#define MB_YESNOCANCEL 0x0003
#define MB_YESNO 0x0004
#define MB_RETRYCANCEL 0x0005
// The type word is made of fields, each read through its mask: 0x0124 splits into MB_YESNO
// (0x0004), MB_ICONQUESTION (0x0020) and MB_DEFBUTTON2 (0x0100). Single bits mislead, as
// MB_ICONEXCLAMATION contains the bits of both MB_ICONHAND and MB_ICONQUESTION.
#define MB_TYPEMASK 0x000F
#define MB_ICONHAND 0x0010
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONQUESTION 0x0020
#define MB_ICONEXCLAMATION 0x0030
#define MB_ICONASTERISK 0x0040
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONMASK 0x00F0
#define MB_DEFBUTTON1 0x0000
#define MB_DEFBUTTON2 0x0100
#define MB_DEFBUTTON3 0x0200
#define MB_DEFMASK 0x0F00
#define MB_APPLMODAL 0x0000
#define MB_SYSTEMMODAL 0x1000
#define MB_TASKMODAL 0x2000
#define MB_NOFOCUS 0x8000
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
void MessageBeep(UINT type);

// ---- Clipboard ---------------------------------------------------------------
#define CF_TEXT 1
#define CF_BITMAP 2
#define CF_METAFILEPICT 3
#define CF_SYLK 4
#define CF_DIF 5
#define CF_TIFF 6
#define CF_OEMTEXT 7
#define CF_DIB 8
#define CF_PALETTE 9
#define CF_OWNERDISPLAY 0x0080
#define CF_DSPTEXT 0x0081
#define CF_DSPBITMAP 0x0082
#define CF_PRIVATEFIRST 0x0200
#define CF_PRIVATELAST 0x02FF
#define CF_GDIOBJFIRST 0x0300
#define CF_GDIOBJLAST 0x03FF
BOOL OpenClipboard(HWND hwnd);
BOOL CloseClipboard(void);
// Goes between OpenClipboard and the first SetClipboardData, because emptying is what makes the
// opening window the owner.
BOOL EmptyClipboard(void);
// The handle belongs to the clipboard after a successful call, so the caller must not free it.
// Null data promises the format, to be rendered when someone asks.
HANDLE SetClipboardData(UINT format, HANDLE data);
// The handle stays the clipboard's: use it before CloseClipboard and do not free it.
// TakeClipboardData is the call for a block to keep.
HANDLE GetClipboardData(UINT format);
// This platform's own: the memory block of a format (CF_DIB, CF_TEXT ...) for the
// caller to keep and free (GlobalFree), while the clipboard is open. Another
// program's data comes in the block it was fetched into, handed over (the
// clipboard keeps no copy and fetches it again when next asked); data of this
// program's is copied. 0 for a bitmap or a palette, when GetClipboardData would
// give nothing, or when no memory is left for the copy.
HGLOBAL TakeClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
HWND GetClipboardOwner(void);
HWND GetOpenClipboardWindow(void);
// Start with 0 and pass each result back in; 0 ends the list.
UINT EnumClipboardFormats(UINT format);
int CountClipboardFormats(void);
UINT RegisterClipboardFormat(LPCSTR name);
int GetClipboardFormatName(UINT format, LPSTR buf, int size);
// Returns the next viewer in the chain, which the caller must remember, pass clipboard messages on
// to, and hand to ChangeClipboardChain when it leaves.
HWND SetClipboardViewer(HWND hwnd);
BOOL ChangeClipboardChain(HWND remove, HWND next);

// ---- Help ----------------------------------------------------------------------
#define HELP_CONTEXT 0x0001
#define HELP_QUIT 0x0002
#define HELP_INDEX 0x0003
// Same value as HELP_INDEX, so a switch cannot have a case for both.
#define HELP_CONTENTS 0x0003
#define HELP_HELPONHELP 0x0004
#define HELP_SETINDEX 0x0005
#define HELP_KEY 0x0101
#define HELP_PARTIALKEY 0x0105
// data: the HELP_CONTEXT number, or the keyword (an LPCSTR) of HELP_KEY and
// HELP_PARTIALKEY; as wide as a host pointer, as LPARAM is.
BOOL WinHelp(HWND hwnd, LPCSTR helpFile, UINT command, LPARAM data);
