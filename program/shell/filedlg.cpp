// The Open, Save and Image Info dialogs, the File Open and File Save commands,
// and the files named on the command line.
#include "shell/filedlg.h"
#include "bitmap/dib.h"
#include "bitmap/dibfile.h"
#include "imagewin/imagewin.h"
#include "resources/resource.h"
#include "base/globals.h"
#include "base/errors.h"
#include "shell/shell.h"
#include "commdlg.h"
#include <cstring>

// Runs the common Open and Save dialogs with the program's own templates and hooks, and carries
// images between files and image windows. RunFileDialog fills the caller's buffer with the chosen
// path; both commands pass szFileName, which is also filled before each LoadDibFile call, since
// that call takes no name. The Save hook turns its buttons into dwSaveFormat and wSaveBits when OK
// is pressed, and FileSaveCommand reads them once the dialog has gone. Command-line names skip the
// dialogs but take the same load path, each ending in an image window of its own.
char szDlgFile[FILE_NAME_LEN];
char szDlgTitle[30];
char szDlgTemplate[20];
// Set by SaveHookOk alone, so a cancelled dialog leaves the values of the save before.
DWORD dwSaveFormat;
WORD wSaveBits;

static char szFileTitle[256];
// Description and pattern each end in a NUL; the literal's own terminator adds the second NUL that
// closes the list.
static const char szFilter[] = "BMP and RLE Files\0*.BMP;*.RLE\0";

#define OFN_SIZE_16 72
#define OPEN_FLAGS (OFN_HIDEREADONLY | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE)
#define SAVE_FLAGS (OPEN_FLAGS | OFN_OVERWRITEPROMPT)

// Splits the image's name: the directory part becomes the initial directory,
// the rest the proposed file name. A name that does not fit whole proposes
// none (a cut one would name another file).
static void SplitImageName(LPCSTR lpszName) {
    // Walks back to just after the last separator: "C:\PICS\A.BMP" gives nDir 8, so the directory
    // is "C:\PICS\" and the file "A.BMP". Without a separator nDir is 0 and the directory comes
    // out empty.
    int nLen = lstrlen(lpszName), nDir = nLen;
    while (nDir > 0 && lpszName[nDir - 1] != '/' && lpszName[nDir - 1] != '\\' &&
           lpszName[nDir - 1] != ':')
        nDir--;
    szDlgFile[0] = 0;
    // Both tests leave room for the terminator. When one fails, szInitialDir keeps its former
    // value.
    if (nDir >= (int)sizeof(szInitialDir) || nLen - nDir >= (int)sizeof(szDlgFile)) return;
    lstrcpyn(szInitialDir, lpszName, nDir + 1);
    lstrcpy(szDlgFile, lpszName + nDir);
}

// Returns 1 with the path in lpszBuffer, or 0 on cancel, dialog failure or, for a save, no active
// image record. lpszBuffer must hold sizeof(szFileName) bytes. A save puts the image's present
// name there before the dialog opens, so it is changed even when the user cancels.
int RunFileDialog(LPSTR lpszBuffer, int nKind) {
    szDlgFile[0] = 0;
    FARPROC lpfnHook;
    DWORD dwFlags;
    if (nKind == FILEDLG_OPEN) {
        LoadString(hInst, IDS_OPENTITLE, szDlgTitle, sizeof(szDlgTitle));
        LoadString(hInst, IDS_OPENTEMPLATE, szDlgTemplate, sizeof(szDlgTemplate));
        lpfnHook = MakeProcInstance(AS_FARPROC(FILEOPENHOOKPROC), hInst);
        dwFlags = OPEN_FLAGS;
    } else {
        HGLOBAL hData;
        IMAGEDATA* lpData = LockImageData(GetActiveImageWindow(), &hData);
        // Leaves before the hook's thunk is made, so there is nothing to free.
        if (!lpData) return 0;
        LoadString(hInst, IDS_SAVETITLE, szDlgTitle, sizeof(szDlgTitle));
        LoadString(hInst, IDS_SAVETEMPLATE, szDlgTemplate, sizeof(szDlgTemplate));
        lpfnHook = MakeProcInstance(AS_FARPROC(FILESAVEHOOKPROC), hInst);
        dwFlags = SAVE_FLAGS;
        lstrcpyn(lpszBuffer, lpData->szImageName, sizeof(szFileName));
        SplitImageName(lpData->szImageName);
        GlobalUnlock(hData);
    }

    OPENFILENAME ofn;
    std::memset(&ofn, 0, sizeof(ofn));
    ofn.lStructSize = OFN_SIZE_16;
    ofn.hwndOwner = GetFocus();
    ofn.hInstance = hInst;
    ofn.lpstrFilter = szFilter;
    ofn.nFilterIndex = 1;
    // Works both ways: the proposed name goes in, the chosen path comes out.
    ofn.lpstrFile = szDlgFile;
    ofn.nMaxFile = sizeof(szDlgFile);
    ofn.lpstrFileTitle = szFileTitle;
    ofn.nMaxFileTitle = sizeof(szFileTitle);
    ofn.lpstrInitialDir = szInitialDir;
    ofn.lpstrTitle = szDlgTitle;
    ofn.Flags = dwFlags;
    ofn.lpfnHook = AS_HOOKPROC(lpfnHook);
    ofn.lpTemplateName = szDlgTemplate;

    BOOL fOk = nKind == FILEDLG_OPEN ? GetOpenFileName(&ofn) : GetSaveFileName(&ofn);
    // The dialog calls its hook through this thunk, so it is freed only after the dialog returns,
    // and before the result is tested so that a cancel frees it too.
    FreeProcInstance(lpfnHook);
    if (!fOk) return 0;
    lstrcpyn(lpszBuffer, szDlgFile, sizeof(szFileName));
    return 1;
}

