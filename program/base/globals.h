// The application's globals, shared by every subsystem of the program, and the
// private messages the windows send one another: the program's ground floor,
// with its error messages (errors.h).
#pragma once
#include "windows.h"

#define WM_REALIZEPAL (WM_USER + 2)
#define WM_PRINTPERCENT (WM_USER + 1000)

extern HINSTANCE hInst;     // the program's instance
extern HWND hwndFrame;      // the frame window
extern HWND hwndMDIClient;  // the MDI client, parent of every image window
extern HMENU hMenuFrame;    // the frame's menu bar
extern HMENU hMenuSystem;   // the frame's system menu
extern HACCEL hAccel;       // "MAINACC"
extern int16_t bHideOnGrab; // hide the frame while a grab runs (menu item 379)
// Room for the longest host path, its NUL included.
#define PATH_NAME_LEN 4096
// File names are whole host paths.
#define FILE_NAME_LEN 4096

extern char szInitialDir[PATH_NAME_LEN]; // where the Open and Save dialogs start
extern char szFileName[FILE_NAME_LEN];   // the chosen or command-line name; Image Info scratch
extern char szHelpPath[PATH_NAME_LEN];   // the help file's full path
extern int16_t nImageWindows;            // open image windows
extern int16_t bInPaletteChanged;        // guard of the palette broadcast
extern int16_t bPrintJobRunning;         // a print job runs (its image and the frame stay open)

// Exported callbacks travel as FARPROC through MakeProcInstance; the casts go
// through the generic function type, which converts to and from any other.
typedef void (*GENERICPROC)(void);
#define AS_FARPROC(fn) ((FARPROC)(GENERICPROC)(fn))
#define AS_DLGPROC(fp) ((DLGPROC)(GENERICPROC)(fp))
#define AS_HOOKPROC(fp) ((LPOFNHOOKPROC)(GENERICPROC)(fp))
