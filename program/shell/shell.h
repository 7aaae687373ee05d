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

LRESULT CALLBACK FRAMEWNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LONG FrameCommand(HWND hwnd, WPARAM wId, LPARAM lParam);
void EnableWindowMenu(BOOL fEnable);
int BuildHelpPath(void);
// Turns a module path held in szPath (a buffer of cbPath bytes) into the help
// file's path in the same directory, or "?" there when the name would not fit.
void MakeHelpPath(LPSTR szPath, int cbPath);

BOOL CALLBACK ABOUTDLG(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK TECHSPRT(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
