// Brings the platform up on a backend and runs a program's WinMain.
#include "hostmain/runtime.h"
#include "gdi/gdi_internal.h"
#include "kernel/kernel_internal.h"
#include "printer/printer.h"
#include "user/clipboard/clipboard_internal.h"
#include "user/user.h"
#include "vstcntrl/vstcntrl.h"
#include <vector>

namespace vst {

void PlatformStart(std::unique_ptr<display::Backend> backend) {
    display::SetBackend(std::move(backend));
    kernel::InitKernel();
    gdi::InitGdi();
    printer::InitPrinters();
    user::InitUser();
    user::InitControlLibrary();
}

int RunProgram(VstWinMainProc winMain, const std::string& cmdLine, int show) {
    std::vector<char> line(cmdLine.begin(), cmdLine.end());
    line.push_back('\0');
    int result = winMain(kernel::ProgramInstance(), 0, line.data(), show);
    user::ClipboardProgramEnding();
    return result;
}

} // namespace vst
