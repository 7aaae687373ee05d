// The clipboard viewer: joins the clipboard-viewer chain and paints a list of the
// formats the clipboard offers, then the picture (CF_DIB, else CF_BITMAP) or,
// without one, the text (CF_TEXT) it holds, scrolled by its bars (or the arrow
// keys) where that is larger than the window. A text shows as far as 30000
// pixels of lines, all a window's 16-bit coordinates hold.
#include "clipbrd.h"
#include <algorithm>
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

// The size of a packed DIB's picture; false when it is not one.
bool DibSize(HGLOBAL hDib, int* pcx, int* pcy) {
    auto* lpbi = static_cast<BITMAPINFOHEADER*>(GlobalLock(hDib));
    if (!lpbi) return false;
    bool ok =
        GlobalSize(hDib) >= sizeof(BITMAPINFOHEADER) && lpbi->biSize >= sizeof(BITMAPINFOHEADER);
    if (ok) {
        *pcx = int(lpbi->biWidth);
        *pcy = int(lpbi->biHeight < 0 ? -lpbi->biHeight : lpbi->biHeight);
    }
    GlobalUnlock(hDib);
    return ok;
}

// Draws a packed DIB at (x, y).
void PaintDib(HDC hdc, HGLOBAL hDib, int x, int y) {
    auto* lpbi = static_cast<BITMAPINFOHEADER*>(GlobalLock(hDib));
    if (!lpbi) return;
    if (lpbi->biSize >= sizeof(BITMAPINFOHEADER)) {
        DWORD nColors = lpbi->biClrUsed;
        if (!nColors && lpbi->biBitCount <= 8) nColors = 1u << lpbi->biBitCount;
        const BYTE* lpBits = reinterpret_cast<const BYTE*>(lpbi) + lpbi->biSize + nColors * 4;
        int cx = int(lpbi->biWidth);
        int cy = int(lpbi->biHeight < 0 ? -lpbi->biHeight : lpbi->biHeight);
        SetDIBitsToDevice(hdc, x, y, cx, cy, 0, 0, 0, UINT(cy), lpBits,
                          reinterpret_cast<const BITMAPINFO*>(lpbi), DIB_RGB_COLORS);
    }
    GlobalUnlock(hDib);
}

void PaintBitmap(HDC hdc, HBITMAP hbm, int x, int y) {
    BITMAP bm;
    if (!GetObject(hbm, sizeof bm, &bm)) return;
    HDC hdcMem = CreateCompatibleDC(hdc);
    if (!hdcMem) return;
    HGDIOBJ hOld = SelectObject(hdcMem, hbm);
    BitBlt(hdc, x, y, bm.bmWidth, bm.bmHeight, hdcMem, 0, 0, SRCCOPY);
    SelectObject(hdcMem, hOld);
    DeleteDC(hdcMem);
}

// A window's coordinates are 16 bits: the text shown is what fits in this
// height; a line below it says that there is more.
constexpr int kMaxTextHeight = 30000;

