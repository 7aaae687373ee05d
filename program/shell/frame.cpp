// The frame window: the MDI client, the system-menu grab items, the menu
// states, the command dispatch, the palette messages, Help, and the files
// other programs drop on it.
#include "base/globals.h"
#include "base/errors.h"
#include "shell/shell.h"
#include "bitmap/dibfile.h"
#include "shell/filedlg.h"
#include "capture/capture.h"
#include "clipboard/clipboard.h"
#include "imagewin/imagewin.h"
#include "print/print.h"
#include "resources/resource.h"
#include "shellapi.h"

#define WINDOW_MENU_POS 3
#define GRAB_NAME_LEN 20
#define HELP_FILE "vistrel.hlp"

// The Window popup, so that it is found by its handle even when a maximized
// image window has put its own menu in front of it on the menu bar.
static HMENU hMenuWindow;

static void AppendSystemMenu(HMENU hMenu) {
    ChangeMenu(hMenu, 0, NULL, IDM_SYSSEPARATOR, MF_APPEND | MF_SEPARATOR);
    ChangeMenu(hMenu, 0, "&Selected Area", IDM_GRABAREA, MF_APPEND);
    ChangeMenu(hMenu, 0, "Entire &Window", IDM_GRABWINDOW, MF_APPEND);
    ChangeMenu(hMenu, 0, "&Client Area", IDM_GRABCLIENT, MF_APPEND);
    ChangeMenu(hMenu, 0, "&Desktop", IDM_GRABDESKTOP, MF_APPEND);
    ChangeMenu(hMenu, 0, NULL, IDM_SYSSEPARATOR, MF_APPEND | MF_SEPARATOR);
    ChangeMenu(hMenu, 0, "&Run Clipboard ...", IDM_RUNCLIPBOARD, MF_APPEND);
}

static LONG FrameCreate(HWND hwnd) {
    CLIENTCREATESTRUCT ccs;
    ccs.hWindowMenu = GetSubMenu(GetMenu(hwnd), WINDOW_MENU_POS);
    hMenuWindow = ccs.hWindowMenu;
    ccs.idFirstChild = IDM_FIRSTCHILD;
    hwndMDIClient =
        CreateWindow("mdiclient", NULL, WS_CHILD | WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL, 0, 0,
                     0, 0, hwnd, (HMENU)ID_MDICLIENT, hInst, &ccs);
    ShowWindow(hwndMDIClient, SW_SHOW);
    hMenuFrame = GetMenu(hwnd);
    hMenuSystem = GetSystemMenu(hwnd, FALSE);
    hwndFrame = hwnd;
    AppendSystemMenu(hMenuSystem);
    DragAcceptFiles(hwnd, TRUE);
    return 0;
}

// Files dropped on the frame, its image windows or its icon: each opens as
// File Open opens it, a bad one with its message; an icon opens with them.
// Returns 0 when at least one file opened (the files were taken).
static LONG FrameDropFiles(HWND hwnd, HDROP hDrop) {
    UINT nFiles = DragQueryFile(hDrop, 0xFFFF, NULL, 0);
    BOOL fOpened = FALSE;
    for (UINT i = 0; i < nFiles; i++) {
        if (DragQueryFile(hDrop, i, NULL, 0) >= sizeof(szFileName)) {
            ErrorBox(ERR_FILENOTFOUND);
            continue;
        }
        DragQueryFile(hDrop, i, szFileName, sizeof(szFileName));
        HGLOBAL hDib = LoadDibFile();
        if (!hDib) continue;
        char szName[IMAGE_NAME_LEN + 1];
        lstrcpyn(szName, szFileName, sizeof(szName));
        if (CreateImageWindow(hDib, szName))
            fOpened = TRUE;
        else
            GlobalFree(hDib);
    }
    DragFinish(hDrop);
    if (fOpened && IsIconic(hwnd)) ShowWindow(hwnd, SW_RESTORE);
    return fOpened ? 0 : 1;
}

