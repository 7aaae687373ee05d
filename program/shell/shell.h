// The application shell: start-up, the frame window and its commands, help,
// the About and support boxes, and the numbered error messages.
#pragma once
#include "windows.h"

// Error numbers shown by ErrorBox.
#define ERR_NOTBITMAP 0
#define ERR_NOMEMORY 1
#define ERR_READFILE 2
#define ERR_LOCKMEM 3
#define ERR_OPENFILE 4
#define ERR_PALETTE 5
#define ERR_GETDC 6
#define ERR_MDICHILD 7
#define ERR_BITMAP 8
#define ERR_GDIFAIL9 9
#define ERR_GDIFAIL10 10
#define ERR_PAINTDDB 11
#define ERR_GDIFAIL12 12
#define ERR_STARTDOC 13
#define ERR_NOGDI 14
#define ERR_SETABORTPROC 15
#define ERR_STARTPAGE 16
#define ERR_NEWFRAME 17
#define ERR_ENDPAGE 18
#define ERR_ENDDOC 19
#define ERR_ANIMATEONE 20
#define ERR_NOTIMER 21
#define ERR_NOTHINGTOCOPY 22
#define ERR_CLIPBUSY 23
#define ERR_CLIPEMPTY 24
#define ERR_GDIFAIL 25
#define ERR_FILENOTFOUND 26
#define ERR_WRITEBITMAP 27
#define NUM_ERRORS 28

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

void ErrorBox(int16_t nError);
// The text ErrorBox shows for a number.
LPCSTR ErrorText(int16_t nError);
