// Drawing and scrolling an image window: painting from the device-dependent
// bitmap one to one, the scroll ranges, scrolling, the scroll keys, and the
// hourglass shown while painting.
#include "imagewin/imagewin.h"
#include "bitmap/dib.h"
#include "base/globals.h"

// Puts the record's bitmap on the screen at the window's scroll position and keeps the scroll bars
// matched to image and window sizes. The position is kept in the bars themselves: ImageScroll
// moves it, and painting, erasing and sizing read it back. ImageEraseBackground and PaintImage
// divide the client area, one filling what the other leaves bare. The flag fInSize is shared with
// the window procedure, which uses it to keep one size message from being handled inside another.
int16_t fInSize;
static int16_t nBusyCursor;
static HCURSOR hcurBeforeBusy;

// Calls nest by count: with TRUE, TRUE, FALSE it goes 1, 2, 1 and the hourglass stays. The saved
// cursor returns only at 0, and a FALSE too many is ignored.
void BusyCursor(BOOL fOn) {
    if (fOn) {
        if (nBusyCursor == 0) {
            hcurBeforeBusy = SetCursor(LoadCursor(0, IDC_WAIT));
            ShowCursor(TRUE);
        }
        nBusyCursor++;
        return;
    }
    if (nBusyCursor == 0) return;
    nBusyCursor--;
    if (nBusyCursor == 0) {
        SetCursor(hcurBeforeBusy);
        hcurBeforeBusy = 0;
        ShowCursor(FALSE);
    }
}

// The copy's size comes from lprcDest alone; lprcSrc gives just the corner to start from. The
// palette is selected but not realized here, which PaintImage does beforehand.
void DrawBitmap(HDC hdc, const RECT* lprcDest, HBITMAP hBitmap, const RECT* lprcSrc,
                HPALETTE hPal) {
    HDC hdcMem = CreateCompatibleDC(hdc);
    if (!hdcMem) return;
    HPALETTE hOldMemPal = 0, hOldPal = 0;
    if (hPal) {
        hOldMemPal = SelectPalette(hdcMem, hPal, FALSE);
        hOldPal = SelectPalette(hdc, hPal, FALSE);
    }
    HBITMAP hOldBitmap = (HBITMAP)SelectObject(hdcMem, hBitmap);
    BitBlt(hdc, lprcDest->left, lprcDest->top, lprcDest->right - lprcDest->left,
           lprcDest->bottom - lprcDest->top, hdcMem, lprcSrc->left, lprcSrc->top, SRCCOPY);
    SelectObject(hdcMem, hOldBitmap);
    if (hPal) {
        if (hOldMemPal) SelectPalette(hdcMem, hOldMemPal, FALSE);
        if (hOldPal) SelectPalette(hdc, hOldPal, FALSE);
    }
    DeleteDC(hdcMem);
}

static void PaintImage(HWND hwnd, HDC hdc, const IMAGEDATA* lpData, int16_t x, int16_t y) {
    SetImageScrollRanges(hwnd, lpData->cxImage, lpData->cyImage);
    RECT rcDest;
    GetClientRect(hwnd, &rcDest);
    BITMAP bm;
    if (!GetObject(lpData->hBitmap, sizeof(BITMAP), &bm)) return;
    RECT rcSrc;
    rcSrc.left = x;
    rcSrc.top = y;
    rcSrc.right = (int16_t)(x + (rcDest.right - rcDest.left));
    rcSrc.bottom = (int16_t)(y + (rcDest.bottom - rcDest.top));
    // Source and destination shrink by the same amount where the view runs past the bitmap. With a
    // bitmap 100 wide, a client width of 150 and x at 20, the source would end at 170; it is cut
    // to 100 and the destination to 80.
    if (rcSrc.right > bm.bmWidth) {
        rcDest.right = (int16_t)(rcDest.right - (rcSrc.right - bm.bmWidth));
        rcSrc.right = bm.bmWidth;
    }
    if (rcSrc.bottom > bm.bmHeight) {
        rcDest.bottom = (int16_t)(rcDest.bottom - (rcSrc.bottom - bm.bmHeight));
        rcSrc.bottom = bm.bmHeight;
    }
    HPALETTE hOldPal = 0;
    if (lpData->hPal) hOldPal = SelectPalette(hdc, lpData->hPal, TRUE);
    RealizePalette(hdc);
    DrawBitmap(hdc, &rcDest, lpData->hBitmap, &rcSrc, lpData->hPal);
    if (hOldPal) SelectPalette(hdc, hOldPal, FALSE);
}

