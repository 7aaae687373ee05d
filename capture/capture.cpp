// Screen capture: picking a window, dragging an area or taking the desktop,
// then copying that rectangle of the screen into a packed DIB whose colour
// table holds the colours the display showed. The frame can hide itself while
// it grabs.
#include "capture/capture.h"
#include "bitmap/dib.h"
#include "imagewin/imagewin.h"
#include "palette/palette.h"
#include "shell/globals.h"

// Takes the next mouse message out of the queue, waiting for one when none is
// there. Messages already queued are taken before waiting: WaitMessage waits
// for a new message, and mouse messages that arrived together would
// otherwise wait for the next one.
static void NextMouseMessage(MSG* lpmsg) {
    // The filter lets only mouse messages through, so key and command messages stay queued while a
    // pick or drag is running.
    while (!PeekMessage(lpmsg, 0, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE))
        WaitMessage();
}

// The same for the area drag, which Escape cancels: FALSE when Escape was
// pressed (the frame may be hidden, so the key is asked of the keyboard).
static BOOL NextDragMessage(MSG* lpmsg) {
    while (!PeekMessage(lpmsg, 0, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
        if (GetAsyncKeyState(VK_ESCAPE)) return FALSE;
        WaitMessage();
    }
    return !GetAsyncKeyState(VK_ESCAPE);
}

// Pairs with ShowFrame. Both test bHideOnGrab, so a grab that calls this must reach ShowFrame on
// each way out, or the frame stays hidden.
static void HideFrame(HWND hwndFrame) {
    if (bHideOnGrab) ShowWindow(hwndFrame, SW_HIDE);
}

static void ShowFrame(HWND hwndFrame) {
    if (bHideOnGrab) ShowWindow(hwndFrame, SW_SHOW);
}

// Returns the new state as 1 or 0, whatever nonzero value the flag held before.
int16_t ToggleHideOnGrab(void) {
    bHideOnGrab = bHideOnGrab ? 0 : 1;
    return bHideOnGrab;
}

// Returns 0 for an empty or reversed rectangle, for one wholly off the screen, or when the bitmap
// can't be made. Otherwise the caller owns the bitmap and must delete it.
HBITMAP CopyScreenToBitmap(const RECT* lprc) {
    if (IsRectEmpty(lprc)) return 0;
    HDC hdcScreen = CreateDC("DISPLAY", NULL, NULL, NULL);
    HDC hdcMem = CreateCompatibleDC(hdcScreen);
    int16_t cxScreen = (int16_t)GetDeviceCaps(hdcScreen, HORZRES);
    int16_t cyScreen = (int16_t)GetDeviceCaps(hdcScreen, VERTRES);
    // Clips to the screen. On a 640-pixel-wide display a window from -4 to 300 is cut to 0 to 300,
    // so cx is 300.
    int16_t left = lprc->left < 0 ? 0 : lprc->left;
    int16_t top = lprc->top < 0 ? 0 : lprc->top;
    int16_t right = lprc->right > cxScreen ? cxScreen : lprc->right;
    int16_t bottom = lprc->bottom > cyScreen ? cyScreen : lprc->bottom;
    int16_t cx = (int16_t)(right - left);
    int16_t cy = (int16_t)(bottom - top);
    HBITMAP hBitmap = 0;
    // A rectangle off the screen turns negative when clipped: left 700 with right cut to 640 gives
    // cx = -60, and no bitmap is made.
    if (cx > 0 && cy > 0) {
        hBitmap = CreateCompatibleBitmap(hdcScreen, cx, cy);
        if (hBitmap) {
            HBITMAP hOld = (HBITMAP)SelectObject(hdcMem, hBitmap);
            BitBlt(hdcMem, 0, 0, cx, cy, hdcScreen, left, top, SRCCOPY);
            // The bitmap has to leave the DC before the DC is deleted and before the caller
            // converts or deletes the bitmap.
            SelectObject(hdcMem, hOld);
        }
    }
    DeleteDC(hdcMem);
    DeleteDC(hdcScreen);
    return hBitmap;
}

HGLOBAL GrabScreenRect(const RECT* lprc) {
    HBITMAP hBitmap = CopyScreenToBitmap(lprc);
    if (!hBitmap) return 0;
    // Taken straight after the copy, so the colours recorded are those in force when the pixels
    // were read. A palette of 0 is still passed on, and only its deletion is skipped.
    HPALETTE hPal = MakeSystemPalette();
    HGLOBAL hDib = BitmapToDib(hBitmap, hPal);
    DeleteObject(hBitmap);
    if (hPal) DeleteObject(hPal);
    return hDib;
}

// Returns the window under the point where the left button is released, or 0. The capture sends
// mouse input to the MDI client even while the pointer is over other windows.
HWND PickWindow(void) {
    SetCapture(hwndMDIClient);
    HCURSOR hcurOld = SetCursor(LoadCursor(hInst, "SelectCur"));
    MSG msg;
    do {
        NextMouseMessage(&msg);
    } while (msg.message != WM_LBUTTONUP);
    POINT pt;
    // The cast keeps the sign: 0xFFF6 is -10, a point left of the MDI client's own area.
    pt.x = (int16_t)LOWORD(msg.lParam);
    pt.y = (int16_t)HIWORD(msg.lParam);
    ClientToScreen(hwndMDIClient, &pt);
    HWND hwnd = WindowFromPoint(pt);
    ReleaseCapture();
    SetCursor(hcurOld);
    return hwnd;
}

// An unknown mode or a null window gives 0, the same result as a failed grab.
HGLOBAL GrabWindowRect(HWND hwnd, int nMode) {
    if (!hwnd) return 0;
    RECT rc;
    if (nMode == GRAB_WINDOW) {
        GetWindowRect(hwnd, &rc);
    } else if (nMode == GRAB_CLIENT) {
        GetClientRect(hwnd, &rc);
        POINT ptTopLeft = {rc.left, rc.top};
        // The client rectangle starts at 0,0, so both corners must be mapped. A 200 by 100 client
        // area at screen point 50,80 becomes 50,80 to 250,180.
        POINT ptBottomRight = {rc.right, rc.bottom};
        ClientToScreen(hwnd, &ptTopLeft);
        ClientToScreen(hwnd, &ptBottomRight);
        SetRect(&rc, ptTopLeft.x, ptTopLeft.y, ptBottomRight.x, ptBottomRight.y);
    } else {
        return 0;
    }
    return GrabScreenRect(&rc);
}

HGLOBAL GrabWindow(HWND hwndFrame, BOOL fClient) {
    HideFrame(hwndFrame);
    HWND hwnd = PickWindow();
    if (hwnd == GetDesktopWindow() || hwnd == 0) {
        if (hwnd)
            MessageBox(0, "Use the 'Grab Desktop'menu item\nto grab the entire Windows screen.",
                       NULL, MB_OK | MB_ICONEXCLAMATION);
        else
            MessageBox(0, "No Window There To Grab!", NULL, MB_OK | MB_ICONEXCLAMATION);
        ShowFrame(hwndFrame);
        return 0;
    }
    // Raises the chosen window without moving or sizing it. UpdateWindow then makes it paint at
    // once, or the copy could pick up pixels of whatever covered it.
    SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_DRAWFRAME);
    UpdateWindow(hwnd);
    HGLOBAL hDib = GrabWindowRect(hwnd, fClient ? GRAB_CLIENT : GRAB_WINDOW);
    ShowFrame(hwndFrame);
    return hDib;
}

