// The program's own routines on the headless display (2400 x 1500 x 24):
//   - DibToBitmap of an 8000 x 6000 24-bit DIB and of a 4000 x 4000 RLE8 DIB, in
//     MB/s of the bitmap made, against a memcpy of that size;
//   - painting a scrolled 1920 x 1080 client area of an image window;
//   - a 50 MB 24-bit file: LoadDibFile, the conversion to the window's bitmap
//     (CreateImageWindow) and its first paint (against ImageMagick's whole
//     process reading it to raw pixels), then a save in each format and depth.
//     The saves against ImageMagick doing the same work (same palette, decoded
//     input) are bench_targets' rows.
// Figures only: nothing here fails on a timing.
#include "bitmap/dib.h"
#include "bitmap/dibfile.h"
#include "shell/filedlg.h"
#include "bench_program.h"
#include "hostmain/runtime.h"
#include "display/headless/headless_backend.h"
#include "dibcodec/dibcodec.h"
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
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Seconds per memcpy of `bytes` into a fresh buffer (as a conversion makes one).
double MemcpySeconds(size_t bytes) {
    // Each size is measured once and then served from this map, so benchmarks that ask for the
    // same byte count share one figure and don't repeat the half second of copying.
    static std::map<size_t, double> known;
    if (auto it = known.find(bytes); it != known.end()) return it->second;
    std::vector<uint8_t> src(bytes, 1);
    auto t0 = Clock::now();
    int n = 0;
    // Runs until both conditions are met: a copy of 0.3 s is made three times, one of 10 ms about
    // fifty times.
    while (Seconds(t0) < 0.5 || n < 3) {
        // A new vector each round, so its allocation, zero fill and release are in the measured
        // time along with the copy.
        std::vector<uint8_t> dst(bytes);
        std::memcpy(dst.data(), src.data(), bytes);
        benchmark::DoNotOptimize(dst.data());
        ++n;
    }
    return known[bytes] = Seconds(t0) / n;
}

std::string WorkDir() {
    return vst::bench::RunDir("vst-bench");
}

// A packed DIB in a movable block: info header, `colors` table entries, bits.
HGLOBAL MakeDib(int w, int h, int bits, DWORD compression, const std::vector<uint8_t>& data,
                int colors) {
    // The bits start right after the table: at byte 40 without colours, at 40 + 256 * 4 = 1064
    // with 256. The caller owns the returned block.
    DWORD header = sizeof(BITMAPINFOHEADER) + DWORD(colors) * sizeof(RGBQUAD);
    // The zero fill matters for the header fields that are not set below, such as the resolution
    // and the count of important colours.
    HGLOBAL hDib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, header + DWORD(data.size()));
    auto* lpbi = static_cast<BYTE*>(GlobalLock(hDib));
    auto* bi = reinterpret_cast<BITMAPINFOHEADER*>(lpbi);
    bi->biSize = sizeof(BITMAPINFOHEADER);
    bi->biWidth = w;
    bi->biHeight = h;
    bi->biPlanes = 1;
    bi->biBitCount = WORD(bits);
    bi->biCompression = compression;
    bi->biSizeImage = DWORD(data.size());
    bi->biClrUsed = DWORD(colors);
    auto* table = reinterpret_cast<RGBQUAD*>(lpbi + sizeof(BITMAPINFOHEADER));
    // The casts wrap modulo 256, which spreads the colours: entry 3 gets blue 304 - 256 = 48,
    // green 123 and red 234. With no colours the loop does nothing.
    for (int i = 0; i < colors; ++i)
        table[i] = RGBQUAD{BYTE(i * 97 + 13), BYTE(i * 41), BYTE(255 - i * 7), 0};
    std::memcpy(lpbi + header, data.data(), data.size());
    GlobalUnlock(hDib);
    return hDib;
}

// 24-bit rows of a photograph-like picture: smooth gradients with a little grain.
std::vector<uint8_t> Photo24(int w, int h) {
    // The fixed seed gives the same picture in every run, so figures from different runs can be
    // compared.
    std::mt19937 rng(3);
    // DIB rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16.
    size_t row = size_t((w * 3 + 3) & ~3);
    std::vector<uint8_t> v(row * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &v[size_t(y) * row + size_t(x) * 3];
            // Grain from -4 to 4, one value for all three channels. The clamps keep it from
            // wrapping: at x = 0 a grain of -4 would otherwise turn blue into 252.
            int g = int(rng() % 9) - 4;
            p[0] = uint8_t(std::clamp(x * 255 / w + g, 0, 255));
            p[1] = uint8_t(std::clamp(y * 255 / h + g, 0, 255));
            p[2] = uint8_t(std::clamp(((x + y) / 7) % 256 + g, 0, 255));
        }
    return v;
}

