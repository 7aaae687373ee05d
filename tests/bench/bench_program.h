// What the benchmarks of the program share: a scratch folder of the run, the
// median of timed repetitions, and the program's frame started on a backend
// (its WIN.INI in the scratch folder), maximized.
#pragma once
#include "hostmain/runtime.h"
#include "kernel/kernel_internal.h"
#include "base/globals.h"
#include "shell/shell.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vst::bench {

// A fresh folder for the run, named after `prefix`.
inline std::string RunDir(const char* prefix) {
    static std::string dir = [prefix] {
        std::string tmpl = std::string("/tmp/") + prefix + ".XXXXXX";
        const char* d = mkdtemp(tmpl.data());
        return std::string(d ? d : "/tmp");
    }();
    return dir;
}

// A fresh folder for the run that goes with the process that made it: a forked
// child that leaves with _exit, or one that reaches the destructor anyway,
// leaves it alone.
class ScratchFolder {
  public:
    explicit ScratchFolder(const char* prefix) : path_(RunDir(prefix)), owner_(getpid()) {}
    ~ScratchFolder() {
        if (getpid() == owner_ && path_ != "/tmp")
            (void)std::system(("rm -rf '" + path_ + "'").c_str());
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
    pid_t owner_;
};

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Starts the platform on `backend` and the program's frame; false (with a
// message) when the frame did not come up.
inline bool StartProgram(std::unique_ptr<display::Backend> backend, const std::string& dir,
                         const char* who) {
    std::string windir = dir + "/windir";
    mkdir(windir.c_str(), 0700);
    setenv("VISTREL_WINDIR", windir.c_str(), 1);
    PlatformStart(std::move(backend));
    HINSTANCE hInstance = kernel::ProgramInstance();
    if (!InitApplication(hInstance) || !InitInstance(hInstance, SW_SHOWNORMAL)) {
        std::fprintf(stderr, "%s: the frame did not start\n", who);
        return false;
    }
    ShowWindow(hwndFrame, SW_SHOWMAXIMIZED);
    return true;
}

} // namespace vst::bench