void ImagePaint(HWND hwnd) {
    BusyCursor(TRUE);
    PAINTSTRUCT ps;
    // Runs even when there is no record to draw: without it the update region would remain and
    // WM_PAINT would keep coming.
    HDC hdc = BeginPaint(hwnd, &ps);
    int16_t x = (int16_t)GetScrollPos(hwnd, SB_HORZ);
    int16_t y = (int16_t)GetScrollPos(hwnd, SB_VERT);
    HGLOBAL hData;
    if (IMAGEDATA* lpData = LockImageData(hwnd, &hData)) {
        if (lpData->hDib && lpData->hBitmap) PaintImage(hwnd, hdc, lpData, x, y);
        GlobalUnlock(hData);
    }
    EndPaint(hwnd, &ps);
    BusyCursor(FALSE);
}

// The class brush erases only what the image leaves uncovered (a window
// larger than what is left of the image at its scroll position): the image is
// painted over the rest right after, so that part is not filled twice.
LONG ImageEraseBackground(HWND hwnd, HDC hdc) {
    BITMAP bm;
    BOOL fImage = FALSE;
    HGLOBAL hData;
    if (IMAGEDATA* lpData = LockImageData(hwnd, &hData)) {
        fImage =
            lpData->hDib && lpData->hBitmap && GetObject(lpData->hBitmap, sizeof(BITMAP), &bm) != 0;
        GlobalUnlock(hData);
    }
    int nSaved = fImage ? SaveDC(hdc) : 0;
    if (nSaved) {
        int x = GetScrollPos(hwnd, SB_HORZ), y = GetScrollPos(hwnd, SB_VERT);
        // The bitmap's far corner in client coordinates is its size less the scroll position: 100
        // by 80 scrolled to 20, 10 reaches 80, 70.
        ExcludeClipRect(hdc, 0, 0, bm.bmWidth - x, bm.bmHeight - y);
    }
    LONG lResult = DefMDIChildProc(hwnd, WM_ERASEBKGND, (WPARAM)hdc, 0);
    // The clipping has to be undone, as the same DC is then used to paint the image.
    if (nSaved) RestoreDC(hdc, nSaved);
    return lResult;
}

// Adds back the room taken by each bar the window's style shows, so that SetImageScrollRanges
// reaches the same answer whichever bars are up.
void GetFullClientRect(HWND hwnd, RECT* lprc) {
    GetClientRect(hwnd, lprc);
    WORD wStyleHigh = HIWORD(GetWindowLong(hwnd, GWL_STYLE));
    if (wStyleHigh & 0x0010)
        lprc->bottom = (int16_t)(lprc->bottom + GetSystemMetrics(SM_CYHSCROLL));
    if (wStyleHigh & 0x0020) lprc->right = (int16_t)(lprc->right + GetSystemMetrics(SM_CXVSCROLL));
}

// A range of 0 to 0 makes Windows hide the bar. Showing or hiding one changes the client area and
// can send a nested WM_SIZE.
void SetImageScrollRanges(HWND hwnd, int16_t cx, int16_t cy) {
    RECT rcFull;
    GetFullClientRect(hwnd, &rcFull);
    int nVisW = rcFull.right - rcFull.left;
    int nVisH = rcFull.bottom - rcFull.top;
    int cxBar = GetSystemMetrics(SM_CXVSCROLL), cyBar = GetSystemMetrics(SM_CYHSCROLL);
    // A bar that shows takes room from the other direction, which may then
    // need its own bar too.
    BOOL fHorz = cx > nVisW, fVert = cy > nVisH;
    if (fHorz && !fVert) fVert = cy > nVisH - cyBar;
    // Example: bars 17 wide, room of 200 by 100, image of 190 by 150. Only the vertical bar is
    // needed at first, but it leaves 183 columns, so the horizontal one follows; the ranges become
    // 0 to 67 down and 0 to 7 across.
    if (fVert && !fHorz) fHorz = cx > nVisW - cxBar;
    if (fVert) nVisW -= cxBar;
    if (fHorz) nVisH -= cyBar;
    // Scrolled to the end, the last row and column are the window's last.
    SetScrollRange(hwnd, SB_VERT, 0, fVert ? cy - nVisH : 0, TRUE);
    SetScrollRange(hwnd, SB_HORZ, 0, fHorz ? cx - nVisW : 0, TRUE);
}

