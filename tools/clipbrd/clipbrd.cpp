// The clipboard viewer: joins the clipboard-viewer chain and paints a list of the
// formats the clipboard offers, then the picture (CF_DIB, else CF_BITMAP) or the
// text (CF_TEXT) it holds.
#include "clipbrd.h"
#include <cstdio>
#include <cstring>

namespace {

// Shows the clipboard's contents in one window that repaints whenever they change. The entry
// function registers the class, creates the window and pumps messages; the window procedure only
// invalidates the window on a change, and the drawing happens later in WM_PAINT. Painting opens
// the clipboard, walks its formats down the window and hands a picture to one of two helpers,
// which return the height they drew.
const char szViewerClass[] = "VstClipboardViewer";
// The next window in the viewer chain, or 0 at its end. It is set on WM_CREATE, kept current by
// WM_CHANGECBCHAIN and handed back on WM_DESTROY.
HWND hwndNextViewer = 0;

const char* StandardFormatName(UINT uFormat) {
    switch (uFormat) {
    case CF_TEXT: return "Text";
    case CF_BITMAP: return "Bitmap";
    case CF_METAFILEPICT: return "Picture";
    case CF_SYLK: return "SYLK";
    case CF_DIF: return "DIF";
    case CF_TIFF: return "TIFF";
    case CF_OEMTEXT: return "OEM Text";
    case CF_DIB: return "DIB Bitmap";
    case CF_PALETTE: return "Palette";
    default: return nullptr;
    }
}

// Tries the fixed names first, then the registered name, then the number: 700 without a registered
// name gives "Format 700".
void FormatName(UINT uFormat, char* szBuf, int cbBuf) {
    const char* psz = StandardFormatName(uFormat);
    if (psz) {
        lstrcpyn(szBuf, psz, cbBuf);
    } else if (!GetClipboardFormatName(uFormat, szBuf, cbBuf)) {
        std::snprintf(szBuf, size_t(cbBuf), "Format %u", unsigned(uFormat));
    }
}

// Draws a packed DIB at (x, y); returns the height drawn.
int PaintDib(HDC hdc, HGLOBAL hDib, int x, int y) {
    auto* lpbi = static_cast<BITMAPINFOHEADER*>(GlobalLock(hDib));
    if (!lpbi) return 0;
    int cy = 0;
    if (lpbi->biSize >= sizeof(BITMAPINFOHEADER)) {
        DWORD nColors = lpbi->biClrUsed;
        // A zero biClrUsed means a full table at 8 bits or fewer: 8 bits give 256 entries, 1024
        // bytes, so with a 40-byte header the pixels start at byte 1064. At 24 bits nothing is
        // added.
        if (!nColors && lpbi->biBitCount <= 8) nColors = 1u << lpbi->biBitCount;
        const BYTE* lpBits = reinterpret_cast<const BYTE*>(lpbi) + lpbi->biSize + nColors * 4;
        int cx = int(lpbi->biWidth);
        // A negative height marks a top-down DIB; the row count needs its absolute value.
        cy = int(lpbi->biHeight < 0 ? -lpbi->biHeight : lpbi->biHeight);
        SetDIBitsToDevice(hdc, x, y, cx, cy, 0, 0, 0, UINT(cy), lpBits,
                          reinterpret_cast<const BITMAPINFO*>(lpbi), DIB_RGB_COLORS);
    }
    GlobalUnlock(hDib);
    return cy;
}

int PaintBitmap(HDC hdc, HBITMAP hbm, int x, int y) {
    BITMAP bm;
    if (!GetObject(hbm, sizeof bm, &bm)) return 0;
    HDC hdcMem = CreateCompatibleDC(hdc);
    if (!hdcMem) return 0;
    HGDIOBJ hOld = SelectObject(hdcMem, hbm);
    BitBlt(hdc, x, y, bm.bmWidth, bm.bmHeight, hdcMem, 0, 0, SRCCOPY);
    // The clipboard's bitmap must be out of the memory DC before that is deleted. The bitmap
    // itself is not ours to delete.
    SelectObject(hdcMem, hOld);
    DeleteDC(hdcMem);
    return bm.bmHeight;
}

void ViewerPaint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    TEXTMETRIC tm;
    GetTextMetrics(hdc, &tm);
    int cyLine = tm.tmHeight + tm.tmExternalLeading;
    int y = 4;
    SetBkMode(hdc, TRANSPARENT);
    if (!OpenClipboard(hwnd)) {
        const char* psz = "The clipboard is in use by another program.";
        TextOut(hdc, 8, y, psz, lstrlen(psz));
        // Even this early exit needs EndPaint: it validates the window, and without it WM_PAINT
        // would keep coming.
        EndPaint(hwnd, &ps);
        return;
    }
    if (CountClipboardFormats() == 0) {
        const char* psz = "The clipboard is empty.";
        TextOut(hdc, 8, y, psz, lstrlen(psz));
    } else {
        const char* psz = "The clipboard holds:";
        TextOut(hdc, 8, y, psz, lstrlen(psz));
        y += cyLine;
        // Zero both starts the enumeration and ends it; the clipboard must stay open throughout.
        for (UINT uFormat = EnumClipboardFormats(0); uFormat;
             uFormat = EnumClipboardFormats(uFormat)) {
            char szName[64];
            FormatName(uFormat, szName, sizeof szName);
            TextOut(hdc, 24, y, szName, lstrlen(szName));
            y += cyLine;
        }
        y += cyLine / 2;
        if (IsClipboardFormatAvailable(CF_DIB)) {
            HGLOBAL hDib = GetClipboardData(CF_DIB);
            if (hDib) y += PaintDib(hdc, hDib, 8, y);
        } else if (IsClipboardFormatAvailable(CF_BITMAP)) {
            HBITMAP hbm = GetClipboardData(CF_BITMAP);
            if (hbm) y += PaintBitmap(hdc, hbm, 8, y);
        } else if (IsClipboardFormatAvailable(CF_TEXT)) {
            HGLOBAL hText = GetClipboardData(CF_TEXT);
            const char* lpsz = hText ? static_cast<const char*>(GlobalLock(hText)) : nullptr;
            if (lpsz) {
                DWORD cb = GlobalSize(hText);
                int cch = 0;
                // The block may be larger than its text, so counting stops at the terminator or at
                // the block's end, whichever comes first.
                while (DWORD(cch) < cb && lpsz[cch])
                    ++cch;
                RECT rc;
                GetClientRect(hwnd, &rc);
                rc.left = 8;
                rc.top = int16_t(y);
                DrawText(hdc, lpsz, cch, &rc, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
                GlobalUnlock(hText);
            }
        }
    }
    CloseClipboard();
    EndPaint(hwnd, &ps);
}

LRESULT CALLBACK VIEWERWNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE: hwndNextViewer = SetClipboardViewer(hwnd); return 0;
    case WM_DRAWCLIPBOARD:
        InvalidateRect(hwnd, nullptr, TRUE);
        // Each viewer must pass the message on, or those further down the chain miss the change.
        if (hwndNextViewer) SendMessage(hwndNextViewer, msg, wParam, lParam);
        return 0;
    case WM_CHANGECBCHAIN:
        // wParam is the window leaving the chain and the low word of lParam its successor. If our
        // neighbour leaves, we link to the successor; otherwise the message travels on.
        if (HWND(wParam) == hwndNextViewer)
            hwndNextViewer = LOWORD(lParam);
        else if (hwndNextViewer)
            SendMessage(hwndNextViewer, msg, wParam, lParam);
        return 0;
    case WM_ACTIVATE:
        // Another program may have changed the clipboard without a word: look again.
        if (wParam != WA_INACTIVE) InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_PAINT: ViewerPaint(hwnd); return 0;
    case WM_DESTROY:
        // Unlinks this window while its handle is still valid, so that the chain does not lead to
        // a destroyed window.
        ChangeClipboardChain(hwnd, hwndNextViewer);
        PostQuitMessage(0);
        return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

} // namespace

int ClipbrdWinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int nCmdShow) {
    WNDCLASS wc;
    std::memset(&wc, 0, sizeof wc);
    // The text wraps at the client width, so a resize must repaint everything.
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = VIEWERWNDPROC;
    wc.hInstance = hInstance;
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
    wc.lpszClassName = szViewerClass;
    if (!RegisterClass(&wc)) return 0;
    HWND hwnd = CreateWindow(szViewerClass, "Clipboard", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                             CW_USEDEFAULT, 400, 300, 0, 0, hInstance, nullptr);
    if (!hwnd) return 0;
    ShowWindow(hwnd, nCmdShow);
    UpdateWindow(hwnd);
    MSG msg;
    // GetMessage returns 0 on WM_QUIT, whose wParam is the 0 given to PostQuitMessage.
    while (GetMessage(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return int(msg.wParam);
}
