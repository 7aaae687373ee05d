// A full-screen grab on a 1920 x 1080 x 24 X screen: the program's
// GrabScreenRect (screen to bitmap, system palette, packed DIB) through the X11
// backend, against ImageMagick's `import -window root` writing a BMP, and
// against a bare XShmGetImage of the root window, the limit of what the server
// gives. Prints the three and the ratios. It needs that screen; without one it
// starts a private Xvfb of that size itself.
//
// Ours: one XShmGetImage into the backend's kept shared image (lent to the
// bitmap, no copy), then one pass packing it into the DIB's block on up to four
// threads (VST_THREADS; the count is printed, and the warm figure again with
// one thread, in a child process). Warm means kept buffers on both sides: the
// bare client's segment, our shared image, and the DIB block's pages, which
// KERNEL keeps from the last freed block of that size (up to 8 MB) and zeroes
// on a helper thread while the program goes on; each warm round frees the DIB
// before the next grab, so the next one takes those pages. Cold is a fresh
// process on each side. The bare client never touches the pixels it read;
// beside it the same bare read followed by one pass reading every pixel, what
// any consumer of the pixels pays at least: on a machine whose cores do not all
// share a cache with the server's, reading the segment (and the server writing
// it again after that) costs far more than the read alone.
#include <benchmark/benchmark.h> // before Xlib, whose macros clash with C++ names
#include "bitmap/dib.h"
#include "capture/capture.h"
#include "core/parallel.h"
#include "hostmain/runtime.h"
#include "display/x11/x11_backend.h"
#include "bench_xvfb.h" // Xlib after the platform headers
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWidth = vst::bench::kXvfbWidth, kHeight = vst::bench::kXvfbHeight;
constexpr double kScreenBytes = double(kWidth) * kHeight * 3;

std::map<std::string, double> gSeconds; // per grab, by contender

void Record(benchmark::State& state, const char* name, double total) {
    double per = total / double(state.iterations());
    gSeconds[name] = per;
    state.counters["MB/s"] = kScreenBytes / 1e6 / per;
}

void BM_GrabScreenRect(benchmark::State& state) {
    RECT rc;
    SetRect(&rc, 0, 0, kWidth, kHeight);
    double total = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        HGLOBAL hDib = GrabScreenRect(&rc);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (!hDib) {
            state.SkipWithError("the grab failed");
            return;
        }
        GlobalFree(hDib);
    }
    Record(state, "GrabScreenRect", total);
}
BENCHMARK(BM_GrabScreenRect)->Unit(benchmark::kMillisecond)->UseRealTime();

// Its two halves: the screen copied into a bitmap, and that bitmap made a DIB.
void BM_CopyScreenToBitmap(benchmark::State& state) {
    RECT rc;
    SetRect(&rc, 0, 0, kWidth, kHeight);
    for (auto _ : state) {
        HBITMAP hBitmap = CopyScreenToBitmap(&rc);
        benchmark::DoNotOptimize(hBitmap);
        DeleteObject(hBitmap);
    }
}
BENCHMARK(BM_CopyScreenToBitmap)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BitmapToDib(benchmark::State& state) {
    RECT rc;
    SetRect(&rc, 0, 0, kWidth, kHeight);
    HBITMAP hBitmap = CopyScreenToBitmap(&rc);
    for (auto _ : state) {
        HGLOBAL hDib = BitmapToDib(hBitmap, 0);
        benchmark::DoNotOptimize(hDib);
        GlobalFree(hDib);
    }
    DeleteObject(hBitmap);
}
BENCHMARK(BM_BitmapToDib)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImportRootBmp(benchmark::State& state) {
    std::string out = "/tmp/vst-grab-bench-" + std::to_string(getpid()) + ".bmp";
    std::string cmd = "import -window root BMP3:" + out;
    double total = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        if (std::system(cmd.c_str()) != 0) {
            state.SkipWithError("import failed");
            return;
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    std::remove(out.c_str());
    Record(state, "import", total);
}
BENCHMARK(BM_ImportRootBmp)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareXShmGetImage(benchmark::State& state) {
    vst::bench::BareShmImage image;
    double total = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        image.grab();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(image.data());
    }
    Record(state, "XShmGetImage", total);
}
BENCHMARK(BM_BareXShmGetImage)->Unit(benchmark::kMillisecond)->UseRealTime();

