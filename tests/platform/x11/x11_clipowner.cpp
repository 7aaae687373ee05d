// A small program for the X11 clipboard test: its window offers CF_DIB by
// delayed rendering and renders a 4 x 4 picture of one colour when another
// program asks for it.
#include "hostmain/runtime.h"
#include "display/x11/x11_backend.h"
#include "windows.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The block is a packed DIB of 88 bytes: a 40-byte header, then 4 rows of 12 bytes (4 pixels of 3
// bytes, already a multiple of 4, so no padding) and no colour table at 24 bits. If the lock
// fails, the handle comes back unfilled.
HGLOBAL MakeDib() {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40 + 4 * 12);
    auto* p = static_cast<BYTE*>(GlobalLock(h));
    if (!p) return h;
    auto* bi = reinterpret_cast<BITMAPINFOHEADER*>(p);
    bi->biSize = 40;
    bi->biWidth = 4;
    bi->biHeight = 4;
    bi->biPlanes = 1;
    bi->biBitCount = 24;
    for (int i = 0; i < 16; ++i) {
        // Pixel i = 6 is row 1, column 2, at byte 40 + 12 + 6 = 58.
        BYTE* px = p + 40 + (i / 4) * 12 + (i % 4) * 3;
        px[0] = 30;  // blue
        px[1] = 60;  // green
        px[2] = 200; // red
    }
    GlobalUnlock(h);
    return h;
}

LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_RENDERFORMAT:
        if (wParam == CF_DIB) {
            // SetClipboardData hands the block to the clipboard, so it is not freed here. There is
            // no OpenClipboard around it, because the program asking for the data holds the
            // clipboard open while this message is handled.
            SetClipboardData(CF_DIB, MakeDib());
            std::fprintf(stderr, "rendered\n");
        }
        return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

int OwnerWinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int) {
    WNDCLASS wc;
    std::memset(&wc, 0, sizeof wc);
    wc.lpfnWndProc = OwnerProc;
    wc.hInstance = hInstance;
    wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
    wc.lpszClassName = "ClipOwner";
    if (!RegisterClass(&wc)) return 1;
    HWND hwnd = CreateWindow("ClipOwner", "Clip Owner", WS_OVERLAPPEDWINDOW, 10, 10, 200, 100, 0, 0,
                             hInstance, nullptr);
    if (!hwnd) return 1;
    ShowWindow(hwnd, SW_SHOWNORMAL);
    if (!OpenClipboard(hwnd)) return 1;
    EmptyClipboard();
    // A null handle promises the format without its data. EmptyClipboard must come before it,
    // since that call makes this window the owner, to which WM_RENDERFORMAT is later sent.
    SetClipboardData(CF_DIB, 0);
    CloseClipboard();
    std::fprintf(stderr, "offered\n");
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return 0;
}

} // namespace

int main() {
    const char* display = std::getenv("DISPLAY");
    if (!display) return 2;
    auto backend = vst::display::OpenX11Backend(display);
    if (!backend) return 2;
    vst::PlatformStart(std::move(backend));
    return vst::RunProgram(OwnerWinMain, "", SW_SHOWNORMAL);
}
