// Screen capture: picking a window, dragging an area or taking the desktop,
// then copying that rectangle of the screen into a packed DIB whose colour
// table holds the colours the display showed. The frame can hide itself while
// it grabs. Where the screen is read as whole snapshots (a Wayland desktop),
// the pick and the drag happen over one snapshot shown frozen in a full-screen
// window of ours, and the grab is cut out of that picture. A read of the screen
// that fails is said in one message box, and nothing is grabbed.
#include "capture/capture.h"
#include "bitmap/dib.h"
#include "imagewin/imagewin.h"
#include "palette/palette.h"
#include "base/globals.h"
#include "base/errors.h"

// Takes the next mouse message out of the queue, waiting for one when none is
// there. Messages already queued are taken before waiting: WaitMessage waits
// for a new message, and mouse messages that arrived together would
// otherwise wait for the next one.
static void NextMouseMessage(MSG* lpmsg) {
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

static void HideFrame(HWND hwndFrame) {
    if (bHideOnGrab) ShowWindow(hwndFrame, SW_HIDE);
}

static void ShowFrame(HWND hwndFrame) {
    if (bHideOnGrab) ShowWindow(hwndFrame, SW_SHOW);
}

int16_t ToggleHideOnGrab(void) {
    bHideOnGrab = bHideOnGrab ? 0 : 1;
    return bHideOnGrab;
}

// The frozen picture of the screen while a pick or a drag runs over it, and the
// window that shows it; 0 while the screen is read as it is.
static HBITMAP hbmFrozen;
static HWND hwndFrozen;

#define FROZEN_CLASS "VstFrozenScreen"

// The screen could not be read: says why, once.
static void ScreenReadFailed(void) {
    char szWhy[256];
    GetScreenReadError(szWhy, sizeof(szWhy));
    MessageBox(0, szWhy, NULL, MB_OK | MB_ICONEXCLAMATION);
}

HBITMAP CopyScreenToBitmap(const RECT* lprc) {
    if (IsRectEmpty(lprc)) return 0;
    HDC hdcScreen = CreateDC("DISPLAY", NULL, NULL, NULL);
    HDC hdcMem = CreateCompatibleDC(hdcScreen);
    int16_t cxScreen = (int16_t)GetDeviceCaps(hdcScreen, HORZRES);
    int16_t cyScreen = (int16_t)GetDeviceCaps(hdcScreen, VERTRES);
    int16_t left = lprc->left < 0 ? 0 : lprc->left;
    int16_t top = lprc->top < 0 ? 0 : lprc->top;
    int16_t right = lprc->right > cxScreen ? cxScreen : lprc->right;
    int16_t bottom = lprc->bottom > cyScreen ? cyScreen : lprc->bottom;
    int16_t cx = (int16_t)(right - left);
    int16_t cy = (int16_t)(bottom - top);
    HBITMAP hBitmap = 0;
    if (cx > 0 && cy > 0) {
        hBitmap = CreateCompatibleBitmap(hdcScreen, cx, cy);
        if (hBitmap) {
            // The source: the frozen picture while one is shown, else the screen.
            HDC hdcFrozen = hbmFrozen ? CreateCompatibleDC(hdcScreen) : 0;
            HBITMAP hOldFrozen = hdcFrozen ? (HBITMAP)SelectObject(hdcFrozen, hbmFrozen) : 0;
            HBITMAP hOld = (HBITMAP)SelectObject(hdcMem, hBitmap);
            BOOL fRead =
                BitBlt(hdcMem, 0, 0, cx, cy, hdcFrozen ? hdcFrozen : hdcScreen, left, top, SRCCOPY);
            SelectObject(hdcMem, hOld);
            if (hdcFrozen) {
                SelectObject(hdcFrozen, hOldFrozen);
                DeleteDC(hdcFrozen);
            }
            if (!fRead) {
                DeleteObject(hBitmap);
                hBitmap = 0;
                ScreenReadFailed();
            }
        }
    }
    DeleteDC(hdcMem);
    DeleteDC(hdcScreen);
    return hBitmap;
}

HGLOBAL GrabScreenRect(const RECT* lprc) {
    HBITMAP hBitmap = CopyScreenToBitmap(lprc);
    if (!hBitmap) return 0;
    HPALETTE hPal = MakeSystemPalette();
    HGLOBAL hDib = BitmapToDib(hBitmap, hPal);
    DeleteObject(hBitmap);
    if (hPal) DeleteObject(hPal);
    return hDib;
}

// ---- the frozen screen ----

static void FrozenPaint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (hbmFrozen) {
        HDC hdcMem = CreateCompatibleDC(hdc);
        HBITMAP hOld = (HBITMAP)SelectObject(hdcMem, hbmFrozen);
        BitBlt(hdc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
               ps.rcPaint.bottom - ps.rcPaint.top, hdcMem, ps.rcPaint.left, ps.rcPaint.top,
               SRCCOPY);
        SelectObject(hdcMem, hOld);
        DeleteDC(hdcMem);
    }
    EndPaint(hwnd, &ps);
}

