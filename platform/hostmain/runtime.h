// Start-up of the platform: the top layer, above every room. It sets the
// backend, brings the rooms up in order and runs a program's WinMain.
#pragma once
#include "core/backend.h"
#include <memory>
#include <string>

typedef int (*VstWinMainProc)(uint16_t hInstance, uint16_t hPrevInstance, char* cmdLine, int show);

namespace vst {

// Sets the backend and brings up KERNEL, GDI, the printers, USER and the
// control library in that order; each room declares its own Init in its
// internal header.
void PlatformStart(std::unique_ptr<display::Backend> backend);
// The one command line a program sees for the host's arguments, each quoted
// as Windows quotes one, so that a program splitting it the Windows way finds
// each argument whole (blanks, quotes, backslashes and all).
std::string QuoteCommandLine(int argc, const char* const* argv);
// Runs a program's WinMain with a command line; returns its result.
int RunProgram(VstWinMainProc winMain, const std::string& cmdLine, int show);

} // namespace vst
