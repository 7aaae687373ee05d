// A grab started from the command line: the switches start-up is handed
// ("--grab desktop --clipboard", "--grab area --format 0 24 --save FILE"), the
// grab itself (the icon's menu commands), and its end: the frame shown with the
// new image, the image written to a file, or the image put on the clipboard.
#include "base/globals.h"
#include "shell/shell.h"
#include "bitmap/dib.h"
#include "bitmap/dibfile.h"
#include "capture/capture.h"
#include "clipboard/clipboard.h"
#include "imagewin/imagewin.h"
#include "resources/resource.h"
#include <cstdlib>
#include <cstring>

typedef struct tagGRABKIND {
    LPCSTR lpszName;
    WORD wCommand;
} GRABKIND;

static const GRABKIND grabKinds[] = {
    {"desktop", IDM_GRABDESKTOP},
    {"area", IDM_GRABAREA},
    {"window", IDM_GRABWINDOW},
    {"client", IDM_GRABCLIENT},
};

// Copies the next word of *plpsz (up to a blank) into szWord and moves past it.
static void NextWord(LPCSTR* plpsz, LPSTR szWord, int cbWord) {
    LPCSTR lpsz = *plpsz;
    while (*lpsz == ' ')
        lpsz++;
    int n = 0;
    while (*lpsz && *lpsz != ' ') {
        if (n < cbWord - 1) szWord[n++] = *lpsz;
        lpsz++;
    }
    szWord[n] = 0;
    *plpsz = lpsz;
}

BOOL ParseGrabCommandLine(LPCSTR lpszCmdLine, CMDGRAB* lpGrab) {
    std::memset(lpGrab, 0, sizeof(CMDGRAB));
    lpGrab->dwFormat = FORMAT_RGB;
    lpGrab->wBits = 24;
    if (!lpszCmdLine || std::strncmp(lpszCmdLine, "--grab ", 7) != 0) return FALSE;
    LPCSTR lpsz = lpszCmdLine;
    char szWord[16];
    NextWord(&lpsz, szWord, sizeof(szWord));
    NextWord(&lpsz, szWord, sizeof(szWord));
    for (const GRABKIND& kind : grabKinds)
        if (lstrcmp(szWord, kind.lpszName) == 0) lpGrab->wCommand = kind.wCommand;
    if (!lpGrab->wCommand) return FALSE;
    while (*lpsz) {
        NextWord(&lpsz, szWord, sizeof(szWord));
        if (lstrcmp(szWord, "--clipboard") == 0) {
            lpGrab->fClipboard = TRUE;
        } else if (lstrcmp(szWord, "--format") == 0) {
            NextWord(&lpsz, szWord, sizeof(szWord));
            lpGrab->dwFormat = (DWORD)atoi(szWord);
            NextWord(&lpsz, szWord, sizeof(szWord));
            lpGrab->wBits = (WORD)atoi(szWord);
        } else if (lstrcmp(szWord, "--save") == 0) {
            // The file's name is the rest of the line, blanks and all.
            if (*lpsz == ' ') lpsz++;
            lstrcpyn(lpGrab->szSave, lpsz, sizeof(lpGrab->szSave));
            break;
        }
    }
    return TRUE;
}

// The grab itself, as the command's menu item takes it.
static HGLOBAL TakeGrab(WORD wCommand) {
    switch (wCommand) {
    case IDM_GRABDESKTOP: return GrabDesktop(hwndFrame);
    case IDM_GRABAREA: return GrabSelectedArea(hwndFrame);
    case IDM_GRABWINDOW: return GrabWindow(hwndFrame, FALSE);
    case IDM_GRABCLIENT: return GrabWindow(hwndFrame, TRUE);
    }
    return 0;
}

// Whether a grab's DIB already is the uncompressed info-header form asked for,
// at its own depth: what File Save would make of it is then the DIB itself.
static BOOL IsSaveForm(HGLOBAL hDib, const CMDGRAB* lpGrab) {
    if (lpGrab->dwFormat != FORMAT_RGB) return FALSE;
    const BITMAPINFOHEADER* lpbi = (const BITMAPINFOHEADER*)GlobalLock(hDib);
    if (!lpbi) return FALSE;
    BOOL fSame = lpbi->biSize == sizeof(BITMAPINFOHEADER) && lpbi->biCompression == BI_RGB &&
                 lpbi->biBitCount == 24 && lpGrab->wBits == 24;
    GlobalUnlock(hDib);
    return fSame;
}

// Writes a grab's DIB in the form asked for, through the bitmap and palette an
// image window would make of it, as File Save writes one; a 24-bit grab saved
// at 24 bits is that DIB already and is written as it is.
static BOOL SaveGrab(HGLOBAL hDib, const CMDGRAB* lpGrab) {
    if (IsSaveForm(hDib, lpGrab)) return WriteDibFile(lpGrab->szSave, hDib);
    HPALETTE hPal = DibCreatePalette(hDib);
    HBITMAP hBitmap = DibToBitmap(hDib, hPal);
    HGLOBAL hFile = 0;
    if (hBitmap) {
        if (lpGrab->dwFormat == FORMAT_OS2)
            hFile = BitmapToCoreDib(hBitmap, lpGrab->dwFormat, lpGrab->wBits, hPal);
        else
            hFile = BitmapToDibFormat(hBitmap, lpGrab->dwFormat, lpGrab->wBits, hPal);
    }
    BOOL fOk = hFile && WriteDibFile(lpGrab->szSave, hFile);
    if (hFile) GlobalFree(hFile);
    if (hBitmap) DeleteObject(hBitmap);
    if (hPal) DeleteObject(hPal);
    return fOk;
}

// Offers the grab on the clipboard from an image window of the (hidden)
// frame, as Copy does; the window puts its formats on the clipboard when it
// goes with the frame.
static BOOL ClipboardGrab(HGLOBAL hDib) {
    char szName[IMAGE_NAME_LEN];
    szName[0] = 0;
    LoadString(hInst, IDS_SCRNGRAB, szName, sizeof(szName));
    if (!CreateImageWindow(hDib, szName)) {
        GlobalFree(hDib);
        return FALSE;
    }
    CopyToClipboard();
    return GetClipboardOwner() != 0;
}

int RunCommandLineGrab(const CMDGRAB* lpGrab) {
    if (!lpGrab->szSave[0] && !lpGrab->fClipboard) {
        // The frame has not shown yet: the grab shows it where it would show
        // the icon again, and the frame then opens with the image.
        SendMessage(hwndFrame, WM_COMMAND, lpGrab->wCommand, 0);
        ShowWindow(hwndFrame, GetActiveImageWindow() ? SW_SHOWNORMAL : SW_SHOWMINNOACTIVE);
        UpdateWindow(hwndFrame);
        return GRABEXIT_SHOWN;
    }
    // Nothing of the program ever shows: there is no frame to hide or show again.
    int16_t bHide = bHideOnGrab;
    bHideOnGrab = FALSE;
    HGLOBAL hDib = TakeGrab(lpGrab->wCommand);
    bHideOnGrab = bHide;
    int nResult = GRABEXIT_DONE;
    if (!hDib) {
        nResult = GRABEXIT_NOGRAB;
    } else if (lpGrab->szSave[0]) {
        if (!SaveGrab(hDib, lpGrab)) nResult = GRABEXIT_NOTWRITTEN;
        GlobalFree(hDib);
    } else if (!ClipboardGrab(hDib)) {
        nResult = GRABEXIT_NOCLIPBOARD;
    }
    DestroyWindow(hwndFrame);
    return nResult;
}
