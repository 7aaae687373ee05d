// Brings the platform up on a backend and runs a program's WinMain.
#include "hostmain/runtime.h"
#include "gdi/gdi_internal.h"
#include "kernel/kernel_internal.h"
#include "printer/printer.h"
#include "shell/shell_internal.h"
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
    shell::InitShell();
}

std::string QuoteCommandLine(int argc, const char* const* argv) {
    std::string line;
    for (int i = 0; i < argc; ++i) {
        std::string arg = argv[i];
        if (i > 0) line += ' ';
        if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) {
            line += arg;
            continue;
        }
        // Backslashes are doubled before a quote (and before the closing one),
        // and a quote in the argument is escaped.
        line += '"';
        size_t slashes = 0;
        for (char c : arg) {
            if (c == '\\') {
                ++slashes;
                continue;
            }
            line.append(c == '"' ? 2 * slashes + 1 : slashes, '\\');
            slashes = 0;
            line += c;
        }
        line.append(2 * slashes, '\\');
        line += '"';
    }
    return line;
}

int RunProgram(VstWinMainProc winMain, const std::string& cmdLine, int show) {
    // WinMain takes a writable char*, so it gets a terminated local copy that lives until it
    // returns.
    std::vector<char> line(cmdLine.begin(), cmdLine.end());
    line.push_back('\0');
    int result = winMain(kernel::ProgramInstance(), 0, line.data(), show);
    user::ClipboardProgramEnding();
    return result;
}

} // namespace vst