void ImageSize(HWND hwnd) {
    HGLOBAL hData;
    IMAGEDATA* lpData = LockImageData(hwnd, &hData);
    if (!lpData) return;
    int16_t w = 0, h = 0;
    if (lpData->hDib) {
        void* lpbi = GlobalLock(lpData->hDib);
        if (lpbi) {
            w = (int16_t)DibWidth(lpbi);
            h = (int16_t)DibHeight(lpbi);
            GlobalUnlock(lpData->hDib);
        }
    }
    int16_t cxImage = lpData->cxImage, cyImage = lpData->cyImage;
    GlobalUnlock(hData);

    RECT rc;
    GetClientRect(hwnd, &rc);
    int16_t x = (int16_t)GetScrollPos(hwnd, SB_HORZ);
    int16_t y = (int16_t)GetScrollPos(hwnd, SB_VERT);
    // A view reaching past the image is repainted whole: at position 150, a client width of 200
    // ends at 350, beyond an image 300 wide.
    if ((int16_t)(rc.right + x) > w || (int16_t)(rc.bottom + y) > h)
        InvalidateRect(hwnd, NULL, FALSE);
    if (!IsIconic(hwnd)) SetImageScrollRanges(hwnd, cxImage, cyImage);
}

void ImageScroll(HWND hwnd, UINT msg, int16_t nThumb, WPARAM wCode) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    int nBar = msg == WM_HSCROLL ? SB_HORZ : SB_VERT;
    int16_t nPage = (int16_t)(nBar == SB_HORZ ? rc.right - rc.left : rc.bottom - rc.top);
    int16_t nLine = (int16_t)(nPage / 4);
    if (nLine == 0) nLine = 1;
    int16_t nPos = (int16_t)GetScrollPos(hwnd, nBar);
    int nMin = 0, nMax = 0;
    GetScrollRange(hwnd, nBar, &nMin, &nMax);
    int16_t nDelta;
    switch (wCode) {
    case SB_LINEUP: nDelta = (int16_t)-nLine; break;
    case SB_LINEDOWN: nDelta = nLine; break;
    case SB_PAGEUP: nDelta = (int16_t)-nPage; break;
    case SB_PAGEDOWN: nDelta = nPage; break;
    case SB_THUMBPOSITION: nDelta = (int16_t)(nThumb - nPos); break;
    default: nDelta = 0; break;
    }
    if (nDelta == 0) return;
    int16_t nNew = (int16_t)(nPos + nDelta);
    // The step is cut along with the position, or the pixels would move further than the bar. From
    // 90 in a range up to 100, a step of 25 gives 115, so nDelta becomes 10 and nNew 100.
    if (nNew < (int16_t)nMin) {
        nDelta = (int16_t)(nDelta + ((int16_t)nMin - nNew));
        nNew = (int16_t)nMin;
    }
    if (nNew > (int16_t)nMax) {
        nDelta = (int16_t)(nDelta + ((int16_t)nMax - nNew));
        nNew = (int16_t)nMax;
    }
    if (nDelta == 0) return;
    // Set before UpdateWindow, because ImagePaint reads the position to fill the strip that
    // scrolling uncovers.
    SetScrollPos(hwnd, nBar, nNew, TRUE);
    if (nBar == SB_HORZ)
        ScrollWindow(hwnd, -nDelta, 0, NULL, NULL);
    else
        ScrollWindow(hwnd, 0, -nDelta, NULL, NULL);
    UpdateWindow(hwnd);
}

// Scroll keys become messages to the window itself, so they share ImageScroll's steps and limits.
// Line and page codes use no thumb position, hence the lParam of 0.
LONG ImageKeyDown(HWND hwnd, WPARAM wKey, LPARAM lParam) {
    UINT msg;
    WPARAM wCode;
    switch (wKey) {
    case VK_LEFT:
        msg = WM_HSCROLL;
        wCode = SB_LINEUP;
        break;
    case VK_RIGHT:
        msg = WM_HSCROLL;
        wCode = SB_LINEDOWN;
        break;
    case VK_UP:
        msg = WM_VSCROLL;
        wCode = SB_LINEUP;
        break;
    case VK_DOWN:
        msg = WM_VSCROLL;
        wCode = SB_LINEDOWN;
        break;
    case VK_NUMPAD7:
        msg = WM_HSCROLL;
        wCode = SB_PAGEUP;
        break;
    case VK_NUMPAD1:
        msg = WM_HSCROLL;
        wCode = SB_PAGEDOWN;
        break;
    case VK_NUMPAD9:
        msg = WM_VSCROLL;
        wCode = SB_PAGEUP;
        break;
    case VK_NUMPAD3:
        msg = WM_VSCROLL;
        wCode = SB_PAGEDOWN;
        break;
    case VK_ESCAPE:
        msg = WM_RBUTTONDOWN;
        wCode = 0;
        break;
    default: return DefMDIChildProc(hwnd, WM_KEYDOWN, wKey, lParam);
    }
    return SendMessage(hwnd, msg, wCode, 0);
}
