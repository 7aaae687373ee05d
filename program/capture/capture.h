// Screen capture: the four grab commands, from the user's pick or drag to a
// packed DIB of the screen's pixels and colours.
#pragma once
#include "windows.h"

#define GRAB_WINDOW 1
#define GRAB_CLIENT 2

HGLOBAL GrabWindow(HWND hwndFrame, BOOL fClient);
HGLOBAL GrabDesktop(HWND hwndFrame);
HGLOBAL GrabSelectedArea(HWND hwndFrame);
int16_t ToggleHideOnGrab(void);
HWND PickWindow(void);
HGLOBAL GrabWindowRect(HWND hwnd, int nMode);
HGLOBAL GrabScreenRect(const RECT* lprc);
HBITMAP CopyScreenToBitmap(const RECT* lprc);
// The full-screen window that shows the frozen screen while a grab runs over it.
LRESULT CALLBACK FROZENWNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
