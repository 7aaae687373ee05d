// Start-up: the two window classes, the frame (shown as an inactive icon), the
// command-line files, the WIN.INI association, the control library's start and
// end calls, and the message loop.
#include "base/globals.h"
#include "shell/shell.h"
#include "shell/filedlg.h"
#include "imagewin/imagewin.h"
#include "clipboard/clipboard.h"

#define FRAME_CLASS "VistrelClass"
#define CHILD_CLASS "MDICHILD"
#define CONTROL_LIBRARY "VSTCNTRL"
#define CONTROL_START 20
#define CONTROL_END 21

// Calls one of the control library's exported ordinals, if it is there.
static void CallControlLibrary(WORD wOrdinal) {
    HMODULE hModule = GetModuleHandle(CONTROL_LIBRARY);
    if (!hModule) return;
    FARPROC lpfn = GetProcAddress(hModule, MAKEINTRESOURCE(wOrdinal));
    if (lpfn) lpfn();
}

// Associates .bmp files with the program when WIN.INI has no such entry.
static void WriteBmpAssociation(void) {
    char szValue[40];
    if (GetProfileString("extensions", "bmp", "", szValue, sizeof(szValue)) == 0)
        WriteProfileString("extensions", "bmp", "vistrel.exe ^.bmp");
}

int MessageLoop(void) {
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) {
        if (TranslateMDISysAccel(hwndMDIClient, &msg)) continue;
        if (TranslateAccelerator(hwndFrame, hAccel, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return (int)msg.wParam;
}

// A grab asked for on the command line keeps the frame hidden until the grab
// is taken.
static BOOL fStartHidden;

int PASCAL WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpszCmdLine, int nCmdShow) {
    hInst = hInstance;
    CMDGRAB grab;
    BOOL fGrab = ParseGrabCommandLine(lpszCmdLine, &grab);
    fStartHidden = fGrab;
    if (!hPrevInstance && !InitApplication(hInstance)) return 0;
    if (!InitInstance(hInstance, nCmdShow)) return 0;
    int nResult = 0;
    if (fGrab)
        nResult = RunCommandLineGrab(&grab);
    else
        OpenCommandLineFiles(lpszCmdLine ? lpszCmdLine : "");
    WriteBmpAssociation();
    CallControlLibrary(CONTROL_START);
    if (!fGrab || nResult == GRABEXIT_SHOWN) {
        nResult = 0;
        MessageLoop();
    }
    CallControlLibrary(CONTROL_END);
    return nResult;
}

BOOL InitApplication(HINSTANCE hInstance) {
    WNDCLASS wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = FRAMEWNDPROC;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = hInstance;
    wc.hIcon = LoadIcon(hInstance, "Vistrel");
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_APPWORKSPACE + 1);
    wc.lpszMenuName = "MainMenu";
    wc.lpszClassName = FRAME_CLASS;
    if (!RegisterClass(&wc)) return FALSE;

    wc.style = 0;
    wc.lpfnWndProc = CHILDWNDPROC;
    wc.cbWndExtra = 16;
    wc.hIcon = LoadIcon(hInstance, "MDicon");
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszMenuName = NULL;
    wc.lpszClassName = CHILD_CLASS;
    if (!RegisterClass(&wc)) {
        UnregisterClass(FRAME_CLASS, hInstance);
        return FALSE;
    }
    // The image windows answer the clipboard and the frame through these.
    static const IMAGEHOOKS hooks = {CopyToClipboard, ClipboardRenderFormat,
                                     ClipboardRenderAllFormats, ClipboardOwnerDestroyed,
                                     EnableWindowMenu};
    SetImageHooks(&hooks);
    return TRUE;
}

BOOL InitInstance(HINSTANCE hInstance, int nCmdShow) {
    (void)nCmdShow; // the frame always starts as an inactive icon
    hInst = hInstance;
    HWND hwnd =
        CreateWindow(FRAME_CLASS, "Vistrel", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
                     CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, hInst, NULL);
    if (!hwnd) return FALSE;
    if (!fStartHidden) {
        ShowWindow(hwnd, SW_SHOWMINNOACTIVE);
        UpdateWindow(hwnd);
    }
    hAccel = LoadAccelerators(hInst, "MAINACC");
    if (!hAccel) return FALSE;
    if (!_getcwd(szInitialDir, sizeof(szInitialDir))) szInitialDir[0] = 0;
    return TRUE;
}
