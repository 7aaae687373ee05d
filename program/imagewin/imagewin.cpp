// Image windows: creation and destruction, the record, the palette messages,
// the window procedure, and the operations on the set of image windows.
#include "imagewin/imagewin.h"
#include "bitmap/dib.h"
#include "base/globals.h"
#include "base/errors.h"
#include <cstring>

// Turns a packed DIB into an MDI child window and looks after it until it is destroyed.
// CreateImageWindow sends WM_MDICREATE, and ImageCreate runs inside that call, building a record
// whose handle goes into window word 0. Later messages reach the record through LockImageData, and
// ImageDestroy frees it with its DIB, palette and bitmap. Clipboard and menu work is called
// through imgHooks, and nImageWindows counts the open windows.
#define CHILD_CLASS "MDICHILD"
#define TITLE_FORMAT "%s (%ld x %ld Pixels)"

HWND CreateImageWindow(HGLOBAL hDib, LPCSTR lpszName) {
    SetCursor(LoadCursor(0, IDC_WAIT));
    void* lpbi = GlobalLock(hDib);
    int16_t cx = lpbi ? (int16_t)DibWidth(lpbi) : 0;
    int16_t cy = lpbi ? (int16_t)DibHeight(lpbi) : 0;
    if (lpbi) GlobalUnlock(hDib);

    IMAGECREATEINFO ici;
    ici.hDib = hDib;
    // A name the record cannot hold whole is no name, never a cut one.
    if (lstrlen(lpszName) < (int)sizeof(ici.szName))
        lstrcpy(ici.szName, lpszName);
    else
        ici.szName[0] = 0;

    RECT rc;
    SetRect(&rc, 0, 0, cx, cy);
    // Enlarged by the frame and caption, so that the image's size is meant for the client area.
    AdjustWindowRect(&rc, WS_CHILD | WS_OVERLAPPEDWINDOW, FALSE);

    MDICREATESTRUCT mcs;
    mcs.szClass = CHILD_CLASS;
    mcs.szTitle = ici.szName;
    mcs.hOwner = hInst;
    mcs.x = mcs.y = nImageWindows == 0 ? 0 : CW_USEDEFAULT;
    mcs.cx = (int16_t)(rc.right - rc.left);
    mcs.cy = (int16_t)(rc.bottom - rc.top);
    mcs.style = WS_HSCROLL | WS_VSCROLL;
    // A pointer to a local is enough, since SendMessage returns only after ImageCreate has read
    // it.
    mcs.lParam = (LPARAM)&ici;

    HWND hwnd = (HWND)SendMessage(hwndMDIClient, WM_MDICREATE, 0, (LPARAM)&mcs);
    SetCursor(LoadCursor(0, IDC_ARROW));
    if (!hwnd) {
        ErrorBox(ERR_MDICHILD);
        return 0;
    }
    return hwnd;
}

// For an MDI child, lpCreateParams points to the MDICREATESTRUCT, whose lParam is the
// IMAGECREATEINFO from CreateImageWindow.
int ImageCreate(HWND hwnd, LPCREATESTRUCT lpcs) {
    const MDICREATESTRUCT* lpmcs = (const MDICREATESTRUCT*)lpcs->lpCreateParams;
    const IMAGECREATEINFO* lpici = (const IMAGECREATEINFO*)lpmcs->lParam;
    char szName[IMAGE_NAME_LEN];
    lstrcpyn(szName, lpici->szName, sizeof(szName));
    HGLOBAL hDib = lpici->hDib;

    void* lpbi = GlobalLock(hDib);
    LONG lWidth = DibWidth(lpbi);
    LONG lHeight = DibHeight(lpbi);
    WORD wFormat, wBits;
    if (DibIsInfoHeader(lpbi)) {
        wFormat = (WORD)(((const BITMAPINFOHEADER*)lpbi)->biCompression & 0xFFFF);
        wBits = ((const BITMAPINFOHEADER*)lpbi)->biBitCount;
    } else {
        wFormat = FORMAT_OS2;
        wBits = DibBitCount(lpbi);
    }
    GlobalUnlock(hDib);

    HGLOBAL hData = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(IMAGEDATA));
    if (!hData) {
        ErrorBox(ERR_NOMEMORY);
    } else {
        IMAGEDATA* lpData = (IMAGEDATA*)GlobalLock(hData);
        lpData->hDib = hDib;
        // The palette comes first because DibToBitmap is given it. From here the record owns the
        // DIB, palette and bitmap.
        lpData->hPal = DibCreatePalette(hDib);
        lpData->hBitmap = DibToBitmap(hDib, lpData->hPal);
        lpData->wFormat = wFormat;
        lpData->wBitCount = wBits;
        lpData->cxImage = (int16_t)lWidth;
        lpData->cyImage = (int16_t)lHeight;
        SetRectEmpty(&lpData->rcMark);
        lstrcpyn(lpData->szImageName, szName, sizeof(lpData->szImageName));
        lpData->fFitWindow = 0;
        lpData->fPrintBanding = 1;
        lpData->fPrintDocCalls = 0;
        lpData->wDrawMode = DRAW_FROM_BITMAP;
        lpData->wPrintSize = PSO_FITWIDTH;
        lpData->nPrintScaleX = 1;
        lpData->nPrintScaleY = 1;
        // The extra 64 covers the text after the name: with two numbers of up to 11 characters it
        // is at most 35.
        char szTitle[IMAGE_NAME_LEN + 64];
        wsprintf(szTitle, TITLE_FORMAT, (LPSTR)szName, lWidth, lHeight);
        SetWindowText(hwnd, szTitle);
        GlobalUnlock(hData);
    }
    SetWindowWord(hwnd, 0, hData);
    SetFocus(hwnd);
    // Counted even without a record, because ImageDestroy takes one off in either case.
    nImageWindows++;
    if (imgHooks.lpfnEnableWindowMenu) imgHooks.lpfnEnableWindowMenu(TRUE);
    return 0;
}

