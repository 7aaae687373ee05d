// One scroll step of an image window against a full repaint of it on an X
// screen (1920 x 1080 x 24; without one it starts a private Xvfb of that size):
// the program's frame on the X11 backend, a 12-Mpx 24-bit image in a window as
// large as the frame holds, each step and each repaint timed until the server
// has drawn it, each beside a bare client doing the least the same work needs
// on a window of the same size (XCopyArea and XShmPutImage, synced). Medians
// of 7 paired rounds of 9 runs, warm; one thread on both sides (the program's
// copy of the picture into the window's shared-memory backing shows each band
// of rows as soon as it is copied, so the server puts one band while the next
// is copied: two processes at once, one thread of ours).
// A step on the program's side: the scroll bar redrawn and sent on without a
// wait, one XCopyArea on the server while the platform moves the moving three
// quarters of the client area within the backing (one thread: on this kind of
// machine one core already reaches the memory's copy rate; four threads made
// a slow step about a sixth shorter and a fast one over half longer), the
// strip painted and put band by band, and one wait for the server at the end.
// The bare client draws no strip (its image is made once), so the program's
// move and paint are what the ratio counts. Beside it a second bare client
// that draws what it shows: its pixels copied from a 32-bit picture of the
// same size as the program's bitmap (48 MB, so cold in the cache like it)
// into its image before each put, the strip only for a step: the work any
// client showing that picture must do, and what the platform adds to it. The move is the larger
// part, and from run to run the whole step takes either about 0.5 ms or about 1.4 ms (the move
// three times as long; which one did not follow from the CPUs the two processes were pinned to):
// compare runs of one kind.
#include <benchmark/benchmark.h> // before Xlib, whose macros clash with C++ names
#include "bench_program.h"
#include "display/x11/x11_backend.h"
#include "imagewin/imagewin.h"
#include "scroll_bench.h"
#include "bench_xvfb.h" // Xlib after the platform headers
#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kW = 4000, kH = 3000;

// A 24-bit packed DIB of a picture with detail everywhere.
HGLOBAL Picture() {
    DWORD row = DWORD((kW * 3 + 3) & ~3);
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, sizeof(BITMAPINFOHEADER) + row * kH);
    auto* p = static_cast<BYTE*>(GlobalLock(h));
    if (!p) return h;
    BITMAPINFOHEADER bi{};
    bi.biSize = sizeof bi;
    bi.biWidth = kW;
    bi.biHeight = kH;
    bi.biPlanes = 1;
    bi.biBitCount = 24;
    bi.biSizeImage = row * kH;
    std::memcpy(p, &bi, sizeof bi);
    for (int y = 0; y < kH; ++y) {
        BYTE* d = p + sizeof bi + size_t(y) * row;
        for (int x = 0; x < kW; ++x, d += 3) {
            d[0] = BYTE(x * 5 + y);
            d[1] = BYTE(y * 3 + (x >> 4));
            d[2] = BYTE((x ^ y) + (y >> 5) * 16);
        }
    }
    GlobalUnlock(h);
    return h;
}

} // namespace

