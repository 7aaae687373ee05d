// The clipboard on the headless display (1920 x 1080 x 24), warm (the image
// window made once, each step repeated; medians of the repetitions):
//   - the cost of copy at copy time (the offer alone), against a whole marking
//     of the mouse (press, drag, release), which ends in that copy;
//   - rendering image/png and image/bmp of a 1920 x 1080 grab on request (the
//     area's bitmap, its packed DIB, the file), against ImageMagick's `convert`
//     writing the same PNG from a bitmap file and Pillow writing it at zlib
//     level 1 from the decoded picture (ratios printed: ours over theirs, below
//     1 is faster), for a screen-like grab and for a real photograph.
// Ours and ImageMagick may use several threads; Pillow uses one.
// Figures only: nothing here fails on a timing.
#include "bitmap/dib.h"
#include "bitmap/dibfile.h"
#include "shell/filedlg.h"
#include "bench_program.h"
#include "clipboard/clipboard.h"
#include "display/headless/headless_backend.h"
#include "display/x11/clipimage.h"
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

// The pictures the render rows use: the screen-like grab, and a real
// photograph from a Debian package (scripts/bench installs it), whose PNG is
// far costlier to compress. Each has its image window and a BMP file of it
// for the peers.
struct Picture {
    std::string name;
    HWND hwnd = 0;
    int cx = 0, cy = 0;
    std::string bmp;
};
std::vector<Picture> gPictures;

constexpr const char* kRealPhoto = "/usr/share/backgrounds/mate/nature/LadyBird.jpg";

void WriteBmpOf(HGLOBAL hDib, const std::string& path) {
    auto* p = static_cast<const char*>(GlobalLock(hDib));
    std::vector<uint8_t> dib(p, p + GlobalSize(hDib));
    GlobalUnlock(hDib);
    std::vector<uint8_t> file = vst::display::x11::DibToBmpFile(dib);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), long(file.size()));
}

void MakePictures() {
    Picture grab{"grab", 0, kW, kH, WorkDir() + "/grab.bmp"};
    HGLOBAL hDib = ScreenDib();
    WriteBmpOf(hDib, grab.bmp);
    grab.hwnd = CreateImageWindow(hDib, "ScrnGrab");
    gImage = grab.hwnd;
    gPictures.push_back(grab);
    Picture photo{"photo", 0, 0, 0, WorkDir() + "/photo.bmp"};
    struct stat st {};
    if (stat(kRealPhoto, &st) != 0 || std::system(("/usr/bin/convert " + std::string(kRealPhoto) +
                                                   " -type TrueColor BMP3:" + photo.bmp)
                                                      .c_str()) != 0) {
        std::printf("clipboard bench: %s missing, the photo rows are left out\n", kRealPhoto);
        return;
    }
    lstrcpyn(szFileName, photo.bmp.c_str(), sizeof(szFileName));
    if (HGLOBAL h = LoadDibFile()) {
        auto* bi = static_cast<BITMAPINFOHEADER*>(GlobalLock(h));
        photo.cx = int(bi->biWidth);
        photo.cy = int(bi->biHeight);
        GlobalUnlock(h);
        photo.hwnd = CreateImageWindow(h, "photo.bmp");
        if (photo.hwnd) gPictures.push_back(photo);
    }
}

// What another program's request for the whole image costs: the area's
// bitmap and DIB (WM_RENDERFORMAT), then the file.
void RenderBench(benchmark::State& state, bool png) {
    const Picture& pic = gPictures[size_t(state.range(0))];
    SendMessage(hwndMDIClient, WM_MDIACTIVATE, WPARAM(pic.hwnd), 0);
    SetRect(&rcClip, 0, 0, pic.cx, pic.cy);
    std::vector<double> t;
    size_t bytes = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        HGLOBAL hDib = (HGLOBAL)RenderClipFormat(pic.hwnd, CF_DIB, pic.cx, pic.cy);
        auto* p = static_cast<const uint8_t*>(GlobalLock(hDib));
        std::vector<uint8_t> dib(p, p + GlobalSize(hDib));
        GlobalUnlock(hDib);
        GlobalFree(hDib);
        std::vector<uint8_t> file =
            png ? vst::display::x11::DibToPng(dib) : vst::display::x11::DibToBmpFile(dib);
        bytes = file.size();
        t.push_back(Seconds(t0));
    }
    state.SetLabel(pic.name);
    state.counters["median_ms"] = Median(t) * 1e3;
    state.counters["file_MB"] = double(bytes) / 1e6;
    gOurs[pic.name + (png ? " image/png" : " image/bmp")] = Median(t);
}
void BM_RenderPng(benchmark::State& state) {
    RenderBench(state, true);
}
void BM_RenderBmp(benchmark::State& state) {
    RenderBench(state, false);
}

