// The clipboard exchange: the offer of an image area in three formats (made
// only when asked for), the rendering of each format from the owner image's
// bitmap and palette, and paste into a new image window named "Pasted".
#include "clipboard/clipboard.h"
#include "bitmap/dib.h"
#include "imagewin/imagewin.h"
#include "palette/palette.h"
#include "base/errors.h"
#include <cstring>

HWND hwndClipOwner;
RECT rcClip;
int16_t cxClipExtent, cyClipExtent;

void CopyToClipboard(void) {
    HWND hwnd = GetActiveImageWindow();
    if (!hwnd) {
        ErrorBox(ERR_NOTHINGTOCOPY);
        return;
    }
    if (!OpenClipboard(hwnd)) {
        ErrorBox(ERR_CLIPBUSY);
        return;
    }
    EmptyClipboard();
    SetClipboardData(CF_DIB, 0);
    SetClipboardData(CF_BITMAP, 0);
    SetClipboardData(CF_PALETTE, 0);
    CloseClipboard();
    hwndClipOwner = hwnd;
    rcClip = GetMarkRect(hwnd);
    DWORD dwExtent = GetImageExtent(hwnd);
    cxClipExtent = (int16_t)LOWORD(dwExtent);
    cyClipExtent = (int16_t)HIWORD(dwExtent);
    if (IsRectEmpty(&rcClip)) SetRect(&rcClip, 0, 0, cxClipExtent, cyClipExtent);
}

HGLOBAL CopyGlobalBlock(HGLOBAL h) {
    if (!h) return 0;
    DWORD dwSize = GlobalSize(h);
    HGLOBAL hNew = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, dwSize);
    if (!hNew) return 0;
    const void* lpSrc = GlobalLock(h);
    void* lpDst = GlobalLock(hNew);
    if (lpSrc && lpDst) memcpy(lpDst, lpSrc, dwSize);
    if (lpDst) GlobalUnlock(hNew);
    if (lpSrc) GlobalUnlock(h);
    if (!lpSrc || !lpDst) {
        GlobalFree(hNew);
        return 0;
    }
    return hNew;
}

void PasteFromClipboard(void) {
    if (!OpenClipboard(GetFocus())) {
        ErrorBox(ERR_CLIPBUSY);
        return;
    }
    HGLOBAL hDib = 0;
    if (IsClipboardFormatAvailable(CF_DIB)) {
        // The block the picture came in becomes the new image's own: another
        // program's picture is decoded once, into it, and never copied.
        hDib = TakeClipboardData(CF_DIB);
        // Ours and not had: no memory for the copy. Another program's, offered but
        // not had: still offered, it is a picture too large for a bitmap (refused
        // from its header, with File Open's message for it); gone, its owner did
        // not deliver and the clipboard is empty.
        if (!hDib)
            ErrorBox(GetClipboardOwner() && GetClipboardData(CF_DIB) ? ERR_NOMEMORY
                     : IsClipboardFormatAvailable(CF_DIB)            ? ERR_BITMAP
                                                                     : ERR_CLIPEMPTY);
    } else if (IsClipboardFormatAvailable(CF_BITMAP)) {
        HBITMAP hbm = (HBITMAP)GetClipboardData(CF_BITMAP);
        HPALETTE hpal = IsClipboardFormatAvailable(CF_PALETTE)
                            ? (HPALETTE)GetClipboardData(CF_PALETTE)
                            : (HPALETTE)GetStockObject(DEFAULT_PALETTE);
        if (hbm) hDib = BitmapToDib(hbm, hpal);
    } else {
        ErrorBox(ERR_CLIPEMPTY);
    }
    CloseClipboard();
    if (hDib) CreateImageWindow(hDib, "Pasted");
}

// The record's palette and bitmap; FALSE when the window has no record.
static BOOL ImageObjects(HWND hwnd, HPALETTE* lphPal, HBITMAP* lphBitmap) {
    if (!hwnd || !IsWindow(hwnd)) return FALSE;
    HGLOBAL hData = (HGLOBAL)GetWindowWord(hwnd, 0);
    if (!hData) return FALSE;
    IMAGEDATA* lpData = (IMAGEDATA*)GlobalLock(hData);
    if (!lpData) return FALSE;
    *lphPal = lpData->hPal;
    *lphBitmap = lpData->hBitmap;
    GlobalUnlock(hData);
    return TRUE;
}