// Returns what LoadDibFile gives, or 0 on cancel. lpszName is cleared first, so it is an empty
// string on a cancel or an overlong name.
HGLOBAL FileOpenCommand(LPSTR lpszName) {
    lpszName[0] = 0;
    if (!RunFileDialog(szFileName, FILEDLG_OPEN)) return 0;
    // The caller's buffer holds IMAGE_NAME_LEN + 1 bytes; a name it cannot
    // hold whole is no name.
    if (lstrlen(szFileName) <= IMAGE_NAME_LEN) lstrcpy(lpszName, szFileName);
    return LoadDibFile();
}

// Builds a new DIB from the window's bitmap and palette in the chosen form; the record's own hDib
// is not used. Returns 0 only when the dialog gave no name: a failed write shows its message and
// still returns 1.
int FileSaveCommand(void) {
    if (!RunFileDialog(szFileName, FILEDLG_SAVE)) return 0;
    SetCursor(LoadCursor(0, IDC_WAIT));
    HGLOBAL hData;
    // RunFileDialog has released its own lock on the record, so it is locked again here and held
    // until the conversion and write are over.
    IMAGEDATA* lpData = LockImageData(GetActiveImageWindow(), &hData);
    HGLOBAL hDib = 0;
    if (lpData) {
        if (dwSaveFormat == FORMAT_OS2)
            hDib = BitmapToCoreDib(lpData->hBitmap, dwSaveFormat, wSaveBits, lpData->hPal);
        else
            hDib = BitmapToDibFormat(lpData->hBitmap, dwSaveFormat, wSaveBits, lpData->hPal);
    }
    if (!WriteDibFile(szFileName, hDib)) ErrorBox(ERR_WRITEBITMAP);
    if (hDib) GlobalFree(hDib);
    if (lpData) GlobalUnlock(hData);
    SetCursor(LoadCursor(0, IDC_ARROW));
    return 1;
}

// OF_EXIST opens the file and closes it again, so no handle is left to close. A null or empty name
// counts as absent.
int FileExists(LPCSTR lpszFile) {
    if (!lpszFile || !*lpszFile) return 0;
    OFSTRUCT of;
    return OpenFile(lpszFile, &of, OF_EXIST) > 0 ? 1 : 0;
}

LPCSTR SkipSpaces(LPCSTR lpsz) {
    while (*lpsz == ' ')
        lpsz++;
    return lpsz;
}