// Lays out text (its lines end in CR LF, each wraps at the window's width
// `cxClient`) line by line, and with `hdcPaint` draws at (x, y) those lines that
// show in a window `cyClient` high. Its height is returned, its width in *pcx.
int TextLayout(HDC hdc, const char* lpsz, int cch, int cxClient, HDC hdcPaint, int x, int y,
               int cyClient, int* pcx) {
    TEXTMETRIC tm;
    GetTextMetrics(hdc, &tm);
    int cyLine = tm.tmHeight + tm.tmExternalLeading;
    int cxWrap = cxClient > 16 ? cxClient - 16 : 1;
    int cyText = 0;
    *pcx = 0;
    for (int i = 0; i < cch;) {
        int end = i;
        while (end < cch && lpsz[end] != '\r' && lpsz[end] != '\n')
            ++end;
        if (cyText + cyLine > kMaxTextHeight) {
            static const char szMore[] = "(The rest of the text does not fit in the viewer.)";
            if (hdcPaint) TextOut(hdcPaint, x, y + cyText, szMore, lstrlen(szMore));
            *pcx = std::max(*pcx, int(LOWORD(GetTextExtent(hdc, szMore, lstrlen(szMore)))));
            cyText += cyLine;
            break;
        }
        RECT rc = {0, 0, int16_t(cxWrap), 0};
        int cy = cyLine; // an empty line is one line high
        if (end > i) {
            DrawText(hdc, lpsz + i, end - i, &rc,
                     DT_LEFT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS | DT_CALCRECT);
            cy = std::min(int(rc.bottom - rc.top), kMaxTextHeight - cyText);
            *pcx = std::max(*pcx, int(rc.right - rc.left));
            int yLine = y + cyText;
            if (hdcPaint && yLine < cyClient && yLine + cy > 0) {
                OffsetRect(&rc, x, yLine);
                rc.bottom = int16_t(std::min(int(rc.bottom), yLine + cy));
                DrawText(hdcPaint, lpsz + i, end - i, &rc,
                         DT_LEFT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
            }
        }
        cyText += cy;
        // The line's end: CR LF, or a lone CR or LF.
        if (end < cch && lpsz[end] == '\r') ++end;
        if (end < cch && lpsz[end] == '\n') ++end;
        i = end;
    }
    return cyText;
}

// What the viewer shows, laid out at scroll position 0: the list of formats,
// then the picture or the text. Painting draws it; sizing measures it.
struct VIEWERLAYOUT {
    int cxContent, cyContent; // the whole of it, for the scroll ranges
};

// Lays out (and with an hdc to paint, draws) the clipboard's contents, offset
// by the scroll position (x, y).
VIEWERLAYOUT ViewerLayout(HWND hwnd, HDC hdcPaint, int x, int y) {
    VIEWERLAYOUT vl = {0, 0};
    HDC hdc = hdcPaint ? hdcPaint : GetDC(hwnd);
    TEXTMETRIC tm;
    GetTextMetrics(hdc, &tm);
    int cyLine = tm.tmHeight + tm.tmExternalLeading;
    RECT rcClient;
    GetClientRect(hwnd, &rcClient);
    int yPos = 4;
    auto line = [&](int xText, const char* psz) {
        int cch = lstrlen(psz);
        if (hdcPaint) TextOut(hdc, xText - x, yPos - y, psz, cch);
        int cx = xText + LOWORD(GetTextExtent(hdc, psz, cch)) + 8;
        if (cx > vl.cxContent) vl.cxContent = cx;
        yPos += cyLine;
    };
    if (hdcPaint) SetBkMode(hdc, TRANSPARENT);
    if (!OpenClipboard(hwnd)) {
        line(8, "The clipboard is in use by another program.");
    } else if (CountClipboardFormats() == 0) {
        line(8, "The clipboard is empty.");
        CloseClipboard();
    } else {
        line(8, "The clipboard holds:");
        for (UINT uFormat = EnumClipboardFormats(0); uFormat;
             uFormat = EnumClipboardFormats(uFormat)) {
            char szName[80];
            FormatName(uFormat, szName, sizeof szName);
            line(24, szName);
        }
        yPos += cyLine / 2;
        HGLOBAL hDib = IsClipboardFormatAvailable(CF_DIB) ? GetClipboardData(CF_DIB) : 0;
        HBITMAP hbm =
            !hDib && IsClipboardFormatAvailable(CF_BITMAP) ? GetClipboardData(CF_BITMAP) : 0;
        HGLOBAL hText =
            !hDib && !hbm && IsClipboardFormatAvailable(CF_TEXT) ? GetClipboardData(CF_TEXT) : 0;
        int cx = 0, cy = 0;
        BITMAP bm;
        if (hDib && DibSize(hDib, &cx, &cy)) {
            if (hdcPaint) PaintDib(hdc, hDib, 8 - x, yPos - y);
        } else if (hbm && GetObject(hbm, sizeof bm, &bm)) {
            cx = bm.bmWidth;
            cy = bm.bmHeight;
            if (hdcPaint) PaintBitmap(hdc, hbm, 8 - x, yPos - y);
        } else if (const char* lpsz =
                       hText ? static_cast<const char*>(GlobalLock(hText)) : nullptr) {
            DWORD cb = GlobalSize(hText);
            int cch = 0;
            while (DWORD(cch) < cb && lpsz[cch])
                ++cch;
            int cyText = TextLayout(hdc, lpsz, cch, rcClient.right, hdcPaint, 8 - x, yPos - y,
                                    rcClient.bottom, &cx);
            cy = cyText;
            GlobalUnlock(hText);
        }
        if (8 + cx + 8 > vl.cxContent) vl.cxContent = 8 + cx + 8;
        yPos += cy;
        CloseClipboard();
    }
    vl.cyContent = yPos + 4;
    if (!hdcPaint) ReleaseDC(hwnd, hdc);
    return vl;
}

// The scroll ranges follow the contents and the window's size: what does not
// fit beside the bars that show.
void ViewerSetRanges(HWND hwnd) {
    VIEWERLAYOUT vl = ViewerLayout(hwnd, 0, 0, 0);
    RECT rc;
    GetClientRect(hwnd, &rc);
    DWORD dwStyle = DWORD(GetWindowLong(hwnd, GWL_STYLE));
    int cxFull = rc.right + ((dwStyle & WS_VSCROLL) ? GetSystemMetrics(SM_CXVSCROLL) : 0);
    int cyFull = rc.bottom + ((dwStyle & WS_HSCROLL) ? GetSystemMetrics(SM_CYHSCROLL) : 0);
    BOOL fHorz = vl.cxContent > cxFull, fVert = vl.cyContent > cyFull;
    if (fHorz && !fVert) fVert = vl.cyContent > cyFull - GetSystemMetrics(SM_CYHSCROLL);
    if (fVert && !fHorz) fHorz = vl.cxContent > cxFull - GetSystemMetrics(SM_CXVSCROLL);
    int cxView = cxFull - (fVert ? GetSystemMetrics(SM_CXVSCROLL) : 0);
    int cyView = cyFull - (fHorz ? GetSystemMetrics(SM_CYHSCROLL) : 0);
    int xOld = GetScrollPos(hwnd, SB_HORZ), yOld = GetScrollPos(hwnd, SB_VERT);
    SetScrollRange(hwnd, SB_HORZ, 0, fHorz ? vl.cxContent - cxView : 0, TRUE);
    SetScrollRange(hwnd, SB_VERT, 0, fVert ? vl.cyContent - cyView : 0, TRUE);
    if (GetScrollPos(hwnd, SB_HORZ) != xOld || GetScrollPos(hwnd, SB_VERT) != yOld)
        InvalidateRect(hwnd, nullptr, TRUE);
}

void ViewerPaint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    ViewerLayout(hwnd, hdc, GetScrollPos(hwnd, SB_HORZ), GetScrollPos(hwnd, SB_VERT));
    EndPaint(hwnd, &ps);
}