HANDLE RenderClipFormat(HWND hwnd, UINT wFormat, int16_t cx, int16_t cy) {
    HPALETTE hPal = 0;
    HBITMAP hBitmap = 0;
    if (!ImageObjects(hwnd, &hPal, &hBitmap)) return 0;
    switch (wFormat) {
    case CF_PALETTE: return hPal ? (HANDLE)ClonePaletteWithFlags(hPal, 0) : 0;
    case CF_BITMAP: return (HANDLE)CopyAreaBitmap(hBitmap, hPal, &rcClip, cx, cy);
    case CF_DIB: {
        // The whole image at its own size: the DIB is made from its bitmap
        // directly, without a copy of the bitmap first.
        BITMAP bm;
        if (GetObject(hBitmap, sizeof(bm), &bm) && cx == bm.bmWidth && cy == bm.bmHeight &&
            rcClip.left == 0 && rcClip.top == 0 && rcClip.right == cx && rcClip.bottom == cy)
            return (HANDLE)BitmapToDib(hBitmap, hPal);
        HBITMAP hbm = (HBITMAP)RenderClipFormat(hwnd, CF_BITMAP, cx, cy);
        if (!hbm) return 0;
        HGLOBAL hDib = BitmapToDib(hbm, hPal);
        DeleteObject(hbm);
        return (HANDLE)hDib;
    }
    }
    return 0;
}

HBITMAP CopyAreaBitmap(HBITMAP hbm, HPALETTE hpal, const RECT* lprc, int16_t cx, int16_t cy) {
    if (!hbm) return 0;
    BITMAP bm;
    if (!GetObject(hbm, sizeof(bm), &bm) || cx <= 0 || cy <= 0) return 0;
    HDC hdcSrc = CreateCompatibleDC(0);
    HDC hdcDst = CreateCompatibleDC(0);
    if (!hdcSrc || !hdcDst) {
        if (hdcSrc) DeleteDC(hdcSrc);
        if (hdcDst) DeleteDC(hdcDst);
        return 0;
    }
    HPALETTE hpalSrcOld = 0, hpalDstOld = 0;
    if (hpal) {
        hpalSrcOld = SelectPalette(hdcSrc, hpal, FALSE);
        hpalDstOld = SelectPalette(hdcDst, hpal, FALSE);
        RealizePalette(hdcDst);
    }
    int16_t w = (int16_t)(lprc->right - lprc->left);
    int16_t h = (int16_t)(lprc->bottom - lprc->top);
    double sx = (double)bm.bmWidth / cx;
    double sy = (double)bm.bmHeight / cy;
    int16_t sw = (int16_t)(w * sx);
    int16_t sh = (int16_t)(h * sy);
    if (sw == 0) sw = 1;
    if (sh == 0) sh = 1;
    HBITMAP hNew = CreateBitmap(w, h, bm.bmPlanes, bm.bmBitsPixel, NULL);
    if (hNew) {
        HBITMAP hbmSrcOld = (HBITMAP)SelectObject(hdcSrc, hbm);
        HBITMAP hbmDstOld = (HBITMAP)SelectObject(hdcDst, hNew);
        StretchBlt(hdcDst, 0, 0, w, h, hdcSrc, (int16_t)(lprc->left * sx),
                   (int16_t)(lprc->top * sy), sw, sh, SRCCOPY);
        SelectObject(hdcSrc, hbmSrcOld);
        SelectObject(hdcDst, hbmDstOld);
    }
    if (hpal) {
        SelectPalette(hdcSrc, hpalSrcOld, FALSE);
        SelectPalette(hdcDst, hpalDstOld, FALSE);
    }
    DeleteDC(hdcSrc);
    DeleteDC(hdcDst);
    return hNew;
}

void ClipboardRenderFormat(HWND hwnd, WPARAM wFormat) {
    (void)hwnd;
    HANDLE hData = RenderClipFormat(hwndClipOwner, wFormat, cxClipExtent, cyClipExtent);
    if (hData) SetClipboardData(wFormat, hData);
}

void ClipboardRenderAllFormats(HWND hwnd) {
    if (!OpenClipboard(hwnd)) return;
    EmptyClipboard();
    SendMessage(hwnd, WM_RENDERFORMAT, CF_DIB, 0);
    SendMessage(hwnd, WM_RENDERFORMAT, CF_BITMAP, 0);
    SendMessage(hwnd, WM_RENDERFORMAT, CF_PALETTE, 0);
    CloseClipboard();
}

void ClipboardOwnerDestroyed(HWND hwnd) {
    SendMessage(hwnd, WM_RENDERALLFORMATS, 0, 0);
    hwndClipOwner = 0;
}
