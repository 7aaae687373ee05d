// The application's globals, in one place.
#include "base/globals.h"

// Storage for what globals.h declares extern; everything starts zero or empty except bHideOnGrab,
// which starts on.
HINSTANCE hInst;
HWND hwndFrame;
HWND hwndMDIClient;
HMENU hMenuFrame;
HMENU hMenuSystem;
HACCEL hAccel;
int16_t bHideOnGrab = 1;
char szInitialDir[PATH_NAME_LEN];
char szFileName[FILE_NAME_LEN];
char szHelpPath[PATH_NAME_LEN];
int16_t nImageWindows;
int16_t bInPaletteChanged;
int16_t bPrintJobRunning;