void ViewerScroll(HWND hwnd, int nBar, WPARAM wCode, int nThumb) {
    int nMin = 0, nMax = 0;
    GetScrollRange(hwnd, nBar, &nMin, &nMax);
    RECT rc;
    GetClientRect(hwnd, &rc);
    int nPage = nBar == SB_HORZ ? rc.right : rc.bottom;
    int nPos = GetScrollPos(hwnd, nBar), nNew = nPos;
    switch (wCode) {
    case SB_LINEUP: nNew -= 16; break;
    case SB_LINEDOWN: nNew += 16; break;
    case SB_PAGEUP: nNew -= nPage; break;
    case SB_PAGEDOWN: nNew += nPage; break;
    case SB_THUMBPOSITION: nNew = nThumb; break;
    case SB_TOP: nNew = nMin; break;
    case SB_BOTTOM: nNew = nMax; break;
    default: return;
    }
    if (nNew < nMin) nNew = nMin;
    if (nNew > nMax) nNew = nMax;
    if (nNew == nPos) return;
    SetScrollPos(hwnd, nBar, nNew, TRUE);
    if (nBar == SB_HORZ)
        ScrollWindow(hwnd, nPos - nNew, 0, nullptr, nullptr);
    else
        ScrollWindow(hwnd, 0, nPos - nNew, nullptr, nullptr);
    UpdateWindow(hwnd);
}