// The common end of every grab: a new image window named "ScrnGrab".
static void GrabDone(HGLOBAL hDib) {
    if (!hDib) return;
    char szString[GRAB_NAME_LEN];
    char szName[GRAB_NAME_LEN + 1];
    szString[0] = 0;
    LoadString(hInst, IDS_SCRNGRAB, szString, sizeof(szString));
    wsprintf(szName, szString);
    if (!CreateImageWindow(hDib, szName)) GlobalFree(hDib);
}

// Runs a grab command; FALSE when the id is no grab.
static BOOL RunGrab(HWND hwnd, WPARAM wId) {
    switch (wId) {
    case IDM_GRABWINDOW: GrabDone(GrabWindow(hwnd, FALSE)); return TRUE;
    case IDM_GRABCLIENT: GrabDone(GrabWindow(hwnd, TRUE)); return TRUE;
    case IDM_GRABDESKTOP: GrabDone(GrabDesktop(hwnd)); return TRUE;
    case IDM_GRABAREA: GrabDone(GrabSelectedArea(hwnd)); return TRUE;
    }
    return FALSE;
}

static void RunDialog(HWND hwnd, LPCSTR lpszTemplate, DLGPROC lpfnDlg) {
    FARPROC lpfn = MakeProcInstance(AS_FARPROC(lpfnDlg), hInst);
    DialogBox(hInst, lpszTemplate, hwnd, AS_DLGPROC(lpfn));
    FreeProcInstance(lpfn);
}

static void OpenCommand(void) {
    HLOCAL hName = LocalAlloc(LMEM_ZEROINIT, IMAGE_NAME_LEN + 1);
    if (!hName) return;
    char* lpszName = LocalLock(hName);
    HGLOBAL hDib = FileOpenCommand(lpszName);
    if (hDib && !CreateImageWindow(hDib, lpszName)) GlobalFree(hDib);
    LocalUnlock(hName);
    LocalFree(hName);
}

static void HideOnGrabCommand(HWND hwnd) {
    int16_t bNew = ToggleHideOnGrab();
    CheckMenuItem(GetMenu(hwnd), IDM_HIDEONGRAB, bNew ? MF_CHECKED : MF_UNCHECKED);
}

LONG FrameCommand(HWND hwnd, WPARAM wId, LPARAM lParam) {
    if (RunGrab(hwnd, wId)) return 0;
    switch (wId) {
    case IDM_OPEN: OpenCommand(); break;
    case IDM_SAVE: FileSaveCommand(); break;
    case IDM_PRINT: FilePrintCommand(hwnd); break;
    case IDM_EXIT: PostMessage(hwnd, WM_CLOSE, 0, 0); break;
    case IDM_ABOUT: RunDialog(hwnd, "AboutDlg", ABOUTDLG); break;
    case IDM_RUNCLIPBOARD: WinExec("clipbrd.exe", SW_SHOWNORMAL); break;
    case IDM_COPY: CopyToClipboard(); break;
    case IDM_PASTE: PasteFromClipboard(); break;
    case IDM_TILE: SendMessage(hwndMDIClient, WM_MDITILE, 0, 0); break;
    case IDM_CASCADE: SendMessage(hwndMDIClient, WM_MDICASCADE, 0, 0); break;
    case IDM_ARRANGE: SendMessage(hwndMDIClient, WM_MDIICONARRANGE, 0, 0); break;
    case IDM_CLOSEALL:
        // The images stay while a print job draws one of them.
        if (!bPrintJobRunning) CloseAllImageWindows();
        break;
    case IDM_HIDEONGRAB: HideOnGrabCommand(hwnd); break;
    case IDM_HELPINDEX:
        BuildHelpPath();
        WinHelp(hwnd, szHelpPath, HELP_INDEX, 0);
        break;
    case IDM_TECHSUPPORT: RunDialog(hwnd, "TechSprt", TECHSPRT); break;
    default: return DefFrameProc(hwnd, hwndMDIClient, WM_COMMAND, wId, lParam);
    }
    return 0;
}

static LONG FrameSysCommand(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    if (wParam == IDM_RUNCLIPBOARD)
        WinExec("clipbrd.exe", SW_SHOWNORMAL);
    else
        RunGrab(hwnd, wParam);
    return DefFrameProc(hwnd, hwndMDIClient, WM_SYSCOMMAND, wParam, lParam);
}