static BOOL IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Takes one argument of a command line as Windows splits one: blanks part
// arguments outside double quotes; a quote opens or closes a quoted part;
// 2n backslashes before a quote are n backslashes and the quote acts, 2n+1
// are n and a quote in the name; other backslashes are themselves. The
// argument goes to lpszArg (*pfFits FALSE when it did not fit whole); the
// value is where the next one starts.
LPCSTR NextArgument(LPCSTR lpsz, LPSTR lpszArg, int cbArg, BOOL* pfFits) {
    int n = 0;
    BOOL fQuoted = FALSE;
    *pfFits = TRUE;
    lpsz = SkipSpaces(lpsz);
    // SkipSpaces stops at a tab, so this loop steps over each tab and the spaces behind it.
    while (*lpsz == '\t')
        lpsz = SkipSpaces(lpsz + 1);
    // A blank ends the argument only outside quotes; an unclosed quote therefore runs to the end
    // of the line.
    while (*lpsz && (fQuoted || !IsBlank(*lpsz))) {
        int nSlashes = 0;
        while (lpsz[nSlashes] == '\\')
            nSlashes++;
        int nPut = nSlashes;
        char c = 0;
        if (lpsz[nSlashes] == '"') {
            // For a\\"b c" the two backslashes give nPut 1 and the quote opens a quoted part, so
            // the result is a\b c. For \" nPut is 0 and c is the quote itself.
            nPut = nSlashes / 2;
            if (nSlashes % 2)
                c = '"';
            else
                fQuoted = !fQuoted;
            lpsz += nSlashes + 1;
        } else {
            lpsz += nSlashes;
            // After a run of backslashes c stays 0 and the next character waits for the next pass,
            // where a blank can still end the argument.
            if (nSlashes == 0) c = *lpsz++;
        }
        for (int i = 0; i < nPut + (c != 0); i++) {
            // Characters that do not fit are dropped but the scan goes on, so the returned pointer
            // still lands behind this whole argument.
            if (n >= cbArg - 1)
                *pfFits = FALSE;
            else
                lpszArg[n++] = i < nPut ? '\\' : c;
        }
    }
    lpszArg[n] = 0;
    return lpsz;
}

// Opens each file the command line names; a name that is no file, or a file
// that is no bitmap, says so.
int OpenCommandLineFiles(LPCSTR lpszCmdLine) {
    if (!lpszCmdLine) return 0;
    LPCSTR lpsz = lpszCmdLine;
    for (;;) {
        BOOL fFits;
        lpsz = NextArgument(lpsz, szFileName, sizeof(szFileName), &fFits);
        // An empty argument alone does not end the loop, since "" may stand between names;
        // trailing blanks give an empty argument at the end of the line and do end it.
        if (!szFileName[0] && !*lpsz) break;
        if (!fFits || !FileExists(szFileName)) {
            ErrorBox(ERR_FILENOTFOUND);
            continue;
        }
        HGLOBAL hDib = LoadDibFile();
        // The new window takes over the DIB; if none was made, the handle still belongs here.
        if (hDib && !CreateImageWindow(hDib, szFileName)) GlobalFree(hDib);
    }
    return 0;
}

// ---- The Open dialog's hook and Image Info -----------------------------------

static void OpenHookImageInfo(HWND hDlg) {
    // The dialog is still open, so the name is read from its edit field; the chosen path is not in
    // szDlgFile yet.
    GetDlgItemText(hDlg, IDC_FD_NAME, szFileName, sizeof(szFileName));
    if (!FileExists(szFileName)) {
        ErrorBox(ERR_OPENFILE);
        SetFocus(GetDlgItem(hDlg, IDC_FD_NAME));
        return;
    }
    IMAGEINFO info;
    std::memset(&info, 0, sizeof(info));
    if (GetBitmapFileInfo(szFileName, &info)) {
        FARPROC lpfn = MakeProcInstance(AS_FARPROC(INFODLGPROC), hInst);
        DialogBoxParam(hInst, "INFO", hDlg, AS_DLGPROC(lpfn), (LPARAM)&info);
        FreeProcInstance(lpfn);
    } else {
        ErrorBox(ERR_READFILE);
    }
}

static void OpenHookCommand(HWND hDlg, WPARAM wId) {
    switch (wId) {
    // Remembers the current directory, which the next Open dialog starts from through
    // lpstrInitialDir.
    case IDOK: _getcwd(szInitialDir, sizeof(szInitialDir)); break;
    case IDC_IMAGEINFO: OpenHookImageInfo(hDlg); break;
    }
}

UINT CALLBACK FILEOPENHOOKPROC(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    (void)lParam;
    switch (msg) {
    case WM_COMMAND: OpenHookCommand(hDlg, wParam); break;
    }
    // FALSE lets the common dialog handle the message as well; the hook only listens.
    return FALSE;
}

static void InfoSetNumber(HWND hDlg, int nId, DWORD dwValue) {
    // The largest DWORD has 10 digits, so 16 bytes are enough.
    char szNumber[16];
    wsprintf(szNumber, "%lu", dwValue);
    SetDlgItemText(hDlg, nId, szNumber);
}

static BOOL TextFits(HDC hdc, LPCSTR lpsz, int cxMax) {
    // The extent packs the width in the low word and the height in the high word. It is measured
    // in the DC's selected font, so the caller selects the control's font first.
    return (int)LOWORD(GetTextExtent(hdc, lpsz, lstrlen(lpsz))) <= cxMax;
}

