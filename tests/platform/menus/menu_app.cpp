// The menu room's test program (see menu_app.h).
#include "menu_app.h"
#include "kernel/resources.h"
#include <cstring>

namespace menuapp {

namespace {

// Ctrl+Ins, Shift+Ins, Shift+F4, Shift+F5, Ctrl+O, Ctrl+S, Ctrl+D, Ctrl+Q (the bar's
// own command), Ctrl+T (a floating popup), F1 (help).
const unsigned char kAccel[] = {
    FVIRTKEY | FCONTROL, VK_INSERT, 0, IDM_COPY & 0xFF,        IDM_COPY >> 8,
    FVIRTKEY | FSHIFT,   VK_INSERT, 0, IDM_PASTE & 0xFF,       IDM_PASTE >> 8,
    FVIRTKEY | FSHIFT,   VK_F4,     0, IDM_TILE & 0xFF,        IDM_TILE >> 8,
    FVIRTKEY | FSHIFT,   VK_F5,     0, IDM_CASCADE & 0xFF,     IDM_CASCADE >> 8,
    FVIRTKEY | FCONTROL, 'O',       0, IDM_OPEN & 0xFF,        IDM_OPEN >> 8,
    FVIRTKEY | FCONTROL, 'S',       0, IDM_SAVE & 0xFF,        IDM_SAVE >> 8,
    FVIRTKEY | FCONTROL, 'D',       0, IDM_GRABDESKTOP & 0xFF, IDM_GRABDESKTOP >> 8,
    FVIRTKEY | FCONTROL, 'Q',       0, IDM_QUICK & 0xFF,       IDM_QUICK >> 8,
    FVIRTKEY | FCONTROL, 'T',       0, IDM_TRACK & 0xFF,       IDM_TRACK >> 8,
    FVIRTKEY | 0x80,     VK_F1,     0, IDM_HELP & 0xFF,        IDM_HELP >> 8,
};
// Entries in the table are five bytes long: flags, the key as a word with its low byte first, then
// the command the same way. IDM_GRABDESKTOP, 377 or 0x179, becomes 0x79, 0x01. Flag 0x80 ends the
// table, so a new entry goes before the one that carries it. The name is in capitals while
// TestWinMain asks for "TestAcc", so the lookup has to ignore case.
const VstResource kResources[] = {{9 /* RT_ACCELERATOR */, "TESTACC", 0, kAccel, sizeof kAccel}};

// Filter shared by FrameProc and ChildProc. A test that wants to count another message must have
// it added here, or Messages returns nothing for it.
bool Logs(UINT msg) {
    switch (msg) {
    case WM_COMMAND:
    case WM_SYSCOMMAND:
    case WM_INITMENU:
    case WM_INITMENUPOPUP:
    case WM_MENUSELECT:
    case WM_MDIACTIVATE:
    case WM_RENDERFORMAT:
    case WM_DESTROYCLIPBOARD: return true;
    default: return false;
    }
}

// Positions matter as much as ids here: FrameCreate takes submenu 2 for the window list, FrameProc
// takes submenu 1 as Edit, and the tests click items by index, with separators counted. Exit, for
// example, is item 3 of File.
HMENU BuildMenu() {
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    AppendMenu(file, MF_STRING, IDM_OPEN, "&Open...\tCtrl+O");
    AppendMenu(file, MF_STRING, IDM_SAVE, "&Save...\tCtrl+S");
    AppendMenu(file, MF_SEPARATOR, 0, nullptr);
    AppendMenu(file, MF_STRING, IDM_EXIT, "E&xit");
    HMENU edit = CreatePopupMenu();
    AppendMenu(edit, MF_STRING, IDM_COPY, "&Copy\tCtrl+Ins");
    AppendMenu(edit, MF_STRING, IDM_PASTE, "&Paste\tShift+Ins");
    HMENU window = CreatePopupMenu();
    AppendMenu(window, MF_STRING, IDM_TILE, "&Tile\tShift+F4");
    AppendMenu(window, MF_STRING, IDM_CASCADE, "&Cascade\tShift+F5");
    AppendMenu(window, MF_STRING, IDM_ARRANGE, "Arrange &Icons");
    HMENU help = CreatePopupMenu();
    AppendMenu(help, MF_STRING, IDM_HELP, "&Index");
    AppendMenu(bar, MF_POPUP, file, "&File");
    AppendMenu(bar, MF_POPUP, edit, "&Edit");
    AppendMenu(bar, MF_POPUP, window, "&Window");
    AppendMenu(bar, MF_STRING, IDM_QUICK, "&Quick");
    AppendMenu(bar, MF_POPUP, help, "&Help");
    return bar;
}

// Runs inside CreateWindow, so the globals are set before TestWinMain gets the frame's handle
// back. The menu bar is already attached at this point.
LRESULT FrameCreate(HWND hwnd) {
    A().hwndFrame = hwnd;
    A().hMenu = GetMenu(hwnd);
    A().hWindowMenu = GetSubMenu(A().hMenu, 2);
    CLIENTCREATESTRUCT ccs;
    // The client appends its list of children to this popup and numbers them from idFirstChild, so
    // that id must lie above the program's own commands.
    ccs.hWindowMenu = A().hWindowMenu;
    ccs.idFirstChild = IDM_FIRSTCHILD;
    // Created with no size, because DefFrameProc fits the client into the frame when the frame
    // gets WM_SIZE.
    A().hwndClient = CreateWindow("mdiclient", nullptr, WS_CHILD | WS_CLIPCHILDREN, 0, 0, 0, 0,
                                  hwnd, HMENU(3244), 0, &ccs);
    ShowWindow(A().hwndClient, SW_SHOW);
    // With FALSE this returns the window's own copy of the system menu, so the additions touch no
    // other window. They follow the seven standard items at positions 7 to 11.
    HMENU sys = GetSystemMenu(hwnd, FALSE);
    ChangeMenu(sys, 0, nullptr, IDM_SYSSEP, MF_APPEND | MF_SEPARATOR);
    ChangeMenu(sys, 0, "&Selected Area", IDM_GRABAREA, MF_APPEND);
    ChangeMenu(sys, 0, "&Desktop", IDM_GRABDESKTOP, MF_APPEND);
    ChangeMenu(sys, 0, nullptr, IDM_SYSSEP, MF_APPEND | MF_SEPARATOR);
    ChangeMenu(sys, 0, "&Run Clipboard ...", IDM_RUNCLIP, MF_APPEND);
    return 0;
}

LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Logged before handling, so a command that has no case below, such as IDM_COPY, can still be
    // checked by a test.
    if (Logs(msg)) A().log.push_back(Logged{hwnd, msg, wParam, lParam});
    switch (msg) {
    case WM_CREATE: return FrameCreate(hwnd);
    case WM_COMMAND:
        switch (wParam) {
        // Posted rather than sent, so that the command is finished before the frame is destroyed.
        case IDM_EXIT: PostMessage(hwnd, WM_CLOSE, 0, 0); return 0;
        case IDM_TILE: SendMessage(A().hwndClient, WM_MDITILE, 0, 0); return 0;
        case IDM_CASCADE: SendMessage(A().hwndClient, WM_MDICASCADE, 0, 0); return 0;
        case IDM_ARRANGE: SendMessage(A().hwndClient, WM_MDIICONARRANGE, 0, 0); return 0;
        case IDM_OPEN: {
            std::string title = "Child " + std::to_string(++A().opened);
            NewChild(title.c_str());
            return 0;
        }
        case IDM_TRACK:
            // The choice made in this popup comes back to the frame as an ordinary WM_COMMAND.
            TrackPopupMenu(GetSubMenu(A().hMenu, 1), 0, 100, 120, 0, hwnd, nullptr);
            return 0;
        case IDM_HELP:
            A().helpResult = WinHelp(hwnd, A().helpPath.c_str(), A().helpCommand, A().helpData);
            return 0;
        default:
            // Ids from the window list, and system command ids far above them, must reach
            // DefFrameProc, which activates the chosen child. Smaller ids end here.
            if (wParam >= IDM_FIRSTCHILD || wParam >= 0xF000)
                return DefFrameProc(hwnd, A().hwndClient, msg, wParam, lParam);
            return 0;
        }
    case WM_INITMENU:
    case WM_INITMENUPOPUP: return 0;
    case WM_MENUSELECT:
        if (A().emptyEditOnSelect && (wParam == IDM_COPY || wParam == IDM_PASTE)) {
            HMENU edit = GetSubMenu(A().hMenu, 1);
            // Deletes at position 0 each time because the remaining items move up. Once the popup
            // is empty, later selections find nothing to do.
            while (GetMenuItemCount(edit) > 0)
                DeleteMenu(edit, 0, MF_BYPOSITION);
        }
        return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefFrameProc(hwnd, A().hwndClient, msg, wParam, lParam);
    }
}

LRESULT CALLBACK ChildProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (Logs(msg)) A().log.push_back(Logged{hwnd, msg, wParam, lParam});
    switch (msg) {
    case WM_MDIACTIVATE: return 0;
    // wParam names the wanted format. The clipboard is not opened here, since the window asking
    // for the data already has it open.
    case WM_RENDERFORMAT: {
        ++A().renders;
        const std::string& s = A().renderBytes;
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, DWORD(s.size()));
        if (void* p = GlobalLock(h)) {
            std::memcpy(p, s.data(), s.size());
            GlobalUnlock(h);
        }
        // From here the block belongs to the clipboard and must not be freed by the child.
        SetClipboardData(wParam, h);
        return 0;
    }
    case WM_DESTROYCLIPBOARD: ++A().destroyClipboards; return 0;
    case WM_RENDERALLFORMATS:
        ++A().renderAlls;
        // Unlike WM_RENDERFORMAT, this message needs the clipboard opened first. It is not
        // emptied, as that would drop formats already rendered.
        if (A().renderAll && OpenClipboard(hwnd)) {
            HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 3);
            std::memcpy(GlobalLock(h), "all", 3);
            GlobalUnlock(h);
            SetClipboardData(CF_PALETTE, h);
            CloseClipboard();
        }
        return 0;
    default: return DefMDIChildProc(hwnd, msg, wParam, lParam);
    }
}

} // namespace

