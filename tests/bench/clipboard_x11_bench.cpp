// A 3840 x 2160 image from the program to xclip on a private Xvfb, end to end:
// the program (its frame and an image window, in this process on the X11
// backend) offers the whole image with CopyToClipboard, and `xclip -o` reads
// image/png and image/bmp while the program runs its message loop. Cold is the
// first request (the DIB and the file are made then), warm a later one; the
// baseline is xclip reading the same PNG from another xclip. Medians of
// several runs. Before those, the memory this process takes: ten rounds of a
// fresh offer read back as image/png and as image/bmp, and pastes of the same
// picture offered by xclip as PNG and as BMP, each round's peak (the kernel's
// high-water mark of the resident set, reset before the round) over the
// resident set before it, in units of the DIB's size (the pastes first, while
// the heap holds nothing of the serving rounds). Figures only: nothing
// here fails on a timing or a size.
#include "bitmap/dib.h"
#include "bench_program.h"
#include "clipboard/clipboard.h"
#include "display/x11/clipimage.h"
#include "display/x11/x11_backend.h"
#include "hostmain/runtime.h"
#include "imagewin/imagewin.h"
#include "gdi/gdi_internal.h"
#include "kernel/kernel_internal.h"
#include "base/globals.h"
#include "shell/shell.h"
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <malloc.h>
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

// The resident set and its high-water mark in bytes (/proc/self/status).
size_t StatusBytes(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0) return size_t(std::atoll(line.c_str() + n + 1)) * 1024;
    return 0;
}
size_t Resident() {
    return StatusBytes("VmRSS");
}
size_t Peak() {
    return StatusBytes("VmHWM");
}
// Starts a new high-water mark at the present resident set; false where the
// kernel cannot (the peaks are then the process's since it started).
bool ResetPeak() {
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    out.flush();
    return bool(out);
}

constexpr double kMB = 1e6;

// Ten rounds of a fresh offer of the whole image read back as PNG and as BMP.
void ServingRounds(double dibBytes, size_t openRss) {
    std::string out = WorkDir() + "/mem-out";
    std::printf("memory: the DIB is %.1f MB; %.1f MB resident with the image open\n",
                dibBytes / kMB, double(openRss) / kMB);
    std::vector<double> over;
    size_t top = 0;
    for (int round = 1; round <= 10; ++round) {
        size_t before = Resident();
        bool reset = ResetPeak();
        CopyToClipboard();
        WhilePumping("xclip -selection clipboard -t image/png -o > " + out);
        WhilePumping("xclip -selection clipboard -t image/bmp -o > " + out);
        size_t peak = Peak();
        top = std::max(top, peak);
        over.push_back(double(peak - std::min(peak, openRss)) / dibBytes);
        std::printf("memory: serving round %2d: peak %6.1f MB (%.2f x the DIB), %.2f x the DIB "
                    "over the open image, %.1f MB resident before%s\n",
                    round, double(peak) / kMB, double(peak) / dibBytes, over.back(),
                    double(before) / kMB, reset ? "" : " (peak not reset: since start)");
    }
    auto [lo, hi] = std::minmax_element(over.begin(), over.end());
    std::printf("memory: serving, ten rounds: peak over the open image %.2f to %.2f x the DIB, "
                "highest peak %.1f MB (%.2f x the DIB)\n",
                *lo, *hi, double(top) / kMB, double(top) / dibBytes);
    std::printf("TARGET | peak memory, 3840x2160 offered and read as PNG and BMP, 10 rounds | "
                "%.2f-%.2f x DIB over the open image (%.2f x whole) | <= 3x, flat\n",
                *lo, *hi, double(top) / dibBytes);
}

// Pastes of the picture offered by xclip as `target`: the peak over the
// resident set before each paste (the heap's free memory given back first),
// and what stays resident once the pasted window is made.
void PasteRounds(const char* target, const std::string& file, double dibBytes) {
    std::string offer = std::string("xclip -selection clipboard -t ") + target + " -i " + file +
                        " >/dev/null 2>&1 </dev/null";
    struct stat st {};
    stat(file.c_str(), &st);
    for (int round = 1; round <= 3; ++round) {
        WhilePumping(offer);
        WhilePumping("sleep 0.2");
        malloc_trim(0); // what the heap kept of the last round is not this one's
        size_t before = Resident();
        bool reset = ResetPeak();
        PasteFromClipboard();
        size_t peak = Peak();
        HWND hwnd = GetActiveImageWindow();
        size_t kept = Resident();
        // The new window's bitmap (made once the clipboard is closed) is part of
        // the figures: said apart, so that the paste's own share shows.
        double bitmap = 0;
        if (hwnd && hwnd != gImage) {
            HGLOBAL hData = (HGLOBAL)GetWindowWord(hwnd, 0);
            if (auto* lpData = hData ? (IMAGEDATA*)GlobalLock(hData) : nullptr) {
                if (const vst::Surface* surf = vst::gdi::BitmapSurface(lpData->hBitmap))
                    bitmap = double(surf->pixels.size() * sizeof(surf->pixels[0])) / dibBytes;
                GlobalUnlock(hData);
            }
        }
        std::printf("memory: paste of %s (%.1f MB offered) round %d: peak %.2f x the DIB over "
                    "the resident set before it (the window's bitmap %.2f of it), %.2f x kept "
                    "with the window%s%s\n",
                    target, double(st.st_size) / kMB, round,
                    double(peak - std::min(peak, before)) / dibBytes, bitmap,
                    (double(kept) - double(before)) / dibBytes,
                    hwnd != gImage ? "" : " (no window)", reset ? "" : " (peak not reset)");
        if (hwnd && hwnd != gImage) SendMessage(hwndMDIClient, WM_MDIDESTROY, (WPARAM)hwnd, 0);
    }
}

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
    HGLOBAL hBig = BigDib();
    double dibBytes = double(GlobalSize(hBig));
    gImage = CreateImageWindow(hBig, "Big");
    if (!gImage) return 1;
    WhilePumping("sleep 0.5");
    // The same picture as the files another program offers, made in a child so
    // that its blocks leave nothing behind in this process's heap.
    if (pid_t pid = fork(); pid == 0) {
        HGLOBAL h = BigDib();
        auto* p = static_cast<const uint8_t*>(GlobalLock(h));
        std::vector<uint8_t> dib(p, p + GlobalSize(h));
        for (bool png : {true, false}) {
            std::vector<uint8_t> bytes =
                png ? vst::display::x11::DibToPng(dib) : vst::display::x11::DibToBmpFile(dib);
            std::string file = WorkDir() + (png ? "/paste.png" : "/paste.bmp");
            std::ofstream(file, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
        }
        _exit(0);
    } else if (pid > 0) {
        waitpid(pid, nullptr, 0);
    }
    PasteRounds("image/png", WorkDir() + "/paste.png", dibBytes);
    PasteRounds("image/bmp", WorkDir() + "/paste.bmp", dibBytes);
    malloc_trim(0);
    ServingRounds(dibBytes, Resident());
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
