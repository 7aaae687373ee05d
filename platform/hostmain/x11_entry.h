// The entry the executables share: the X display, the platform on it, then the
// program's WinMain with the command-line arguments.
#pragma once
#include "hostmain/runtime.h"

namespace vst {

// Opens the display DISPLAY names, starts the platform on it and runs winMain
// with the arguments after argv[0] joined by spaces. When no display opens it
// says so on stderr (beginning with `name`; `hint` follows the message for an
// unset DISPLAY) and returns 2.
int RunOnX11(const char* name, const char* hint, VstWinMainProc winMain, int argc, char** argv,
             int show);
// The same with the command line WinMain gets made by the caller.
int RunOnX11Line(const char* name, const char* hint, VstWinMainProc winMain,
                 const std::string& cmdLine, int show);

} // namespace vst