IMAGEHOOKS imgHooks;

// The table is copied, so the caller need not keep its own. Until this runs imgHooks is all zero,
// which is why hooks are tested before use.
void SetImageHooks(const IMAGEHOOKS* lpHooks) {
    imgHooks = *lpHooks;
}

// A caller that gets a pointer must GlobalUnlock *phData. The handle is set even when locking
// fails, and ImageDestroy relies on that to free the block.
IMAGEDATA* LockImageData(HWND hwnd, HGLOBAL* phData) {
    *phData = hwnd ? (HGLOBAL)GetWindowWord(hwnd, 0) : 0;
    if (!*phData) return NULL;
    return (IMAGEDATA*)GlobalLock(*phData);
}

int ImageDestroy(HWND hwnd) {
    // Must come first: the hook renders the offered formats from the bitmap and palette that are
    // deleted below.
    if (GetClipboardOwner() == hwnd && imgHooks.lpfnOwnerDestroyed)
        imgHooks.lpfnOwnerDestroyed(hwnd);
    HGLOBAL hData;
    if (IMAGEDATA* lpData = LockImageData(hwnd, &hData)) {
        if (lpData->hDib) GlobalFree(lpData->hDib);
        if (lpData->hPal) DeleteObject(lpData->hPal);
        if (lpData->hBitmap) DeleteObject(lpData->hBitmap);
        GlobalUnlock(hData);
    }
    if (hData) {
        GlobalFree(hData);
        // Cleared so that a later message finds no record rather than a freed handle.
        SetWindowWord(hwnd, 0, 0);
    }
    nImageWindows--;
    if (nImageWindows == 0 && imgHooks.lpfnEnableWindowMenu) imgHooks.lpfnEnableWindowMenu(FALSE);
    return 0;
}

void ImageActivate(HWND hwnd, BOOL fActive) {
    if (fActive) {
        // The parent is the MDI client and its parent the frame, so the palette is realized on the
        // frame's DC.
        SendMessage(hwnd, WM_REALIZEPAL, GetParent(GetParent(hwnd)), 0);
    } else {
        InvalidateRect(hwnd, NULL, TRUE);
        UpdateWindow(hwnd);
    }
}

// The record's palette, or 0 when there is no record or no palette.
static HPALETTE ImagePalette(HWND hwnd) {
    HGLOBAL hData;
    IMAGEDATA* lpData = LockImageData(hwnd, &hData);
    if (!lpData) return 0;
    HPALETTE hPal = lpData->hPal;
    GlobalUnlock(hData);
    return hPal;
}

// Realizes as a foreground palette. When entries changed, the image is repainted in the new
// colours and the result is 1.
int ImageRealizePalette(HWND hwnd, HWND hwndDC) {
    HPALETTE hPal = ImagePalette(hwnd);
    if (!hPal) return 0;
    HDC hdc = GetDC(hwndDC);
    HPALETTE hOldPal = SelectPalette(hdc, hPal, FALSE);
    UINT nChanged = RealizePalette(hdc);
    if (nChanged) InvalidateRect(hwnd, NULL, FALSE);
    if (hOldPal) SelectPalette(hdc, hOldPal, FALSE);
    ReleaseDC(hwndDC, hdc);
    return nChanged ? 1 : 0;
}

int ImagePaletteChanged(HWND hwnd, HWND hwndChanger) {
    // Answering its own change would realize again and could set off an endless round of these
    // messages.
    if (hwndChanger == hwnd) return 0;
    HPALETTE hPal = ImagePalette(hwnd);
    if (!hPal) return 0;
    HDC hdc = GetDC(hwnd);
    HPALETTE hOldPal = SelectPalette(hdc, hPal, TRUE);
    RealizePalette(hdc);
    // Matches the pixels already on the screen to the new system palette, without a repaint.
    UpdateColors(hdc);
    if (hOldPal) SelectPalette(hdc, hOldPal, FALSE);
    ReleaseDC(hwnd, hdc);
    return 0;
}