// An RLE8 stream of a screen-like picture: flat panels, gradients and text lines.
std::vector<uint8_t> ScreenRle8(int w, int h) {
    std::mt19937 rng(1);
    std::vector<uint8_t> idx(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Bands of 40 rows that repeat every 160. Rows 120 to 159 match none of the cases
            // below and keep the flat index 7.
            int band = (y / 40) % 4;
            uint8_t c = 7;
            if (band == 0) c = uint8_t((x / 50 + y / 40) % 256);
            // A ramp over the whole width: at 4000 pixels each index lasts 15 or 16 pixels, which
            // makes short runs beside the 50-pixel panels of band 0.
            if (band == 1) c = uint8_t(x * 256 / w);
            // Text lines: 9 rows of every 12 and 240 columns of every 300. About three pixels in
            // four are 0 and the rest random, which breaks up the runs.
            if (band == 2 && (y % 12) < 9 && (x % 300) < 240) c = rng() % 4 ? 0 : uint8_t(rng());
            idx[size_t(y) * size_t(w) + size_t(x)] = c;
        }
    std::vector<uint8_t> out;
    vst::dib::EncodeIndices(idx.data(), w, h, 8, vst::dib::kBiRle8, out);
    return out;
}

// The DIB stays the caller's and is converted again in each iteration. Deleting the bitmap is part
// of the timed work, and it also keeps the bitmaps from piling up over the iterations.
void ConvertBench(benchmark::State& state, HGLOBAL hDib, double outBytes) {
    for (auto _ : state) {
        HBITMAP hBitmap = DibToBitmap(hDib, 0);
        benchmark::DoNotOptimize(hBitmap);
        DeleteObject(hBitmap);
    }
    using benchmark::Counter;
    // kIsRate divides the total by the elapsed time, so this is the sum over all iterations. The
    // memcpy figure below is already a rate and is stored as a plain value.
    state.counters["MB/s"] = Counter(double(state.iterations()) * outBytes / 1e6, Counter::kIsRate);
    state.counters["memcpy_MB/s"] = outBytes / 1e6 / MemcpySeconds(size_t(outBytes));
}

// The bitmap's bytes on this 24-bit display: a 32-bit word a pixel.
double BitmapBytes(int w, int h) {
    return double(w) * double(h) * 4;
}