static LONG FrameInitMenuPopup(void) {
    UINT wImageState = GetActiveImageWindow() ? MF_ENABLED : MF_GRAYED;
    EnableMenuItem(hMenuFrame, IDM_SAVE, MF_BYCOMMAND | wImageState);
    EnableMenuItem(hMenuFrame, IDM_PRINT, MF_BYCOMMAND | wImageState);
    EnableMenuItem(hMenuFrame, IDM_COPY, MF_BYCOMMAND | wImageState);
    BOOL fPaste = IsClipboardFormatAvailable(CF_DIB) || IsClipboardFormatAvailable(CF_BITMAP);
    EnableMenuItem(hMenuFrame, IDM_PASTE, MF_BYCOMMAND | (fPaste ? MF_ENABLED : MF_GRAYED));
    return 0;
}

static LONG FrameQueryNewPalette(HWND hwnd) {
    HWND hwndImage = GetActiveImageWindow();
    if (!hwndImage) return 0;
    return SendMessage(hwndImage, WM_REALIZEPAL, hwnd, 0);
}

static LONG FramePaletteChanged(WPARAM wParam, LPARAM lParam) {
    if (bInPaletteChanged) return 0;
    bInPaletteChanged = TRUE;
    BroadcastToChildren(hwndMDIClient, WM_PALETTECHANGED, wParam, lParam);
    bInPaletteChanged = FALSE;
    return 0;
}

// The frame stays until a running print job has ended (the user cancels it first).
static LONG FrameClose(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (bPrintJobRunning) return 0;
    return DefFrameProc(hwnd, hwndMDIClient, msg, wParam, lParam);
}

LRESULT CALLBACK FRAMEWNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE: return FrameCreate(hwnd);
    case WM_COMMAND: return FrameCommand(hwnd, wParam, lParam);
    case WM_SYSCOMMAND: return FrameSysCommand(hwnd, wParam, lParam);
    case WM_INITMENUPOPUP: return FrameInitMenuPopup();
    case WM_QUERYNEWPALETTE: return FrameQueryNewPalette(hwnd);
    case WM_PALETTECHANGED: return FramePaletteChanged(wParam, lParam);
    case WM_CLOSE:
    case WM_QUERYENDSESSION: return FrameClose(hwnd, msg, wParam, lParam);
    case WM_DROPFILES: return FrameDropFiles(hwnd, (HDROP)wParam);
    case WM_DESTROY: PostQuitMessage(0); return 0;
    }
    return DefFrameProc(hwnd, hwndMDIClient, msg, wParam, lParam);
}

// The Window popup's place on the menu bar: position 3, or one further on
// while a maximized image window's menu stands at the front.
static UINT WindowMenuPosition(void) {
    int nItems = GetMenuItemCount(hMenuFrame);
    for (int i = WINDOW_MENU_POS; i < nItems; i++)
        if (hMenuWindow && GetSubMenu(hMenuFrame, i) == hMenuWindow) return (UINT)i;
    return WINDOW_MENU_POS;
}

void EnableWindowMenu(BOOL fEnable) {
    EnableMenuItem(hMenuFrame, WindowMenuPosition(),
                   MF_BYPOSITION | (fEnable ? MF_ENABLED : MF_GRAYED));
    DrawMenuBar(hwndFrame);
}

static BOOL IsPathSeparator(char c) {
    return c == '\\' || c == ':' || c == '/';
}

void MakeHelpPath(LPSTR szPath, int cbPath) {
    int n = lstrlen(szPath);
    // The last separator; the first character is not examined.
    while (n > 0 && !IsPathSeparator(szPath[n]))
        n--;
    if (n + 1 < cbPath) szPath[n + 1] = 0;
    if (n + 13 < cbPath)
        lstrcat(szPath, HELP_FILE);
    else if (n + 2 < cbPath)
        lstrcat(szPath, "?");
}

int BuildHelpPath(void) {
    szHelpPath[0] = 0;
    GetModuleFileName(hInst, szHelpPath, sizeof(szHelpPath));
    MakeHelpPath(szHelpPath, sizeof(szHelpPath));
    return 0;
}