HWND GetActiveImageWindow(void) {
    if (!hwndMDIClient) return 0;
    // The low word is the active child's handle; it is 0 when there is none.
    return (HWND)LOWORD(SendMessage(hwndMDIClient, WM_MDIGETACTIVE, 0, 0));
}

// The next sibling is looked up after the message returns, so the message must not destroy the
// child that receives it.
void BroadcastToChildren(HWND hwndParent, UINT msg, WPARAM wParam, LPARAM lParam) {
    for (HWND hwnd = GetWindow(hwndParent, GW_CHILD); hwnd; hwnd = GetWindow(hwnd, GW_HWNDNEXT))
        SendMessage(hwnd, msg, wParam, lParam);
}

// The first child of the MDI client that is an image window (icon titles have
// an owner and are stepped over), or 0.
static HWND FirstImageChild(void) {
    HWND hwnd = GetWindow(hwndMDIClient, GW_CHILD);
    while (hwnd && GetWindow(hwnd, GW_OWNER))
        hwnd = GetWindow(hwnd, GW_HWNDNEXT);
    return hwnd;
}

void CloseAllImageWindows(void) {
    BOOL fWasVisible = ShowWindow(hwndMDIClient, SW_HIDE);
    HWND hwnd;
    // The search restarts each time, because the window just found is gone after WM_MDIDESTROY and
    // could not lead to the next.
    while ((hwnd = FirstImageChild()) != 0)
        SendMessage(hwndMDIClient, WM_MDIDESTROY, hwnd, 0);
    if (fWasVisible) ShowWindow(hwndMDIClient, SW_SHOWNORMAL);
}

static LRESULT ImageSizeMessage(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    // ImageSize can show or hide a scroll bar, which resizes the client area and sends WM_SIZE
    // again before it returns. That inner message is dropped here; the outer one still goes on to
    // DefMDIChildProc, which needs it.
    if (fInSize) return 0;
    fInSize = TRUE;
    ImageSize(hwnd);
    fInSize = FALSE;
    return DefMDIChildProc(hwnd, WM_SIZE, wParam, lParam);
}

// ImageMarkArea returns only when the button is released, so the cross-hair lasts for the whole
// drag. The casts keep the coordinates signed.
static void ImageLeftButtonDown(HWND hwnd, LPARAM lParam) {
    CrossCursor(TRUE);
    ImageMarkArea(hwnd, (int16_t)LOWORD(lParam), (int16_t)HIWORD(lParam));
    CrossCursor(FALSE);
}

// An image being printed stays open until its job has ended.
static LRESULT ImageClose(HWND hwnd) {
    if (bPrintJobRunning) return 0;
    return DefMDIChildProc(hwnd, WM_CLOSE, 0, 0);
}

static void ImageRenderFormat(HWND hwnd, WPARAM wFormat) {
    if (imgHooks.lpfnRenderFormat) imgHooks.lpfnRenderFormat(hwnd, wFormat);
}

static void ImageRenderAllFormats(HWND hwnd) {
    if (imgHooks.lpfnRenderAllFormats) imgHooks.lpfnRenderAllFormats(hwnd);
}

// Cases that return 0 themselves end the message here; DefMDIChildProc gets the rest, and some
// handlers call it on their own.
LRESULT CALLBACK CHILDWNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE: return ImageCreate(hwnd, (LPCREATESTRUCT)lParam);
    case WM_DESTROY: return ImageDestroy(hwnd);
    case WM_CLOSE: return ImageClose(hwnd);
    case WM_SIZE: return ImageSizeMessage(hwnd, wParam, lParam);
    case WM_PAINT: ImagePaint(hwnd); return 0;
    case WM_ERASEBKGND: return ImageEraseBackground(hwnd, (HDC)wParam);
    case WM_KEYDOWN: return ImageKeyDown(hwnd, wParam, lParam);
    case WM_HSCROLL:
    case WM_VSCROLL: ImageScroll(hwnd, msg, (int16_t)LOWORD(lParam), wParam); return 0;
    case WM_LBUTTONDOWN: ImageLeftButtonDown(hwnd, lParam); return 0;
    case WM_MDIACTIVATE: ImageActivate(hwnd, wParam != 0); return 0;
    case WM_RENDERFORMAT: ImageRenderFormat(hwnd, wParam); return 0;
    case WM_RENDERALLFORMATS: ImageRenderAllFormats(hwnd); return 0;
    case WM_PALETTECHANGED: return ImagePaletteChanged(hwnd, (HWND)wParam);
    case WM_REALIZEPAL: return (LONG)ImageRealizePalette(hwnd, (HWND)wParam);
    }
    return DefMDIChildProc(hwnd, msg, wParam, lParam);
}