LRESULT CALLBACK FROZENWNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_ERASEBKGND: return 1; // the picture covers all of it
    case WM_PAINT: FrozenPaint(hwnd); return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

static BOOL RegisterFrozenClass(void) {
    WNDCLASS wc;
    if (GetClassInfo(hInst, FROZEN_CLASS, &wc)) return TRUE;
    wc.style = 0;
    wc.lpfnWndProc = FROZENWNDPROC;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = hInst;
    wc.hIcon = 0;
    wc.hCursor = 0; // the grab sets its own
    wc.hbrBackground = 0;
    wc.lpszMenuName = NULL;
    wc.lpszClassName = FROZEN_CLASS;
    return RegisterClass(&wc);
}

// Lets the windows our hidden frame uncovered repaint before the screen is read.
static void LetTheScreenSettle(void) {
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

// Takes one picture of the whole screen and shows it in a full-screen window of
// ours above everything, so that the pointer comes to us wherever it is. 0 when
// the screen cannot be read (said already) or the window cannot be made.
static HWND ShowFrozenScreen(void) {
    HDC hdcScreen = CreateDC("DISPLAY", NULL, NULL, NULL);
    RECT rc;
    SetRect(&rc, 0, 0, GetDeviceCaps(hdcScreen, HORZRES), GetDeviceCaps(hdcScreen, VERTRES));
    DeleteDC(hdcScreen);
    LetTheScreenSettle();
    hbmFrozen = CopyScreenToBitmap(&rc);
    if (!hbmFrozen) return 0;
    if (RegisterFrozenClass())
        hwndFrozen = CreateWindow(FROZEN_CLASS, "Vistrel Grab", WS_POPUP, 0, 0, rc.right, rc.bottom,
                                  0, 0, hInst, NULL);
    if (!hwndFrozen) {
        DeleteObject(hbmFrozen);
        hbmFrozen = 0;
        ErrorBox(ERR_NOMEMORY);
        return 0;
    }
    ShowWindow(hwndFrozen, SW_SHOW);
    UpdateWindow(hwndFrozen);
    return hwndFrozen;
}

// Takes the frozen window away; the picture stays until DropFrozenScreen.
static void HideFrozenScreen(void) {
    if (hwndFrozen) DestroyWindow(hwndFrozen);
    hwndFrozen = 0;
}

static void DropFrozenScreen(void) {
    HideFrozenScreen();
    if (hbmFrozen) DeleteObject(hbmFrozen);
    hbmFrozen = 0;
}

// ---- the commands ----

// The screen point where the left button is next released, the mouse captured
// by hwndCapture meanwhile.
static POINT PickPoint(HWND hwndCapture) {
    SetCapture(hwndCapture);
    HCURSOR hcurOld = SetCursor(LoadCursor(hInst, "SelectCur"));
    MSG msg;
    do {
        NextMouseMessage(&msg);
    } while (msg.message != WM_LBUTTONUP);
    POINT pt;
    pt.x = (int16_t)LOWORD(msg.lParam);
    pt.y = (int16_t)HIWORD(msg.lParam);
    ClientToScreen(hwndCapture, &pt);
    ReleaseCapture();
    SetCursor(hcurOld);
    return pt;
}

HWND PickWindow(void) {
    return WindowFromPoint(PickPoint(hwndMDIClient));
}

HGLOBAL GrabWindowRect(HWND hwnd, int nMode) {
    if (!hwnd) return 0;
    RECT rc;
    if (nMode == GRAB_WINDOW) {
        GetWindowRect(hwnd, &rc);
    } else if (nMode == GRAB_CLIENT) {
        GetClientRect(hwnd, &rc);
        POINT ptTopLeft = {rc.left, rc.top};
        POINT ptBottomRight = {rc.right, rc.bottom};
        ClientToScreen(hwnd, &ptTopLeft);
        ClientToScreen(hwnd, &ptBottomRight);
        SetRect(&rc, ptTopLeft.x, ptTopLeft.y, ptBottomRight.x, ptBottomRight.y);
    } else {
        return 0;
    }
    return GrabScreenRect(&rc);
}

// The window under a click on the frozen picture: the frozen window goes first,
// so that the window below it is found.
static HWND PickFrozenWindow(void) {
    POINT pt = PickPoint(hwndFrozen);
    HideFrozenScreen();
    return WindowFromPoint(pt);
}

HGLOBAL GrabWindow(HWND hwndFrame, BOOL fClient) {
    HideFrame(hwndFrame);
    BOOL fFrozen = IsScreenReadSnapshot();
    if (fFrozen && !ShowFrozenScreen()) {
        ShowFrame(hwndFrame);
        return 0;
    }
    HWND hwnd = fFrozen ? PickFrozenWindow() : PickWindow();
    if (hwnd == GetDesktopWindow() || hwnd == 0) {
        if (fFrozen)
            // Windows of programs that are not X clients do not show to us there.
            MessageBox(0,
                       "There is no window there that Vistrel can see.\nOn this desktop only X "
                       "programs' windows can be picked:\nuse 'Selected Area' for any other part "
                       "of the screen.",
                       NULL, MB_OK | MB_ICONEXCLAMATION);
        else if (hwnd)
            MessageBox(0, "Use the 'Grab Desktop'menu item\nto grab the entire Windows screen.",
                       NULL, MB_OK | MB_ICONEXCLAMATION);
        else
            MessageBox(0, "No Window There To Grab!", NULL, MB_OK | MB_ICONEXCLAMATION);
        DropFrozenScreen();
        ShowFrame(hwndFrame);
        return 0;
    }
    if (!fFrozen) {
        // The frozen picture shows the window as it was; a live screen is read
        // once the window is on top.
        SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_DRAWFRAME);
        UpdateWindow(hwnd);
    }
    HGLOBAL hDib = GrabWindowRect(hwnd, fClient ? GRAB_CLIENT : GRAB_WINDOW);
    DropFrozenScreen();
    ShowFrame(hwndFrame);
    return hDib;
}

