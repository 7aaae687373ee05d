// The clipboard on the headless display (1920 x 1080 x 24), warm (the image
// window made once, each step repeated; medians of the repetitions):
//   - the cost of copy at copy time (the offer alone), against a whole marking
//     of the mouse (press, drag, release), which ends in that copy;
//   - rendering image/png and image/bmp of a 1920 x 1080 grab on request (the
//     area's bitmap, its packed DIB, the file), against ImageMagick's `convert`
//     writing the same PNG from a bitmap file (zlib level 1 both; ratio printed:
//     ours over convert's, below 1 is faster).
// Figures only: nothing here fails on a timing.
#include "bitmap/dib.h"
#include "bench_program.h"
#include "clipboard/clipboard.h"
#include "display/headless/headless_backend.h"
#include "display/x11/clipimage.h"
#include "hostmain/runtime.h"
#include "imagewin/imagewin.h"
#include "kernel/kernel_internal.h"
#include "shell/globals.h"
#include "shell/shell.h"
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kW = 1920, kH = 1080;

double Seconds(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

std::string WorkDir() {
    return vst::bench::RunDir("vst-clipbench");
}

// A screen-like 24-bit picture: panels, gradients and a little text-like noise.
HGLOBAL ScreenDib() {
    size_t row = size_t((kW * 3 + 3) & ~3);
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, DWORD(40 + row * kH));
    auto* p = static_cast<BYTE*>(GlobalLock(h));
    DibInitInfoHeader(p, kW, kH, 24);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            BYTE* q = p + 40 + size_t(y) * row + size_t(x) * 3;
            int panel = (x / 320 + y / 270) % 3;
            q[0] = BYTE(panel == 0   ? 0xC0
                        : panel == 1 ? x * 255 / kW
                                     : ((x * 7) ^ (y * 13)) & 0xFF);
            q[1] = BYTE(panel == 0 ? 0xC0 : y * 255 / kH);
            q[2] = BYTE(panel == 2 && (y % 14) < 10 ? 0 : 0xC0);
        }
    GlobalUnlock(h);
    return h;
}

HWND gImage = 0;
std::map<std::string, double> gOurs, gTheirs;

using vst::bench::Median;

void BM_CopyOffer(benchmark::State& state) {
    std::vector<double> t;
    for (auto _ : state) {
        auto t0 = Clock::now();
        CopyToClipboard();
        t.push_back(Seconds(t0));
    }
    state.counters["median_us"] = Median(t) * 1e6;
}
BENCHMARK(BM_CopyOffer)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A press, four moves and a release queued on the headless display, handled by
// the image window's marking loop (which ends in CopyToClipboard).
void BM_MarkingWithItsCopy(benchmark::State& state) {
    auto& backend = dynamic_cast<vst::display::HeadlessBackend&>(vst::display::CurrentBackend());
    POINT p0{20, 20};
    ClientToScreen(gImage, &p0);
    std::vector<double> t;
    for (auto _ : state) {
        auto t0 = Clock::now();
        vst::display::Event ev;
        for (int i = 1; i <= 4; ++i) {
            ev.type = vst::display::EventType::MouseMove;
            ev.pos = {p0.x + 50 * i, p0.y + 40 * i};
            backend.queueEvent(ev);
        }
        ev.type = vst::display::EventType::ButtonUp;
        ev.button = 1;
        backend.queueEvent(ev);
        ImageMarkArea(gImage, 20, 20);
        t.push_back(Seconds(t0));
    }
    state.counters["median_us"] = Median(t) * 1e6;
}
BENCHMARK(BM_MarkingWithItsCopy)->Unit(benchmark::kMicrosecond)->UseRealTime();

// What another program's request for the whole image costs: the area's
// bitmap and DIB (WM_RENDERFORMAT), then the file.
void RenderBench(benchmark::State& state, bool png) {
    SetRect(&rcClip, 0, 0, kW, kH);
    std::vector<double> t;
    size_t bytes = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        HGLOBAL hDib = (HGLOBAL)RenderClipFormat(gImage, CF_DIB, kW, kH);
        auto* p = static_cast<const uint8_t*>(GlobalLock(hDib));
        std::vector<uint8_t> dib(p, p + GlobalSize(hDib));
        GlobalUnlock(hDib);
        GlobalFree(hDib);
        std::vector<uint8_t> file =
            png ? vst::display::x11::DibToPng(dib) : vst::display::x11::DibToBmpFile(dib);
        bytes = file.size();
        t.push_back(Seconds(t0));
        if (png && bytes)
            std::ofstream(WorkDir() + "/ours.png", std::ios::binary)
                .write(reinterpret_cast<const char*>(file.data()), long(bytes));
    }
    state.counters["median_ms"] = Median(t) * 1e3;
    state.counters["file_MB"] = double(bytes) / 1e6;
    gOurs[png ? "image/png" : "image/bmp"] = Median(t);
}
void BM_RenderPng(benchmark::State& state) {
    RenderBench(state, true);
}
void BM_RenderBmp(benchmark::State& state) {
    RenderBench(state, false);
}
BENCHMARK(BM_RenderPng)->Unit(benchmark::kMillisecond)->Iterations(7)->UseRealTime();
BENCHMARK(BM_RenderBmp)->Unit(benchmark::kMillisecond)->Iterations(7)->UseRealTime();

// ImageMagick writing the PNG of the same picture from a bitmap file (zlib
// level 1, adaptive filters: -quality 15).
void BM_MagickPng(benchmark::State& state) {
    std::string bmp = WorkDir() + "/grab.bmp";
    {
        HGLOBAL hDib = ScreenDib();
        auto* p = static_cast<const char*>(GlobalLock(hDib));
        std::vector<uint8_t> dib(p, p + GlobalSize(hDib));
        GlobalUnlock(hDib);
        GlobalFree(hDib);
        std::vector<uint8_t> file = vst::display::x11::DibToBmpFile(dib);
        std::ofstream(bmp, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), long(file.size()));
    }
    std::vector<double> t;
    for (auto _ : state) {
        auto t0 = Clock::now();
        std::string cmd = "/usr/bin/convert " + bmp + " -quality 15 PNG24:" + WorkDir() + "/im.png";
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("convert failed");
        t.push_back(Seconds(t0));
    }
    state.counters["median_ms"] = Median(t) * 1e3;
    gTheirs["image/png"] = Median(t);
}
BENCHMARK(BM_MagickPng)->Unit(benchmark::kMillisecond)->Iterations(7)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    vst::display::HeadlessConfig cfg;
    cfg.width = 2400;
    cfg.height = 1500;
    cfg.bpp = 24;
    if (!vst::bench::StartProgram(std::make_unique<vst::display::HeadlessBackend>(cfg), WorkDir(),
                                  "clipboard bench"))
        return 1;
    gImage = CreateImageWindow(ScreenDib(), "ScrnGrab");
    if (!gImage) return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    for (const auto& [what, ours] : gOurs) {
        auto it = gTheirs.find(what);
        if (it == gTheirs.end() || it->second <= 0) continue;
        std::printf(
            "%s of 1920 x 1080 on request: vistrel %.0f ms, ImageMagick %.0f ms, ratio %.2f\n",
            what.c_str(), ours * 1e3, it->second * 1e3, ours / it->second);
    }
    std::string cleanup = "rm -rf " + WorkDir();
    (void)std::system(cleanup.c_str());
    return 0;
}