// Puts a file name in a one-line field. A name too long for it keeps its end
// behind "...": the leading folders go first, then the front of the name
// itself, so that what shows is the part that tells files apart.
static void SetFittedName(HWND hCtl, LPCSTR lpszName) {
    char szShown[260];
    RECT rc;
    GetClientRect(hCtl, &rc);
    HDC hdc = GetDC(hCtl);
    if (!hdc) {
        SetWindowText(hCtl, lpszName);
        return;
    }
    HFONT hFont = (HFONT)SendMessage(hCtl, WM_GETFONT, 0, 0);
    // A control that returns no font draws in the system font, which a fresh DC already has.
    HGDIOBJ hOld = hFont ? SelectObject(hdc, hFont) : 0;
    lstrcpyn(szShown, lpszName, sizeof(szShown));
    if (!TextFits(hdc, szShown, rc.right)) {
        int nLen = lstrlen(lpszName), i;
        BOOL fDone = FALSE;
        // Cuts at separators first: C:\PICS\OLD\A.BMP is tried as ...\PICS\OLD\A.BMP, then
        // ...\OLD\A.BMP, then ...\A.BMP. The .250 limit keeps dots, text and terminator within the
        // 260 bytes.
        for (i = 1; i < nLen && !fDone; i++)
            if (lpszName[i] == '/' || lpszName[i] == '\\') {
                wsprintf(szShown, "...%.250s", lpszName + i);
                fDone = TextFits(hdc, szShown, rc.right);
            }
        // Reached with fDone FALSE when even the bare file name is too wide; one more character
        // goes each time. If nothing fits, the last and shortest try is shown.
        for (i = 1; i < nLen && !fDone; i++) {
            wsprintf(szShown, "...%.250s", lpszName + i);
            fDone = TextFits(hdc, szShown, rc.right);
        }
    }
    if (hOld) SelectObject(hdc, hOld);
    ReleaseDC(hCtl, hdc);
    SetWindowText(hCtl, szShown);
}

static BOOL InfoInitDialog(HWND hDlg, const IMAGEINFO* lpInfo) {
    SetFittedName(GetDlgItem(hDlg, IDC_INFO_FILE), lpInfo->szFile);
    SetDlgItemText(hDlg, IDC_INFO_KIND, lpInfo->szFileKind);
    InfoSetNumber(hDlg, IDC_INFO_WIDTH, lpInfo->dwWidth);
    InfoSetNumber(hDlg, IDC_INFO_HEIGHT, lpInfo->dwHeight);
    InfoSetNumber(hDlg, IDC_INFO_COLORS, lpInfo->dwColors);
    if (lpInfo->szCompression[0])
        SetDlgItemText(hDlg, IDC_INFO_COMPRESSION, lpInfo->szCompression);
    else
        ShowWindow(GetDlgItem(hDlg, IDC_INFO_COMPLABEL), SW_HIDE);
    return TRUE;
}