// The bare read followed by one pass reading every pixel it got.
void BM_BareXShmGetImageAndRead(benchmark::State& state) {
    vst::bench::BareShmImage image;
    double total = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        image.grab();
        const uint32_t* p = reinterpret_cast<const uint32_t*>(image.data());
        uint32_t sum = 0;
        for (size_t i = 0; i < size_t(kWidth) * kHeight; ++i)
            sum += p[i];
        benchmark::DoNotOptimize(sum);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    Record(state, "XShmGetImage+read", total);
}
BENCHMARK(BM_BareXShmGetImageAndRead)->Unit(benchmark::kMillisecond)->UseRealTime();

// Something other than black on the root window: a pattern of many colours.
void PaintRoot() {
    Display* d = XOpenDisplay(nullptr);
    int scr = DefaultScreen(d);
    Window root = RootWindow(d, scr);
    Pixmap pm = XCreatePixmap(d, root, kWidth, kHeight, unsigned(DefaultDepth(d, scr)));
    XImage* img = XGetImage(d, pm, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            XPutPixel(img, x, y, (unsigned long)(x * 131 + y * 977) & 0xffffff);
    GC gc = XCreateGC(d, pm, 0, nullptr);
    XPutImage(d, pm, gc, img, 0, 0, 0, 0, kWidth, kHeight);
    XFreeGC(d, gc);
    XDestroyImage(img);
    XSetWindowBackgroundPixmap(d, root, pm);
    XClearWindow(d, root);
    XFreePixmap(d, pm);
    XCloseDisplay(d);
}

double Ms(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// One cold grab of each kind in this fresh process: ours (the first
// GrabScreenRect after start-up, its shared image and buffers not yet made)
// and the bare one (segment made, attached, the image read once). Printed as
// "cold <ours ms> <bare ms>".
int ColdOnce() {
    RECT rc;
    SetRect(&rc, 0, 0, kWidth, kHeight);
    auto t0 = std::chrono::steady_clock::now();
    HGLOBAL hDib = GrabScreenRect(&rc);
    double ours = Ms(t0);
    if (!hDib) return 1;
    GlobalFree(hDib);
    t0 = std::chrono::steady_clock::now();
    {
        vst::bench::BareShmImage image;
        image.grab();
        benchmark::DoNotOptimize(image.data());
    }
    double bare = Ms(t0);
    std::printf("cold %.3f %.3f\n", ours, bare);
    return 0;
}

// Warm grabs in this process (its thread count as VST_THREADS says), ours and
// then the bare ones: printed as "warm <ours ms> <bare ms>", medians.
int WarmOnce() {
    RECT rc;
    SetRect(&rc, 0, 0, kWidth, kHeight);
    vst::bench::BareShmImage image;
    std::vector<double> ours, bare;
    for (int i = 0; i < 200; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        HGLOBAL hDib = GrabScreenRect(&rc);
        ours.push_back(Ms(t0));
        if (!hDib) return 1;
        GlobalFree(hDib);
    }
    for (int i = 0; i < 200; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        image.grab();
        bare.push_back(Ms(t0));
    }
    std::sort(ours.begin(), ours.end());
    std::sort(bare.begin(), bare.end());
    std::printf("warm %.3f %.3f\n", ours[ours.size() / 2], bare[bare.size() / 2]);
    return 0;
}

// A grab right after one of our windows was hidden (as Grab Desktop hides the
// frame): the read waits until the uncovered screen has repainted.
double GrabAfterHideMs() {
    HWND hwnd = CreateWindow("STATIC", "cover", WS_POPUP | WS_VISIBLE, 100, 100, 800, 600, 0, 0, 0,
                             nullptr);
    UpdateWindow(hwnd);
    RECT rc;
    SetRect(&rc, 0, 0, kWidth, kHeight);
    HGLOBAL warm = GrabScreenRect(&rc); // buffers made, the window shown and settled
    GlobalFree(warm);
    ShowWindow(hwnd, SW_HIDE);
    auto t0 = std::chrono::steady_clock::now();
    HGLOBAL hDib = GrabScreenRect(&rc);
    double ms = Ms(t0);
    GlobalFree(hDib);
    DestroyWindow(hwnd);
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    if (!vst::bench::OnBenchScreen(argc, argv, "grab bench")) return 1;
    bool cold = argc > 1 && std::string(argv[1]) == "--cold-once";
    bool warmChild = argc > 1 && std::string(argv[1]) == "--warm-once";
    if (!cold && !warmChild) PaintRoot();
    auto backend = vst::display::OpenX11Backend(nullptr);
    if (!backend) return 1;
    vst::PlatformStart(std::move(backend));
    if (cold) return ColdOnce();
    if (warmChild) return WarmOnce();

    // Cold figures: a fresh process each, five of them, medians.
    std::vector<double> coldOurs, coldBare;
    for (int i = 0; i < 5; ++i) {
        std::string cmd = std::string("'") + argv[0] + "' --cold-once";
        if (FILE* f = popen(cmd.c_str(), "r")) {
            double a = 0, b = 0;
            if (std::fscanf(f, "cold %lf %lf", &a, &b) == 2) {
                coldOurs.push_back(a);
                coldBare.push_back(b);
            }
            pclose(f);
        }
    }
    // The warm figure with one thread, in a child (the count is fixed at start).
    double oneOurs = 0, oneBare = 0;
    {
        std::string cmd = std::string("VST_THREADS=1 '") + argv[0] + "' --warm-once";
        if (FILE* f = popen(cmd.c_str(), "r")) {
            if (std::fscanf(f, "warm %lf %lf", &oneOurs, &oneBare) != 2) oneOurs = oneBare = 0;
            pclose(f);
        }
    }
    std::vector<double> afterHide;
    for (int i = 0; i < 5; ++i)
        afterHide.push_back(GrabAfterHideMs());

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    double ours = gSeconds["GrabScreenRect"], import = gSeconds["import"],
           bare = gSeconds["XShmGetImage"], bareRead = gSeconds["XShmGetImage+read"];
    std::printf("threads: ours %u for the packing (VST_THREADS, at most 4) and one helper "
                "zeroing the freed DIB block's pages; the bare client 1\n",
                vst::PixelThreads());
    if (ours > 0 && import > 0 && bare > 0)
        std::printf("full-screen grab 1920x1080x24: GrabScreenRect %.1f ms, import -window root "
                    "(BMP) %.1f ms, bare XShmGetImage %.1f ms; ratio to import %.2f, to "
                    "XShmGetImage %.2f\n",
                    ours * 1e3, import * 1e3, bare * 1e3, ours / import, ours / bare);
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    if (!coldOurs.empty())
        std::printf("TARGET | %-58s | %-44s | %7.2f | %s\n",
                    "full-screen grab in process vs a bare XShmGetImage, cold",
                    (std::to_string(median(coldOurs)).substr(0, 5) + " ms vs " +
                     std::to_string(median(coldBare)).substr(0, 5) + " ms (fresh processes)")
                        .c_str(),
                    median(coldOurs) / median(coldBare), "<= 2");
    if (ours > 0 && bare > 0)
        std::printf("TARGET | %-58s | %-44s | %7.2f | %s\n",
                    "  the same, warm (buffers kept, medians of the runs above)",
                    (std::to_string(ours * 1e3).substr(0, 5) + " ms vs " +
                     std::to_string(bare * 1e3).substr(0, 5) + " ms")
                        .c_str(),
                    ours / bare, "");
    if (oneOurs > 0 && oneBare > 0)
        std::printf("TARGET | %-58s | %-44s | %7.2f | %s\n",
                    "  the same, warm, one thread (VST_THREADS=1, medians)",
                    (std::to_string(oneOurs).substr(0, 5) + " ms vs " +
                     std::to_string(oneBare).substr(0, 5) + " ms")
                        .c_str(),
                    oneOurs / oneBare, "");
    if (ours > 0 && bareRead > 0)
        std::printf("TARGET | %-58s | %-44s | %7.2f | %s\n",
                    "  the same, warm, vs a bare read that reads its pixels once",
                    (std::to_string(ours * 1e3).substr(0, 5) + " ms vs " +
                     std::to_string(bareRead * 1e3).substr(0, 5) + " ms")
                        .c_str(),
                    ours / bareRead, "");
    std::printf("TARGET | %-58s | %-44s | %7.2f | %s\n",
                "grab right after hiding one of our windows (ms / 200)",
                (std::to_string(median(afterHide)).substr(0, 5) + " ms, the wait included").c_str(),
                median(afterHide) / 200, "< 1, wait ends on repaint");
    return 0;
}
