// SHELL's file-drop calls as the program sees them: a window that calls
// DragAcceptFiles gets WM_DROPFILES when files are dropped on it (from another
// program's drag), with an HDROP it reads with DragQueryFile and
// DragQueryPoint and frees with DragFinish. Written for this platform.
#pragma once
#include "windows.h"

// Marks hwnd (WS_EX_ACCEPTFILES) as taking dropped files, or no longer.
void DragAcceptFiles(HWND hwnd, BOOL fAccept);
// iFile 0xFFFF: the number of files. Else the name of file iFile copied into
// lpszFile (cb bytes, NUL-terminated, cut to fit), its length returned; with
// lpszFile NULL the length alone (without the NUL). 0 for a bad handle or index.
UINT DragQueryFile(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cb);
// Where the files were dropped, in the client coordinates of the window that
// got them; TRUE when that was in its client area.
BOOL DragQueryPoint(HDROP hDrop, POINT* lppt);
// Frees the HDROP.
void DragFinish(HDROP hDrop);
