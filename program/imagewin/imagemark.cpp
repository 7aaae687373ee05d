// Marking an area of an image with the mouse: the inverted highlight (shared
// with the screen capture's area drag), the cross-hair cursor, and the mark
// kept in the image's record.
#include "imagewin/imagewin.h"

static RECT rcLastMark;
static int16_t fMarkShown;
// The image window whose mark the highlight shows, in its own scrolled
// coordinates; 0 while the highlight is the capture's band on the screen.
static HWND hwndMarkShown;
static HCURSOR hcurBeforeCross;

void InvertMarkRect(HDC hdc, const RECT* lprc) {
    if (lprc->right != 0 || lprc->bottom != 0) {
        InvertRect(hdc, &rcLastMark);
        InvertRect(hdc, lprc);
        fMarkShown = 1;
    } else if (fMarkShown) {
        InvertRect(hdc, &rcLastMark);
        fMarkShown = 0;
    }
    CopyRect(&rcLastMark, lprc);
    hwndMarkShown = 0;
}

// Takes the highlight away before the capture draws its band on hdcScreen. A
// mark shown in an image window is no rectangle of the screen (it is in the
// window's scrolled image coordinates): that window paints its picture over
// it instead, and the highlight is forgotten.
void EraseMarkHighlight(HDC hdcScreen) {
    HWND hwnd = hwndMarkShown;
    if (fMarkShown && hwnd) {
        fMarkShown = 0;
        if (IsWindow(hwnd)) {
            InvalidateRect(hwnd, NULL, FALSE);
            UpdateWindow(hwnd);
        }
    }
    RECT rcErase;
    SetRectEmpty(&rcErase);
    InvertMarkRect(hdcScreen, &rcErase);
}

void CrossCursor(BOOL fOn) {
    if (fOn) {
        hcurBeforeCross = SetCursor(LoadCursor(0, IDC_CROSS));
        ShowCursor(TRUE);
    } else {
        SetCursor(hcurBeforeCross);
        hcurBeforeCross = 0;
        ShowCursor(FALSE);
    }
}

void NormalizeRect(RECT* lprc) {
    if (lprc->right < lprc->left) {
        int16_t t = lprc->right;
        lprc->right = lprc->left;
        lprc->left = t;
    }
    if (lprc->bottom < lprc->top) {
        int16_t t = lprc->bottom;
        lprc->bottom = lprc->top;
        lprc->top = t;
    }
}

static int16_t Clamp(int16_t n, int16_t nMax) {
    if (n < 0) n = 0;
    if (n > nMax) n = nMax;
    return n;
}

void TrackMarkRect(HWND hwnd, RECT* lprc, int16_t cx, int16_t cy) {
    HDC hdc = GetDC(hwnd);
    SetCapture(hwnd);
    int16_t xPos = (int16_t)GetScrollPos(hwnd, SB_HORZ);
    int16_t yPos = (int16_t)GetScrollPos(hwnd, SB_VERT);
    int16_t xAnchor = (int16_t)(lprc->left + xPos);
    int16_t yAnchor = (int16_t)(lprc->top + yPos);
    lprc->left = lprc->right = xAnchor;
    lprc->top = lprc->bottom = yAnchor;
    SetWindowOrg(hdc, xPos, yPos);
    InvertMarkRect(hdc, lprc);
    for (;;) {
        // Messages already queued are taken before waiting for a new one.
        MSG msg;
        if (!PeekMessage(&msg, 0, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
            WaitMessage();
            continue;
        }
        lprc->left = xAnchor;
        lprc->top = yAnchor;
        lprc->right = (int16_t)((int16_t)LOWORD(msg.lParam) + xPos);
        lprc->bottom = (int16_t)((int16_t)HIWORD(msg.lParam) + yPos);
        NormalizeRect(lprc);
        lprc->left = Clamp(lprc->left, cx);
        lprc->right = Clamp(lprc->right, cx);
        lprc->top = Clamp(lprc->top, cy);
        lprc->bottom = Clamp(lprc->bottom, cy);
        InvertMarkRect(hdc, lprc);
        if (msg.message == WM_LBUTTONUP) break;
    }
    hwndMarkShown = hwnd; // the highlight stays on the screen
    ReleaseCapture();
    ReleaseDC(hwnd, hdc);
}

void ImageMarkArea(HWND hwnd, int16_t x, int16_t y) {
    HGLOBAL hData;
    IMAGEDATA* lpData = LockImageData(hwnd, &hData);
    if (!lpData) return;
    HDC hdc = GetDC(hwnd);
    SetWindowOrg(hdc, GetScrollPos(hwnd, SB_HORZ), GetScrollPos(hwnd, SB_VERT));
    RECT rcErase;
    SetRectEmpty(&rcErase);
    InvertMarkRect(hdc, &rcErase);
    ReleaseDC(hwnd, hdc);
    InvalidateRect(hwnd, NULL, TRUE);
    UpdateWindow(hwnd);
    int16_t cx = lpData->cxImage;
    int16_t cy = lpData->cyImage;
    RECT rc;
    SetRect(&rc, x, y, 0, 0);
    TrackMarkRect(hwnd, &rc, cx, cy);
    lpData->rcMark = rc;
    if (imgHooks.lpfnAreaMarked) imgHooks.lpfnAreaMarked();
    GlobalUnlock(hData);
}

RECT GetMarkRect(HWND hwnd) {
    RECT rc;
    SetRectEmpty(&rc);
    HGLOBAL hData;
    IMAGEDATA* lpData = LockImageData(hwnd, &hData);
    if (!lpData) return rc;
    rc = lpData->rcMark;
    GlobalUnlock(hData);
    return rc;
}

DWORD GetImageExtent(HWND hwnd) {
    HGLOBAL hData;
    IMAGEDATA* lpData = LockImageData(hwnd, &hData);
    if (!lpData) return 0;
    DWORD dwExtent = (DWORD)MAKELONG(lpData->cxImage, lpData->cyImage);
    GlobalUnlock(hData);
    return dwExtent;
}
