// The demo program: a frame window whose client area is white with a red
// square; a click in it counts, a key types into its title, File Exit is Esc.
#include "demo_program.h"

// Counts left button presses over the life of the process. DemoMain clears szDemoTyped when it
// starts but leaves this count alone.
int nDemoClicks = 0;
char szDemoTyped[64];

static LRESULT DemoPaint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    HBRUSH hbr = CreateSolidBrush(RGB(255, 0, 0));
    RECT rc;
    SetRect(&rc, 10, 10, 30, 30);
    FillRect(hdc, &rc, hbr);
    // FillRect leaves the brush to its caller; without this, each paint would add one to the
    // ledger's gdiObjects.
    DeleteObject(hbr);
    EndPaint(hwnd, &ps);
    return 0;
}

static LRESULT DemoChar(HWND hwnd, WPARAM ch) {
    size_t n = 0;
    while (szDemoTyped[n])
        ++n;
    // Keeps room for the character and its terminator, so the 64 bytes hold at most 63 characters
    // and later ones are dropped.
    if (n + 1 < sizeof szDemoTyped) {
        szDemoTyped[n] = (char)ch;
        szDemoTyped[n + 1] = 0;
    }
    SetWindowText(hwnd, szDemoTyped);
    return 0;
}

LRESULT DEMOWNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_PAINT: return DemoPaint(hwnd);
    case WM_LBUTTONDOWN: ++nDemoClicks; return 0;
    case WM_CHAR: return DemoChar(hwnd, wParam);
    case WM_KEYDOWN:
        // Posted, so this key message is finished first. DefWindowProc then answers WM_CLOSE by
        // destroying the window.
        if (wParam == VK_ESCAPE) PostMessage(hwnd, WM_CLOSE, 0, 0);
        return 0;
    // The 7 becomes WM_QUIT's wParam and DemoMain's result, distinct from its failure codes 1 and
    // 2.
    case WM_DESTROY: PostQuitMessage(7); return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

int DemoMain(uint16_t hInstance, uint16_t hPrevInstance, char* cmdLine, int nCmdShow) {
    (void)hPrevInstance;
    WNDCLASS wc = {};
    wc.lpfnWndProc = DEMOWNDPROC;
    wc.hInstance = hInstance;
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = "DemoFrame";
    if (!RegisterClass(&wc)) return 1;
    szDemoTyped[0] = 0;
    HWND hwnd = CreateWindow("DemoFrame", cmdLine && *cmdLine ? cmdLine : "Demo",
                             WS_OVERLAPPEDWINDOW, 40, 30, 300, 200, 0, 0, hInstance, 0);
    if (!hwnd) return 2;
    ShowWindow(hwnd, nCmdShow);
    UpdateWindow(hwnd);
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return (int)msg.wParam;
}
