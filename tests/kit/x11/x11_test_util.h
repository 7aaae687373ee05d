// Helpers of the X11 tests: waiting for a condition with a timeout, running
// the X tools (xdotool, import, xclock), and reading the screen as ImageMagick sees it.
#pragma once
#include <gtest/gtest.h> // before Xlib, whose macros clash with it
#include "core/surface.h"
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vst::x11test {

// Polls `ready` every 10 ms until it holds or `ms` have passed.
inline bool WaitFor(const std::function<bool()>& ready, int ms = 5000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (true) {
        if (ready()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Runs a shell command; its exit status.
inline int Sh(const std::string& cmd) {
    int st = std::system(cmd.c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// The first line a shell command prints.
inline std::string ShOut(const std::string& cmd) {
    std::string out;
    if (FILE* f = popen(cmd.c_str(), "r")) {
        char buf[512];
        if (fgets(buf, sizeof buf, f)) out = buf;
        pclose(f);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

inline std::string TempDir() {
    static std::string dir = [] {
        char tmpl[] = "/tmp/vst-x11test.XXXXXX";
        const char* d = mkdtemp(tmpl);
        return std::string(d ? d : "/tmp");
    }();
    return dir;
}

// The whole root window as `import -window root` writes it (0x00RRGGBB); empty on failure.
// `keep` names a PNG to write beside it, for a person to look at.
inline Surface ImportRoot(int width, int height, const std::string& keep = "") {
    std::string raw = TempDir() + "/root.rgb";
    if (Sh("import -window root -depth 8 rgb:" + raw) != 0) return {};
    if (!keep.empty())
        Sh("convert -size " + std::to_string(width) + "x" + std::to_string(height) +
           " -depth 8 rgb:" + raw + " " + keep);
    std::ifstream f(raw, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (bytes.size() != size_t(width) * size_t(height) * 3) return {};
    Surface s(width, height, 24);
    for (size_t i = 0; i < s.pixels.size(); ++i) {
        auto b = [&](size_t k) { return uint32_t(static_cast<unsigned char>(bytes[i * 3 + k])); };
        s.pixels[i] = (b(0) << 16) | (b(1) << 8) | b(2);
    }
    return s;
}

// Starts a program in the background; its process id.
inline pid_t Spawn(const std::string& cmd) {
    pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", ("exec " + cmd).c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// Ends a program started by Spawn and collects it.
inline void Stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int st = 0;
    waitpid(pid, &st, 0);
}

inline bool WithWindowManager() {
    const char* wm = std::getenv("VST_TEST_WM");
    return wm && std::string(wm) != "none";
}

// The run's folder (x11test::TempDir) goes when every test passed; after a
// failure (or with VST_E2E_KEEP set) it stays, with the screenshots, for a
// person to look at. Each test program registers it once.
class TempDirCleanup : public ::testing::Environment {
  public:
    void TearDown() override {
        std::string dir = TempDir();
        if (::testing::UnitTest::GetInstance()->Passed() && !std::getenv("VST_E2E_KEEP"))
            Sh("rm -rf '" + dir + "'"); // a name mkdtemp made
        else
            std::fprintf(stderr, "screenshots and files of this run: %s\n", dir.c_str());
    }
};

} // namespace vst::x11test
