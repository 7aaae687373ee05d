// A desktop grab from the command line to a file, whole process: `vistrel
// --grab desktop --save FILE` against bare_grab (opens the display, one
// XShmGetImage of the root, the same 24-bit BMP written) and, where it is
// installed, maim writing a PNG. Each run is a fresh process; one first round
// of each side is not counted (the binaries and libraries then sit in the
// cache), then medians of paired rounds. One thread on the bare side; ours
// may spread the conversion over a few. Needs a 1920 x 1080 x 24 screen and
// starts a private Xvfb of that size otherwise. Every round writes new files.
// Figures only.
#include "bench_xvfb.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Seconds of one run of argv, or -1 when it failed.
double Run(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    auto t0 = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, 1);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    double s = std::chrono::duration<double>(Clock::now() - t0).count();
    return WIFEXITED(st) && WEXITSTATUS(st) == 0 ? s : -1;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

std::string Slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

} // namespace

int main(int argc, char** argv) {
    if (!vst::bench::OnBenchScreen(argc, argv, "grab cli bench")) return 1;
    char tmpl[] = "/tmp/vst-grabcli.XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    std::string dir = tmpl;
    std::string windir = dir + "/windir";
    mkdir(windir.c_str(), 0700);
    setenv("VISTREL_WINDIR", windir.c_str(), 1);
    std::string ours = std::string(VST_BINARY_DIR) + "/vistrel";
    std::string bare = std::string(VST_BINARY_DIR) + "/tests/bench/bare_grab";
    struct stat st {};
    bool haveMaim = stat("/usr/bin/maim", &st) == 0;
    std::vector<double> tOurs, tBare, tMaim, ratio;
    bool ok = true;
    for (int i = -1; i < 9 && ok; ++i) {
        // Each round writes new files, as a grab to a fresh name does: a save
        // over an old file also syncs it to the disk first, which bare_grab never does.
        for (const char* name : {"/ours.bmp", "/bare.bmp", "/maim.png"})
            std::remove((dir + name).c_str());
        double a = Run({ours, "--grab", "desktop", "--save", dir + "/ours.bmp"});
        double b = Run({bare, dir + "/bare.bmp"});
        double m = haveMaim ? Run({"/usr/bin/maim", "-u", dir + "/maim.png"}) : 0;
        ok = a > 0 && b > 0;
        if (i < 0 || !ok) continue;
        tOurs.push_back(a);
        tBare.push_back(b);
        if (m > 0) tMaim.push_back(m);
        ratio.push_back(a / b);
    }
    if (!ok) {
        std::fprintf(stderr, "grab cli bench: a grab failed (%s)\n", ours.c_str());
    } else {
        bool same = Slurp(dir + "/ours.bmp") == Slurp(dir + "/bare.bmp");
        char measured[128];
        std::snprintf(measured, sizeof measured, "%.1f ms vs %.1f ms%s", Median(tOurs) * 1e3,
                      Median(tBare) * 1e3, same ? " (same bytes)" : " (files differ!)");
        std::printf("TARGET | %-58s | %-44s | %7.2f | %s\n",
                    "vistrel --grab desktop --save vs a bare grab to BMP", measured, Median(ratio),
                    "<= 1.5");
        if (!tMaim.empty())
            std::printf("TARGET | %-58s | %-44s | %7.2f | %s\n", "  maim writing a PNG, the same",
                        (std::to_string(Median(tMaim) * 1e3).substr(0, 5) + " ms").c_str(),
                        Median(tMaim) / Median(tBare), "(a peer, not the floor)");
    }
    (void)std::system(("rm -rf '" + dir + "'").c_str());
    return ok ? 0 : 1;
}