// The clipboard changed: its new contents from the top left.
void ViewerNewContents(HWND hwnd) {
    SetScrollPos(hwnd, SB_HORZ, 0, FALSE);
    SetScrollPos(hwnd, SB_VERT, 0, FALSE);
    ViewerSetRanges(hwnd);
    InvalidateRect(hwnd, nullptr, TRUE);
}

void ViewerKey(HWND hwnd, WPARAM vk) {
    switch (vk) {
    case VK_UP: ViewerScroll(hwnd, SB_VERT, SB_LINEUP, 0); break;
    case VK_DOWN: ViewerScroll(hwnd, SB_VERT, SB_LINEDOWN, 0); break;
    case VK_PRIOR: ViewerScroll(hwnd, SB_VERT, SB_PAGEUP, 0); break;
    case VK_NEXT: ViewerScroll(hwnd, SB_VERT, SB_PAGEDOWN, 0); break;
    case VK_LEFT: ViewerScroll(hwnd, SB_HORZ, SB_LINEUP, 0); break;
    case VK_RIGHT: ViewerScroll(hwnd, SB_HORZ, SB_LINEDOWN, 0); break;
    case VK_HOME: ViewerScroll(hwnd, SB_VERT, SB_TOP, 0); break;
    case VK_END: ViewerScroll(hwnd, SB_VERT, SB_BOTTOM, 0); break;
    default: break;
    }
}

LRESULT CALLBACK VIEWERWNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE: hwndNextViewer = SetClipboardViewer(hwnd); return 0;
    case WM_DRAWCLIPBOARD:
        ViewerNewContents(hwnd);
        if (hwndNextViewer) SendMessage(hwndNextViewer, msg, wParam, lParam);
        return 0;
    case WM_CHANGECBCHAIN:
        if (HWND(wParam) == hwndNextViewer)
            hwndNextViewer = LOWORD(lParam);
        else if (hwndNextViewer)
            SendMessage(hwndNextViewer, msg, wParam, lParam);
        return 0;
    case WM_ACTIVATE:
        // Another program may have changed the clipboard without a word: look
        // again. DefWindowProc gives the window the focus, for the arrow keys.
        if (wParam != WA_INACTIVE) {
            ViewerSetRanges(hwnd);
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_SIZE: ViewerSetRanges(hwnd); return 0;
    case WM_HSCROLL: ViewerScroll(hwnd, SB_HORZ, wParam, int16_t(LOWORD(lParam))); return 0;
    case WM_VSCROLL: ViewerScroll(hwnd, SB_VERT, wParam, int16_t(LOWORD(lParam))); return 0;
    case WM_KEYDOWN: ViewerKey(hwnd, wParam); return 0;
    case WM_PAINT: ViewerPaint(hwnd); return 0;
    case WM_DESTROY:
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
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = VIEWERWNDPROC;
    wc.hInstance = hInstance;
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
    wc.lpszClassName = szViewerClass;
    if (!RegisterClass(&wc)) return 0;
    // Half the screen each way to start with; the user sizes it from there.
    HWND hwnd =
        CreateWindow(szViewerClass, "Clipboard", WS_OVERLAPPEDWINDOW | WS_HSCROLL | WS_VSCROLL,
                     CW_USEDEFAULT, CW_USEDEFAULT, GetSystemMetrics(SM_CXSCREEN) / 2,
                     GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0, hInstance, nullptr);
    if (!hwnd) return 0;
    ShowWindow(hwnd, nCmdShow);
    UpdateWindow(hwnd);
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return int(msg.wParam);
}