HGLOBAL GrabDesktop(HWND hwndFrame) {
    HDC hdcScreen = CreateDC("DISPLAY", NULL, NULL, NULL);
    RECT rc;
    SetRect(&rc, 0, 0, GetDeviceCaps(hdcScreen, HORZRES), GetDeviceCaps(hdcScreen, VERTRES));
    HideFrame(hwndFrame);
    LetTheScreenSettle();
    HGLOBAL hDib = GrabScreenRect(&rc);
    ShowFrame(hwndFrame);
    DeleteDC(hdcScreen);
    return hDib;
}

// The drag: from the press to the release of the left button, the band shown
// inverted on hdc (the screen, or the frozen window at the screen's origin).
// Escape, before the press or during the drag, leaves *lprcSelect empty.
static void TrackBand(HDC hdc, RECT* lprcSelect) {
    MSG msg;
    POINT pt;
    GetAsyncKeyState(VK_ESCAPE); // a press from before the grab does not count
    BOOL fGoing = TRUE;
    do {
        fGoing = NextDragMessage(&msg);
        GetCursorPos(&pt);
    } while (fGoing && msg.message != WM_LBUTTONDOWN);
    lprcSelect->left = pt.x;
    lprcSelect->top = pt.y;
    while (fGoing) {
        fGoing = NextDragMessage(&msg);
        if (!fGoing) break;
        GetCursorPos(&pt);
        lprcSelect->right = pt.x;
        lprcSelect->bottom = pt.y;
        InvertMarkRect(hdc, lprcSelect);
        if (msg.message == WM_LBUTTONUP) break;
    }
    if (!fGoing) SetRectEmpty(lprcSelect);
}

HGLOBAL GrabSelectedArea(HWND hwndFrame) {
    HDC hdcScreen = CreateDC("DISPLAY", NULL, NULL, NULL);
    RECT rcSelect, rcNoBand;
    SetRectEmpty(&rcSelect);
    SetRectEmpty(&rcNoBand);
    EraseMarkHighlight(hdcScreen);
    if (IsScreenReadSnapshot()) {
        DeleteDC(hdcScreen);
        HideFrame(hwndFrame);
        if (!ShowFrozenScreen()) {
            ShowFrame(hwndFrame);
            return 0;
        }
        HDC hdcFrozen = GetDC(hwndFrozen);
        SetCapture(hwndFrozen);
        CrossCursor(TRUE);
        TrackBand(hdcFrozen, &rcSelect);
        ReleaseCapture();
        InvertMarkRect(hdcFrozen, &rcNoBand);
        CrossCursor(FALSE);
        ReleaseDC(hwndFrozen, hdcFrozen);
        HideFrozenScreen();
        HGLOBAL hDib = GrabScreenRect(&rcSelect);
        DropFrozenScreen();
        ShowFrame(hwndFrame);
        return hDib;
    }
    SetCapture(hwndFrame);
    HideFrame(hwndFrame);
    CrossCursor(TRUE);
    TrackBand(hdcScreen, &rcSelect);
    ReleaseCapture();
    InvertMarkRect(hdcScreen, &rcNoBand);
    CrossCursor(FALSE);
    DeleteDC(hdcScreen);
    HGLOBAL hDib = GrabScreenRect(&rcSelect);
    ShowFrame(hwndFrame);
    return hDib;
}
