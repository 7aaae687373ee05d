// Start-up and shut-down of the platform, and the program's entry point type.
#pragma once
#include "display/backend.h"
#include <memory>
#include <string>

typedef int (*VstWinMainProc)(uint16_t hInstance, uint16_t hPrevInstance, char* cmdLine, int show);

namespace vst {

// Sets the backend and brings up KERNEL, GDI, the printers and USER in that order.
void PlatformStart(std::unique_ptr<display::Backend> backend);
// Runs a program's WinMain with a command line; returns its result.
int RunProgram(VstWinMainProc winMain, const std::string& cmdLine, int show);

} // namespace vst

// Implemented by each room; PlatformStart calls them in this order:
// InitKernel, InitGdi (gdi_internal.h), InitUser, InitMenus, InitDialogs.
// USER core holds weak no-op defaults of InitMenus and InitDialogs so that it can
// be tested alone; the menu and dialog rooms define the real ones in the same file
// as LoadMenu and DialogBoxParam.
namespace vst::kernel { void InitKernel(); }
namespace vst::user {
void InitUser();    // window manager: classes, desktop, input
void InitMenus();   // menu room: menus, MDI client class, clipboard
void InitDialogs(); // dialog room: dialog class, controls, VSTCNTRL exports
} // namespace vst::user