App& A() {
    static App app;
    return app;
}

// Returns copies, so a result stays valid when the log grows or is cleared.
std::vector<Logged> Messages(UINT msg) {
    std::vector<Logged> out;
    for (const Logged& l : A().log)
        if (l.msg == msg) out.push_back(l);
    return out;
}

void ClearLog() {
    A().log.clear();
}

HWND NewChild(const char* title, int x, int y, int cx, int cy) {
    MDICREATESTRUCT mcs;
    std::memset(&mcs, 0, sizeof mcs);
    mcs.szClass = "TestChild";
    mcs.szTitle = title;
    mcs.x = int16_t(x);
    mcs.y = int16_t(y);
    mcs.cx = int16_t(cx);
    mcs.cy = int16_t(cy);
    // SendMessage returns after the child is made, so the local structure and the caller's title
    // live long enough. The result is the new child's handle.
    return HWND(SendMessage(A().hwndClient, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
}

int WINAPI TestWinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int show) {
    // Starts from a fresh state, so a test must change fields of A() after the program has
    // started, not before.
    A() = App{};
    VstRegisterResources(kResources, 1);
    WNDCLASS wc;
    std::memset(&wc, 0, sizeof wc);
    wc.lpfnWndProc = FrameProc;
    wc.hInstance = hInstance;
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.hbrBackground = HBRUSH(COLOR_APPWORKSPACE + 1);
    wc.lpszClassName = "TestFrame";
    if (!RegisterClass(&wc)) return 1;
    wc.lpfnWndProc = ChildProc;
    wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
    wc.lpszClassName = "TestChild";
    if (!RegisterClass(&wc)) return 1;
    HWND frame = CreateWindow("TestFrame", "Frame", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 20, 20,
                              560, 400, 0, BuildMenu(), hInstance, nullptr);
    if (!frame) return 1;
    ShowWindow(frame, show);
    UpdateWindow(frame);
    A().hAccel = LoadAccelerators(hInstance, "TestAcc");
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) {
        // The MDI keys such as Ctrl+F4 and Ctrl+F6 come first, then the program's table. A key
        // used by either must not be dispatched as well, or it would act twice.
        if (TranslateMDISysAccel(A().hwndClient, &msg)) continue;
        if (TranslateAccelerator(A().hwndFrame, A().hAccel, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    // This is the value given to PostQuitMessage in FrameProc, 0 on a normal close.
    return int(msg.wParam);
}

} // namespace menuapp
