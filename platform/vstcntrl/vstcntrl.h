// The control library VSTCNTRL as the platform sees it: start-up registers its
// classes and its two exported ordinals; tests ask whether it was started.
#pragma once
#include "windows.h"

namespace vst::user {

// Registers "CPDialog", "CPStatic", "CPCanvas" and "CPRadioButton" and the
// exports VSTCNTRL.20 (start) and VSTCNTRL.21 (end). Called at start-up after
// the dialog manager is in.
void InitControlLibrary();
// The window procedure of "CPCanvas" (cpcanvas.cpp).
LRESULT CALLBACK CanvasProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam);
// For tests: how often the start ordinal ran, and whether the library is running.
int ControlLibraryStarts();
bool ControlLibraryRunning();

} // namespace vst::user
