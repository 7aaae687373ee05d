// A 3840 x 2160 image from the program to xclip on a private Xvfb, end to end:
// the program (its frame and an image window, in this process on the X11
// backend) offers the whole image with CopyToClipboard, and `xclip -o` reads
// image/png and image/bmp while the program runs its message loop. Cold is the
// first request (the DIB and the file are made then), warm a later one; the
// baseline is xclip reading the same PNG from another xclip. Medians of
// several runs. Figures only: nothing here fails on a timing.
#include "bitmap/dib.h"
#include "bench_program.h"
#include "clipboard/clipboard.h"
#include "display/x11/clipimage.h"
#include "display/x11/x11_backend.h"
#include "hostmain/runtime.h"
#include "imagewin/imagewin.h"
#include "kernel/kernel_internal.h"
#include "base/globals.h"
#include "shell/shell.h"
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>
#include "bench_xvfb.h" // Xlib after the platform headers

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kW = 3840, kH = 2160;

std::string WorkDir() {
    return vst::bench::RunDir("vst-clipx11");
}

HGLOBAL BigDib() {
    size_t row = size_t(kW * 3);
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, DWORD(40 + row * kH));
    auto* p = static_cast<BYTE*>(GlobalLock(h));
    DibInitInfoHeader(p, kW, kH, 24);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            BYTE* q = p + 40 + size_t(y) * row + size_t(x) * 3;
            q[0] = BYTE(x * 255 / kW);
            q[1] = BYTE(y * 255 / kH);
            q[2] = BYTE(((x / 40) ^ (y / 40)) & 1 ? 0xE0 : 0x20);
        }
    GlobalUnlock(h);
    return h;
}

// Runs a shell command in a child while the program handles its messages;
// the seconds it took.
double WhilePumping(const std::string& cmd) {
    auto t0 = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int st = 0;
    while (waitpid(pid, &st, WNOHANG) == 0) {
        MSG msg;
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        usleep(200);
    }
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

using vst::bench::Median;

HWND gImage = 0;
std::map<std::string, double> gMedian;

void Transfer(benchmark::State& state, const char* target, bool cold) {
    std::string out = WorkDir() + "/out";
    std::string cmd = std::string("xclip -selection clipboard -t ") + target + " -o > " + out;
    std::vector<double> t;
    if (!cold) {
        CopyToClipboard();
        WhilePumping(cmd); // made once
    }
    for (auto _ : state) {
        if (cold) CopyToClipboard(); // a fresh offer: nothing made yet
        t.push_back(WhilePumping(cmd));
    }
    struct stat st {};
    stat(out.c_str(), &st);
    state.counters["median_ms"] = Median(t) * 1e3;
    state.counters["file_MB"] = double(st.st_size) / 1e6;
    gMedian[std::string(target) + (cold ? " cold" : " warm")] = Median(t);
}

void BM_PngCold(benchmark::State& s) {
    Transfer(s, "image/png", true);
}
void BM_PngWarm(benchmark::State& s) {
    Transfer(s, "image/png", false);
}
void BM_BmpCold(benchmark::State& s) {
    Transfer(s, "image/bmp", true);
}
void BM_BmpWarm(benchmark::State& s) {
    Transfer(s, "image/bmp", false);
}
BENCHMARK(BM_PngCold)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_PngWarm)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_BmpCold)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_BmpWarm)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// xclip to xclip: the same file served by another xclip.
void XclipToXclip(benchmark::State& state, bool png) {
    HGLOBAL hDib = BigDib();
    auto* p = static_cast<const uint8_t*>(GlobalLock(hDib));
    std::vector<uint8_t> dib(p, p + GlobalSize(hDib));
    GlobalUnlock(hDib);
    GlobalFree(hDib);
    std::vector<uint8_t> bytes =
        png ? vst::display::x11::DibToPng(dib) : vst::display::x11::DibToBmpFile(dib);
    std::string target = png ? "image/png" : "image/bmp";
    std::string file = WorkDir() + "/big";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    // The serving xclip lives on in the background: it must not hold this
    // program's output open, or whoever reads that output never sees its end.
    std::string offer =
        "xclip -selection clipboard -t " + target + " -i " + file + " >/dev/null 2>&1 </dev/null";
    std::string read = "xclip -selection clipboard -t " + target + " -o > " + WorkDir() + "/out";
    std::vector<double> t;
    for (auto _ : state) {
        state.PauseTiming();
        WhilePumping(offer);
        state.ResumeTiming();
        t.push_back(WhilePumping(read));
    }
    state.counters["median_ms"] = Median(t) * 1e3;
    gMedian["xclip to xclip " + target.substr(6)] = Median(t);
}
void BM_XclipToXclipPng(benchmark::State& s) {
    XclipToXclip(s, true);
}
void BM_XclipToXclipBmp(benchmark::State& s) {
    XclipToXclip(s, false);
}
BENCHMARK(BM_XclipToXclipPng)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_XclipToXclipBmp)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (!vst::bench::OnBenchScreen(argc, argv, "clipboard x11 bench")) return 1;
    auto backend = vst::display::OpenX11Backend(nullptr);
    if (!backend || !vst::bench::StartProgram(std::move(backend), WorkDir(), "clipboard x11 bench"))
        return 1;
    gImage = CreateImageWindow(BigDib(), "Big");
    if (!gImage) return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    for (const auto& [what, secs] : gMedian) {
        std::string kind = what.find("png") != std::string::npos ? "png" : "bmp";
        double base = gMedian["xclip to xclip " + kind];
        std::printf("3840 x 2160 to xclip, %-20s %7.0f ms", what.c_str(), secs * 1e3);
        if (base > 0 && what.rfind("xclip", 0) != 0)
            std::printf(", ratio to xclip to xclip %.2f", secs / base);
        std::printf("\n");
    }
    std::string cleanup = "rm -rf " + WorkDir();
    (void)std::system(cleanup.c_str());
    return 0;
}
