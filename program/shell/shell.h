// The application shell, the program's top floor: start-up, the frame window and
// its commands, help, and the About and support boxes.
#pragma once
#include "windows.h"

int PASCAL WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpszCmdLine, int nCmdShow);
BOOL InitApplication(HINSTANCE hInstance);
BOOL InitInstance(HINSTANCE hInstance, int nCmdShow);
// Runs the queue (MDI system keys, the accelerators, then dispatch) until
// WM_QUIT; returns its wParam.
int MessageLoop(void);

// A grab asked for on the command line: "--grab KIND" with "--clipboard" or
// "--format FORMAT BITS --save FILE" after it (the file's name runs to the end).
typedef struct tagCMDGRAB {
    WORD wCommand;    // IDM_GRABDESKTOP, IDM_GRABAREA, IDM_GRABWINDOW, IDM_GRABCLIENT
    BOOL fClipboard;  // offer the grab on the clipboard, then end
    DWORD dwFormat;   // FORMAT_RGB ... FORMAT_OS2, for szSave
    WORD wBits;       // 1, 4, 8 or 24, for szSave
    char szSave[256]; // write the grab to this file, then end; empty: none
} CMDGRAB;

// What WinMain returns after a command-line grab that ends the program.
#define GRABEXIT_DONE 0
#define GRABEXIT_NOGRAB 1      // cancelled, or nothing there to grab
#define GRABEXIT_NOTWRITTEN 3  // the file could not be written
#define GRABEXIT_NOCLIPBOARD 4 // the clipboard did not take it
#define GRABEXIT_SHOWN (-1)    // the frame shows the grab: the program runs on

// FALSE when the command line asks for no grab (it names files to open).
BOOL ParseGrabCommandLine(LPCSTR lpszCmdLine, CMDGRAB* lpGrab);
// Takes the grab; a GRABEXIT_ value.
int RunCommandLineGrab(const CMDGRAB* lpGrab);

LRESULT CALLBACK FRAMEWNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LONG FrameCommand(HWND hwnd, WPARAM wId, LPARAM lParam);
void EnableWindowMenu(BOOL fEnable);
int BuildHelpPath(void);
// Turns a module path held in szPath (a buffer of cbPath bytes) into the help
// file's path in the same directory, or "?" there when the name would not fit.
void MakeHelpPath(LPSTR szPath, int cbPath);

BOOL CALLBACK ABOUTDLG(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK TECHSPRT(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
