// A tiny MDI program for the menu room's scenarios: a frame with a menu bar
// built in code (File, Edit, Window, a plain "&Quick" command, Help), an MDI
// client whose window menu is the Window popup (ids from 4100), system-menu
// additions made with ChangeMenu, an accelerator table, and MDI children of class
// "TestChild" that take part in delayed clipboard rendering. Every message the
// tests look at is logged.
#pragma once
#include "windows.h"
#include <string>
#include <vector>

namespace menuapp {

enum : UINT {
    IDM_OPEN = 100,
    IDM_SAVE = 101,
    IDM_EXIT = 103,
    IDM_RUNCLIP = 105,
    IDM_COPY = 250,
    IDM_PASTE = 251,
    IDM_TILE = 300,
    IDM_CASCADE = 301,
    IDM_ARRANGE = 302,
    IDM_GRABDESKTOP = 377,
    IDM_GRABAREA = 378,
    IDM_QUICK = 600,
    IDM_TRACK = 601,
    IDM_HELP = 500,
    IDM_SYSSEP = 999,
    IDM_FIRSTCHILD = 4100,
};

struct Logged {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

struct App {
    HWND hwndFrame = 0;
    HWND hwndClient = 0;
    HMENU hMenu = 0;
    HMENU hWindowMenu = 0;
    HACCEL hAccel = 0;
    std::vector<Logged> log;
    // Clipboard: what a child renders on WM_RENDERFORMAT (a block of these bytes).
    std::string renderBytes = "rendered";
    int renders = 0;
    int destroyClipboards = 0;
    // WM_RENDERALLFORMATS: counted; with renderAll set the child fills CF_PALETTE
    // with "all" then.
    int renderAlls = 0;
    bool renderAll = false;
    // Ctrl+O makes a child "Child <n>"; F1 calls WinHelp with these.
    int opened = 0;
    std::string helpPath;
    UINT helpCommand = HELP_INDEX;
    LPARAM helpData = 0;
    BOOL helpResult = -1;
    // When set, the first WM_MENUSELECT of an Edit item empties the Edit popup.
    bool emptyEditOnSelect = false;
};

App& A();
int WINAPI TestWinMain(HINSTANCE hInstance, HINSTANCE hPrev, LPSTR cmdLine, int show);

// Messages of one kind in the log, oldest first.
std::vector<Logged> Messages(UINT msg);
void ClearLog();

// Creates an MDI child titled `title` through WM_MDICREATE (x, y CW_USEDEFAULT
// unless given).
HWND NewChild(const char* title, int x = CW_USEDEFAULT, int y = CW_USEDEFAULT, int cx = 200,
              int cy = 120);

} // namespace menuapp