void BM_DibToBitmap24(benchmark::State& state) {
    const int w = 8000, h = 6000;
    HGLOBAL hDib = MakeDib(w, h, 24, BI_RGB, Photo24(w, h), 0);
    ConvertBench(state, hDib, BitmapBytes(w, h));
    GlobalFree(hDib);
}
// Wall-clock time rather than the main thread's CPU time, so work done on other threads is counted
// as the time it really takes.
BENCHMARK(BM_DibToBitmap24)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DibToBitmapRle8(benchmark::State& state) {
    const int w = 4000, h = 4000;
    HGLOBAL hDib = MakeDib(w, h, 8, BI_RLE8, ScreenRle8(w, h), 256);
    ConvertBench(state, hDib, BitmapBytes(w, h));
    GlobalFree(hDib);
}
BENCHMARK(BM_DibToBitmapRle8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The image window's record (its window word 0), locked.
IMAGEDATA* LockImage(HWND hwnd, HGLOBAL* phData) {
    *phData = (HGLOBAL)GetWindowWord(hwnd, 0);
    // Null when the window word is 0. Otherwise the block stays locked until the caller unlocks
    // *phData.
    return *phData ? static_cast<IMAGEDATA*>(GlobalLock(*phData)) : nullptr;
}

// Sizes an image window so that its client area is cx by cy.
void SizeClient(HWND hwnd, int cx, int cy) {
    RECT rcWin, rcClient;
    for (int i = 0; i < 3; ++i) { // scroll bars come and go with the size
        GetWindowRect(hwnd, &rcWin);
        GetClientRect(hwnd, &rcClient);
        // The window grows by what the client area lacks: with a 1000-pixel window, a 980-pixel
        // client and 1920 wanted, it becomes 1940 wide. If that changes the scroll bars, the next
        // pass measures again and corrects. After three passes the size is left as it is.
        int dx = cx - rcClient.right, dy = cy - rcClient.bottom;
        if (dx == 0 && dy == 0) return;
        SetWindowPos(hwnd, 0, 0, 0, rcWin.right - rcWin.left + dx, rcWin.bottom - rcWin.top + dy,
                     SWP_NOMOVE | SWP_NOZORDER);
    }
}

void BM_PaintScrolledClientArea(benchmark::State& state) {
    const int w = 4000, h = 3000;
    HWND hwnd = CreateImageWindow(MakeDib(w, h, 24, BI_RGB, Photo24(w, h), 0), "paint");
    if (!hwnd) {
        state.SkipWithError("no image window");
        return;
    }
    SizeClient(hwnd, 1920, 1080);
    // Sent, not posted, so both scrolls are handled before the timing starts.
    SendMessage(hwnd, WM_HSCROLL, SB_THUMBPOSITION, MAKELPARAM(1000, 0));
    SendMessage(hwnd, WM_VSCROLL, SB_THUMBPOSITION, MAKELPARAM(800, 0));
    RECT rc;
    // Read back because SizeClient may stop short of the size asked for; the byte count and the
    // "client" counter follow the real size.
    GetClientRect(hwnd, &rc);
    for (auto _ : state) {
        // Without a new invalid area UpdateWindow would have nothing to paint. It sends WM_PAINT
        // directly, so the painting falls inside the iteration.
        InvalidateRect(hwnd, nullptr, FALSE);
        UpdateWindow(hwnd);
    }
    double bytes = double(rc.right) * rc.bottom * 4;
    using benchmark::Counter;
    // A counter holds one number, so width and height are packed together; this reads back
    // correctly while the height is below 10000.
    state.counters["client"] = double(rc.right) * 10000 + rc.bottom; // 19201080 = 1920 x 1080
    state.counters["MB/s"] = Counter(double(state.iterations()) * bytes / 1e6, Counter::kIsRate);
    state.counters["memcpy_MB/s"] = bytes / 1e6 / MemcpySeconds(size_t(bytes));
    SendMessage(hwndMDIClient, WM_MDIDESTROY, WPARAM(hwnd), 0);
}
BENCHMARK(BM_PaintScrolledClientArea)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- a 50 MB file ----

constexpr int kFileW = 4096, kFileH = 4096; // 4096 * 4096 * 3 + 54 bytes

// The file is made on the first call and shared by the load and save benchmarks, so whichever runs
// first creates it, outside its timed loop.
std::string BigFile() {
    static std::string path = [] {
        std::string p = WorkDir() + "/big24.bmp";
        HGLOBAL hDib = MakeDib(kFileW, kFileH, 24, BI_RGB, Photo24(kFileW, kFileH), 0);
        WriteDibFile(p.c_str(), hDib);
        GlobalFree(hDib);
        return p;
    }();
    return path;
}

// Seconds of one shell command.
double TimeCommand(const std::string& cmd) {
    // The time includes starting the shell and the process. A failed command gives -1; if every
    // run fails the average is -1 too, and main leaves the row out.
    auto t0 = Clock::now();
    if (std::system(cmd.c_str()) != 0) return -1;
    return Seconds(t0);
}

// Main pairs the two maps by key, so both sides of a comparison must use exactly the same step
// name.
std::map<std::string, double> gOurs, gTheirs; // seconds, by step

void BM_File_LoadConvertFirstPaint(benchmark::State& state) {
    std::string file = BigFile();
    double load = 0, convert = 0, paint = 0;
    for (auto _ : state) {
        // LoadDibFile takes no argument: it finds the file through the global szFileName, which
        // must be set first.
        lstrcpyn(szFileName, file.c_str(), sizeof(szFileName));
        auto t0 = Clock::now();
        HGLOBAL hDib = LoadDibFile();
        load += Seconds(t0);
        t0 = Clock::now();
        HWND hwnd = hDib ? CreateImageWindow(hDib, "big24.bmp") : 0;
        convert += Seconds(t0);
        // Returning here leaves no "load+convert" entry in gOurs, so main prints no ratio for a
        // failed load.
        if (!hwnd) {
            state.SkipWithError("the file did not open");
            return;
        }
        t0 = Clock::now();
        UpdateWindow(hwnd);
        paint += Seconds(t0);
        // Closing the window is outside the three timers but inside the iteration, so the three
        // counters add up to less than the reported time.
        SendMessage(hwndMDIClient, WM_MDIDESTROY, WPARAM(hwnd), 0);
    }
    double n = double(state.iterations());
    state.counters["load_ms"] = load / n * 1e3;
    state.counters["convert_ms"] = convert / n * 1e3;
    state.counters["paint_ms"] = paint / n * 1e3;
    // The first paint is left out, since ImageMagick's side only reads pixels and shows nothing.
    gOurs["load+convert"] = (load + convert) / n;
}
BENCHMARK(BM_File_LoadConvertFirstPaint)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// The yardstick of the load: ImageMagick reading the file into raw pixels.
void BM_File_MagickLoad(benchmark::State& state) {
    std::string file = BigFile();
    double total = 0;
    for (auto _ : state)
        total += TimeCommand("/usr/bin/convert " + file + " -depth 8 rgb:/dev/null");
    gTheirs["load+convert"] = total / double(state.iterations());
}
BENCHMARK(BM_File_MagickLoad)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

struct SaveForm {
    const char* name;
    WORD wFormat;
    WORD wBits;
    const char* magick; // the same file by ImageMagick
};
// BM_File_Save picks its entry by position, so the range it is registered with, 0 to 9, must
// change along with this table.
const SaveForm kForms[] = {
    {"rgb1", FORMAT_RGB, 1, "+dither -monochrome BMP3:"},
    {"rgb4", FORMAT_RGB, 4, "+dither -colors 16 BMP3:"},
    {"rgb8", FORMAT_RGB, 8, "+dither -colors 256 BMP3:"},
    {"rgb24", FORMAT_RGB, 24, "-type TrueColor BMP3:"},
    {"rle4", FORMAT_RLE4, 4, "+dither -colors 16 -compress RLE BMP3:"},
    {"rle8", FORMAT_RLE8, 8, "+dither -colors 256 -compress RLE BMP3:"},
    {"os2_1", FORMAT_OS2, 1, "+dither -monochrome BMP2:"},
    {"os2_4", FORMAT_OS2, 4, "+dither -colors 16 BMP2:"},
    {"os2_8", FORMAT_OS2, 8, "+dither -colors 256 BMP2:"},
    {"os2_24", FORMAT_OS2, 24, "-type TrueColor BMP2:"},
};

// Opened by the first save that runs and kept for the others, so loading the file is not in any
// save's time. If opening fails it stays 0 and the next save tries again.
HWND gBigWindow = 0;

void BM_File_Save(benchmark::State& state) {
    const SaveForm& f = kForms[state.range(0)];
    state.SetLabel(f.name);
    if (!gBigWindow) {
        lstrcpyn(szFileName, BigFile().c_str(), sizeof(szFileName));
        HGLOBAL hDib = LoadDibFile();
        gBigWindow = hDib ? CreateImageWindow(hDib, "big24.bmp") : 0;
    }
    HGLOBAL hData;
    // The record stays locked through the loop because its bitmap and palette handles are read in
    // each iteration.
    IMAGEDATA* lpData = gBigWindow ? LockImage(gBigWindow, &hData) : nullptr;
    if (!lpData) {
        state.SkipWithError("no image window");
        return;
    }
    std::string out = WorkDir() + "/ours-" + f.name + ".bmp";
    double total = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        // The OS/2 forms go through their own routine; the RGB and RLE forms share the other.
        HGLOBAL hDib = f.wFormat == FORMAT_OS2
                           ? BitmapToCoreDib(lpData->hBitmap, f.wFormat, f.wBits, lpData->hPal)
                           : BitmapToDibFormat(lpData->hBitmap, f.wFormat, f.wBits, lpData->hPal);
        int ok = WriteDibFile(out.c_str(), hDib);
        if (hDib) GlobalFree(hDib);
        total += Seconds(t0);
        if (!ok) state.SkipWithError("the save failed");
    }
    GlobalUnlock(hData);
    gOurs[std::string("save ") + f.name] = total / double(state.iterations());
}
BENCHMARK(BM_File_Save)
    ->DenseRange(0, 9)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    vst::display::HeadlessConfig cfg;
    cfg.width = 2400;
    cfg.height = 1500;
    cfg.bpp = 24;
    // The benchmarks create image windows, so the program and its display must be running before
    // any of them starts.
    if (!vst::bench::StartProgram(std::make_unique<vst::display::HeadlessBackend>(cfg), WorkDir(),
                                  "program bench"))
        return 1;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (!gOurs.empty())
        std::printf("\n%-16s %10s %12s %8s\n", "step", "vistrel", "ImageMagick", "ratio");
    for (const auto& [step, ours] : gOurs) {
        auto it = gTheirs.find(step);
        // Steps without a usable ImageMagick time are passed over. The ratio is ours over theirs:
        // 60 ms against 120 ms prints 0.50, so below 1 we are faster.
        if (it == gTheirs.end() || it->second <= 0) continue;
        std::printf("%-16s %8.0f ms %9.0f ms %8.2f\n", step.c_str(), ours * 1e3, it->second * 1e3,
                    ours / it->second);
    }
    // Last, because this removes the big BMP and the saved files along with the directory.
    std::string cleanup = "rm -rf " + WorkDir();
    (void)std::system(cleanup.c_str());
    return 0;
}
