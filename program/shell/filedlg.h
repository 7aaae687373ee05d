// The Open, Save and Image Info dialogs, the File Open and File Save command
// bodies, and the opening of the files named on the command line.
#pragma once
#include "base/globals.h"
#include "windows.h"

#define FILEDLG_OPEN 24
#define FILEDLG_SAVE 25

extern char szDlgFile[FILE_NAME_LEN]; // the dialogs' own file-name buffer
extern char szDlgTitle[30];           // the dialog title (string 24 or 25)
extern char szDlgTemplate[20];        // the template name (string 26 or 27)
extern DWORD dwSaveFormat;            // the format chosen in the Save dialog
extern WORD wSaveBits;                // the depth chosen in the Save dialog

HGLOBAL FileOpenCommand(LPSTR lpszName);
int FileSaveCommand(void);
int OpenCommandLineFiles(LPCSTR lpszCmdLine);
int RunFileDialog(LPSTR lpszBuffer, int nKind);
int FileExists(LPCSTR lpszFile);
LPCSTR SkipSpaces(LPCSTR lpsz);
LPCSTR NextArgument(LPCSTR lpsz, LPSTR lpszArg, int cbArg, BOOL* pfFits);

UINT CALLBACK FILEOPENHOOKPROC(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
UINT CALLBACK FILESAVEHOOKPROC(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK INFODLGPROC(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