// ImageMagick writing the PNG of the same picture from a bitmap file (zlib
// level 1, adaptive filters: -quality 15), its start-up included.
void BM_MagickPng(benchmark::State& state) {
    const Picture& pic = gPictures[size_t(state.range(0))];
    std::vector<double> t;
    for (auto _ : state) {
        auto t0 = Clock::now();
        std::string cmd =
            "/usr/bin/convert " + pic.bmp + " -quality 15 PNG24:" + WorkDir() + "/im.png";
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("convert failed");
        t.push_back(Seconds(t0));
    }
    state.SetLabel(pic.name);
    state.counters["median_ms"] = Median(t) * 1e3;
    gTheirs[pic.name + " image/png ImageMagick"] = Median(t);
}

// Pillow writing the same PNG at zlib level 1 from the decoded picture, timed
// inside its own process (its start-up and read left out, one thread): the
// strongest peer of the PNG row.
void BM_PillowPng(benchmark::State& state) {
    const Picture& pic = gPictures[size_t(state.range(0))];
    std::string py = WorkDir() + "/pillow-png.py";
    std::ofstream(py) << "import sys, time\nfrom PIL import Image\n"
                         "im = Image.open(sys.argv[1]); im.load()\nts = []\n"
                         "for i in range(int(sys.argv[3])):\n"
                         "    t = time.perf_counter()\n"
                         "    im.save(sys.argv[2], 'PNG', compress_level=1)\n"
                         "    ts.append(time.perf_counter() - t)\n"
                         "ts.sort()\nprint(ts[len(ts) // 2])\n";
    double secs = -1;
    for (auto _ : state) {
        std::string cmd = "/usr/bin/python3 " + py + " " + pic.bmp + " " + WorkDir() + "/pil.png " +
                          std::to_string(7);
        if (FILE* f = popen(cmd.c_str(), "r")) {
            if (std::fscanf(f, "%lf", &secs) != 1) secs = -1;
            pclose(f);
        }
        if (secs <= 0) state.SkipWithError("Pillow failed");
    }
    state.SetLabel(pic.name);
    state.counters["median_ms"] = secs * 1e3;
    if (secs > 0) gTheirs[pic.name + " image/png Pillow"] = secs;
}

void RegisterRenderBenchmarks() {
    for (size_t i = 0; i < gPictures.size(); ++i) {
        const char* n = gPictures[i].name.c_str();
        benchmark::RegisterBenchmark((std::string("BM_RenderPng/") + n).c_str(), BM_RenderPng)
            ->Arg(long(i))
            ->Unit(benchmark::kMillisecond)
            ->Iterations(7)
            ->UseRealTime();
        benchmark::RegisterBenchmark((std::string("BM_RenderBmp/") + n).c_str(), BM_RenderBmp)
            ->Arg(long(i))
            ->Unit(benchmark::kMillisecond)
            ->Iterations(7)
            ->UseRealTime();
        benchmark::RegisterBenchmark((std::string("BM_MagickPng/") + n).c_str(), BM_MagickPng)
            ->Arg(long(i))
            ->Unit(benchmark::kMillisecond)
            ->Iterations(7)
            ->UseRealTime();
        benchmark::RegisterBenchmark((std::string("BM_PillowPng/") + n).c_str(), BM_PillowPng)
            ->Arg(long(i))
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->UseRealTime();
    }
}

} // namespace

int main(int argc, char** argv) {
    vst::display::HeadlessConfig cfg;
    cfg.width = 2400;
    cfg.height = 1500;
    cfg.bpp = 24;
    if (!vst::bench::StartProgram(std::make_unique<vst::display::HeadlessBackend>(cfg), WorkDir(),
                                  "clipboard bench"))
        return 1;
    MakePictures();
    if (!gImage) return 1;
    SendMessage(hwndMDIClient, WM_MDIACTIVATE, WPARAM(gImage), 0);
    RegisterRenderBenchmarks();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    for (const auto& [what, ours] : gOurs) {
        for (const char* peer : {" ImageMagick", " Pillow"}) {
            auto it = gTheirs.find(what + peer);
            if (it == gTheirs.end() || it->second <= 0) continue;
            std::printf("%s on request: vistrel %.0f ms, %s %.0f ms, ratio %.2f\n", what.c_str(),
                        ours * 1e3, peer + 1, it->second * 1e3, ours / it->second);
        }
    }
    std::string cleanup = "rm -rf " + WorkDir();
    (void)std::system(cleanup.c_str());
    return 0;
}