BOOL CALLBACK INFODLGPROC(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: return InfoInitDialog(hDlg, (const IMAGEINFO*)lParam);
    case WM_COMMAND:
        if (wParam == IDOK || wParam == IDCANCEL) {
            EndDialog(hDlg, 1);
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

// ---- The Save dialog's hook ----------------------------------------------------

static void CheckButton(HWND hDlg, int nId, BOOL fCheck) {
    SendDlgItemMessage(hDlg, nId, BM_SETCHECK, fCheck ? 1 : 0, 0);
}

static BOOL IsButtonChecked(HWND hDlg, int nId) {
    return SendDlgItemMessage(hDlg, nId, BM_GETCHECK, 0, 0) != 0;
}

static void EnableButton(HWND hDlg, int nId, BOOL fEnable) {
    EnableWindow(GetDlgItem(hDlg, nId), fEnable);
}

// Presets the buttons from the image's record. A format or depth not listed checks nothing, and
// SaveHookOk then falls back to OS/2 or 24 bits.
static void SaveHookInitDialog(HWND hDlg) {
    HGLOBAL hData;
    IMAGEDATA* lpData = LockImageData(GetActiveImageWindow(), &hData);
    if (!lpData) return;
    switch (lpData->wFormat) {
    case FORMAT_RGB: CheckButton(hDlg, IDC_FMT_WINDOWS, TRUE); break;
    case FORMAT_RLE8: CheckButton(hDlg, IDC_FMT_RLE8, TRUE); break;
    case FORMAT_RLE4: CheckButton(hDlg, IDC_FMT_RLE4, TRUE); break;
    case FORMAT_OS2: CheckButton(hDlg, IDC_FMT_OS2, TRUE); break;
    }
    switch (lpData->wBitCount) {
    case 1: CheckButton(hDlg, IDC_BITS_1, TRUE); break;
    case 4: CheckButton(hDlg, IDC_BITS_4, TRUE); break;
    case 8: CheckButton(hDlg, IDC_BITS_8, TRUE); break;
    case 24: CheckButton(hDlg, IDC_BITS_24, TRUE); break;
    }
    GlobalUnlock(hData);
}

// An RLE format allows one depth: that button is checked, the others cleared
// and disabled.
static void SaveHookForceDepth(HWND hDlg, int nKeep) {
    static const int rgDepthIds[] = {IDC_BITS_1, IDC_BITS_4, IDC_BITS_8, IDC_BITS_24};
    for (int nId : rgDepthIds)
        if (nId != nKeep && IsButtonChecked(hDlg, nId)) CheckButton(hDlg, nId, FALSE);
    // The depth to keep may have been disabled by the other RLE format: going from RLE4 to RLE8
    // finds the 8-bit button disabled, so it is enabled before it is checked.
    EnableButton(hDlg, nKeep, TRUE);
    CheckButton(hDlg, nKeep, TRUE);
    for (int nId : rgDepthIds)
        if (nId != nKeep) EnableButton(hDlg, nId, FALSE);
}

// Lifts the restriction an RLE format set. The checked depth stays: after RLE8, 8 bits is still
// selected.
static void SaveHookEnableDepths(HWND hDlg) {
    EnableButton(hDlg, IDC_BITS_1, TRUE);
    EnableButton(hDlg, IDC_BITS_4, TRUE);
    EnableButton(hDlg, IDC_BITS_8, TRUE);
    EnableButton(hDlg, IDC_BITS_24, TRUE);
}

static void SaveHookOptions(HWND hDlg) {
    HWND hwndFrameTypes = GetDlgItem(hDlg, IDC_FRAME_TYPES);
    RECT rcFrame, rcDlg;
    GetWindowRect(hwndFrameTypes, &rcFrame);
    GetWindowRect(hDlg, &rcDlg);
    // The new height reaches the bottom of the frame plus a margin equal to its left one. With the
    // dialog at left 50, top 100 and the frame at left 60, bottom 400, it is 300 + 10 = 310.
    int16_t cyNew = (int16_t)((rcFrame.bottom - rcDlg.top) + (rcFrame.left - rcDlg.left));
    SetWindowPos(hDlg, 0, 0, 0, rcDlg.right - rcDlg.left, cyNew, SWP_NOMOVE | SWP_NOZORDER);
    EnableButton(hDlg, IDC_OPTIONS, FALSE);
    // The button just disabled can no longer take keys, so the focus moves on.
    SetFocus(hwndFrameTypes);
}

// Runs while the buttons still exist and copies their state to the globals. The last choice of
// each group is the fallback and is not tested.
static void SaveHookOk(HWND hDlg) {
    WORD wFormat;
    if (IsButtonChecked(hDlg, IDC_FMT_WINDOWS))
        wFormat = FORMAT_RGB;
    else if (IsButtonChecked(hDlg, IDC_FMT_RLE4))
        wFormat = FORMAT_RLE4;
    else if (IsButtonChecked(hDlg, IDC_FMT_RLE8))
        wFormat = FORMAT_RLE8;
    else
        wFormat = FORMAT_OS2;
    WORD wBits;
    if (IsButtonChecked(hDlg, IDC_BITS_1))
        wBits = 1;
    else if (IsButtonChecked(hDlg, IDC_BITS_4))
        wBits = 4;
    else if (IsButtonChecked(hDlg, IDC_BITS_8))
        wBits = 8;
    else
        wBits = 24;
    dwSaveFormat = wFormat;
    wSaveBits = wBits;
}

static void SaveHookCommand(HWND hDlg, WPARAM wId) {
    switch (wId) {
    // These two formats are uncompressed and allow every depth offered; the RLE ones below fix it
    // at 4 or 8 bits.
    case IDC_FMT_WINDOWS:
    case IDC_FMT_OS2: SaveHookEnableDepths(hDlg); break;
    case IDC_FMT_RLE4: SaveHookForceDepth(hDlg, IDC_BITS_4); break;
    case IDC_FMT_RLE8: SaveHookForceDepth(hDlg, IDC_BITS_8); break;
    case IDC_OPTIONS: SaveHookOptions(hDlg); break;
    case IDOK: SaveHookOk(hDlg); break;
    }
}

UINT CALLBACK FILESAVEHOOKPROC(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    (void)lParam;
    switch (msg) {
    case WM_INITDIALOG: SaveHookInitDialog(hDlg); break;
    case WM_COMMAND: SaveHookCommand(hDlg, wParam); break;
    }
    return FALSE;
}