int main(int argc, char** argv) {
    if (!vst::bench::OnBenchScreen(argc, argv, "scroll bench")) return 1;
    auto backend = vst::display::OpenX11Backend(nullptr);
    if (!backend) return 1;
    if (!vst::bench::StartProgram(std::move(backend), vst::bench::RunDir("vst-scroll"),
                                  "scroll bench"))
        return 1;
    HWND hwnd = CreateImageWindow(Picture(), "picture.bmp");
    if (!hwnd) {
        std::fprintf(stderr, "scroll bench: no image window\n");
        return 1;
    }
    // Paired rounds: the program's steps and repaints, then the bare client's on
    // a window of the same size, so a busy spell of the machine falls on both.
    std::vector<double> steps, fulls, bareSteps, bareFulls, rStep, rFull, rDrawnStep, rDrawnFull;
    std::vector<double> drawnSteps, drawnFulls;
    std::vector<uint32_t> pic(size_t(kW) * kH);
    for (size_t i = 0; i < pic.size(); ++i)
        pic[i] = uint32_t(i * 2654435761u) & 0xffffffu;
    vst::bench::ScrollFigures f;
    using Clock = std::chrono::steady_clock;
    auto seconds = [](Clock::time_point t0) {
        return std::chrono::duration<double>(Clock::now() - t0).count();
    };
    for (int round = 0; round < 7; ++round) {
        f = vst::bench::MeasureScroll(hwnd, 9);
        vst::bench::BareWindow bare(f.cx, f.cy);
        bare.show();
        std::vector<double> s, r;
        for (int i = 0; i < 9; ++i) {
            auto t0 = Clock::now();
            bare.scroll();
            s.push_back(seconds(t0));
            t0 = Clock::now();
            bare.repaint();
            r.push_back(seconds(t0));
        }
        std::vector<double> ds, dr;
        int strip = f.cy / 4;
        for (int i = 0; i < 9; ++i) {
            int y = (i % 2) * strip; // the view a quarter down, then back, as the program's
            auto t0 = Clock::now();
            bare.scrollFrom(pic.data(), kW, 0, y);
            ds.push_back(seconds(t0));
            t0 = Clock::now();
            bare.repaintFrom(pic.data(), kW, 0, y);
            dr.push_back(seconds(t0));
        }
        bare.hide();
        drawnSteps.push_back(vst::bench::Median(ds));
        drawnFulls.push_back(vst::bench::Median(dr));
        rDrawnStep.push_back(f.step / drawnSteps.back());
        rDrawnFull.push_back(f.full / drawnFulls.back());
        double bs = vst::bench::Median(s), br = vst::bench::Median(r);
        steps.push_back(f.step);
        fulls.push_back(f.full);
        bareSteps.push_back(bs);
        bareFulls.push_back(br);
        rStep.push_back(f.step / bs);
        rFull.push_back(f.full / br);
    }
    using vst::bench::Median;
    char measured[96];
    std::snprintf(measured, sizeof measured, "%.2f ms vs %.2f ms (client %d x %d, paired)",
                  Median(steps) * 1e3, Median(fulls) * 1e3, f.cx, f.cy);
    std::printf("TARGET | %-58s | %-44s | %7.2f | %s\n",
                "one scroll step vs a full repaint, X11 (server included)", measured,
                Median(steps) / Median(fulls), "(how much a scroll saves)");
    std::snprintf(measured, sizeof measured, "%.2f ms vs %.2f ms", Median(steps) * 1e3,
                  Median(bareSteps) * 1e3);
    std::printf("TARGET | %-58s | %-44s | %7.2f | %s\n",
                "  the step vs a bare XCopyArea + XShmPutImage of the strip", measured,
                Median(rStep), "<= 1.5");
    std::snprintf(measured, sizeof measured, "%.2f ms vs %.2f ms, 1 thread each",
                  Median(fulls) * 1e3, Median(bareFulls) * 1e3);
    std::printf("TARGET | %-58s | %-44s | %7.2f | %s\n",
                "  the full repaint vs a bare XShmPutImage of the window", measured, Median(rFull),
                "<= 1.5");
    std::snprintf(measured, sizeof measured, "%.2f ms vs %.2f ms, 1 thread each",
                  Median(steps) * 1e3, Median(drawnSteps) * 1e3);
    std::printf("TARGET | %-58s | %-44s | %7.2f | %s\n",
                "  the step vs a bare client that also draws its strip", measured,
                Median(rDrawnStep), "(beside)");
    std::snprintf(measured, sizeof measured, "%.2f ms vs %.2f ms, 1 thread each",
                  Median(fulls) * 1e3, Median(drawnFulls) * 1e3);
    std::printf("TARGET | %-58s | %-44s | %7.2f | %s\n",
                "  the full repaint vs a bare client that also draws it", measured,
                Median(rDrawnFull), "(beside)");
    std::string cleanup = "rm -rf " + vst::bench::RunDir("vst-scroll");
    (void)std::system(cleanup.c_str());
    return 0;
}