HGLOBAL GrabDesktop(HWND hwndFrame) {
    HDC hdcScreen = CreateDC("DISPLAY", NULL, NULL, NULL);
    RECT rc;
    SetRect(&rc, 0, 0, GetDeviceCaps(hdcScreen, HORZRES), GetDeviceCaps(hdcScreen, VERTRES));
    HideFrame(hwndFrame);
    MSG msg;
    // Hiding the frame uncovers other windows. Emptying the queue lets pending repaints happen
    // before the screen is copied.
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    HGLOBAL hDib = GrabScreenRect(&rc);
    ShowFrame(hwndFrame);
    DeleteDC(hdcScreen);
    return hDib;
}

HGLOBAL GrabSelectedArea(HWND hwndFrame) {
    HDC hdcScreen = CreateDC("DISPLAY", NULL, NULL, NULL);
    RECT rcSelect, rcNoBand;
    SetRectEmpty(&rcSelect);
    SetRectEmpty(&rcNoBand);
    InvertMarkRect(hdcScreen, &rcNoBand);
    SetCapture(hwndFrame);
    HideFrame(hwndFrame);
    CrossCursor(TRUE);

    MSG msg;
    POINT pt;
    GetAsyncKeyState(VK_ESCAPE); // a press from before the grab does not count
    BOOL fGoing = TRUE;
    do {
        fGoing = NextDragMessage(&msg);
        GetCursorPos(&pt);
    } while (fGoing && msg.message != WM_LBUTTONDOWN);
    rcSelect.left = pt.x;
    rcSelect.top = pt.y;
    while (fGoing) {
        fGoing = NextDragMessage(&msg);
        if (!fGoing) break;
        GetCursorPos(&pt);
        rcSelect.right = pt.x;
        rcSelect.bottom = pt.y;
        InvertMarkRect(hdcScreen, &rcSelect);
        if (msg.message == WM_LBUTTONUP) break;
    }
    if (!fGoing) SetRectEmpty(&rcSelect);

    ReleaseCapture();
    InvertMarkRect(hdcScreen, &rcNoBand);
    CrossCursor(FALSE);
    DeleteDC(hdcScreen);
    HGLOBAL hDib = GrabScreenRect(&rcSelect);
    ShowFrame(hwndFrame);
    return hDib;
}
