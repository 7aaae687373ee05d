// The performance targets that run on the headless display, each measured side
// by side with its yardstick in this one run and printed as a ratio:
//   - opening a 12-Mpx 24-bit file to a device bitmap, in process, against
//     Pillow's Image.open().load() in its own process (its time measured inside
//     Python), against writing a fresh output buffer of the bitmap's size, and
//     against the floor of the work: the file read into a fresh block plus that
//     buffer (runs paired: each round times every side once);
//   - RLE8 and RLE4 files decoded to device bitmaps (Mpx/s), and RLE saves of
//     16 and 64 Mpx (the growth shows the order);
//   - a save in every form against ImageMagick's convert doing the same work:
//     the same pixels already decoded (an MPC cache file), the same palette
//     (-remap, no dither), its start-up and read (convert in.mpc null:) taken off
//     (runs paired; both sides write a new file over the last one's, without a
//     sync: ours through a temporary file renamed over it, convert in place);
//   - a real photograph (hundreds of thousands of colours) reduced to a
//     256-colour palette made for it at 8 bits (MB/s of 24-bit input), and the
//     same for the photo-like 12-Mpx picture (millions of colours);
//   - one scroll step of an image window against a full repaint of it;
//   - the peak memory of opening one 12-Mpx image against its DIB's size;
//   - regions of 4000 and 8000 rectangles (the growth shows the order).
// Every figure is the median of at least five runs. The file cache is warm: the
// photo is written, dropped from the cache and read once, so the cache holds it
// as a read leaves it (the open row also times a file as a save leaves it, in
// 32767-byte pieces, which reads back slower). Fresh memory is cold (new pages,
// faulted in by the writer). "Cold" screen figures are the X11 grab's (bench_grab).
// Figures only: nothing here fails on a timing.
#include "bitmap/dib.h"
#include "bitmap/dibfile.h"
#include "shell/filedlg.h"
#include "core/blockmem.h"
#include "core/parallel.h"
#include "hostmain/runtime.h"
#include "display/headless/headless_backend.h"
#include "imagewin/imagewin.h"
#include "scroll_bench.h"
#include "kernel/kernel_internal.h"
#include "base/globals.h"
#include "shell/shell.h"
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kW = 4000, kH = 3000; // 12 Mpx
constexpr int kRuns = 7;

double Seconds(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The median seconds of `runs` runs of f.
double Time(const std::function<void()>& f, int runs = kRuns) {
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        auto t0 = Clock::now();
        f();
        t.push_back(Seconds(t0));
    }
    return Median(t);
}

std::string WorkDir() {
    static std::string dir = [] {
        char tmpl[] = "/tmp/vst-targets.XXXXXX";
        const char* d = mkdtemp(tmpl);
        return std::string(d ? d : "/tmp");
    }();
    return dir;
}

void Row(const char* path, const std::string& measured, double ratio, const char* target) {
    std::printf("TARGET | %-58s | %-44s | %7.2f | %s\n", path, measured.c_str(), ratio, target);
    std::fflush(stdout);
}

template <typename... A> std::string Fmt(const char* f, A... a) {
    char buf[160];
    std::snprintf(buf, sizeof buf, f, a...);
    return buf;
}

// ---- pictures ----

// A photograph-like picture, the same every run: smooth light and colour over
// several scales (a sum of value-noise octaves), edges where the noise crosses
// thresholds, and sensor grain. It has hundreds of thousands of colours.
std::vector<uint32_t> Photo(int w, int h) {
    std::mt19937 rng(11);
    constexpr int kGrid = 65;
    std::vector<float> lattice(size_t(kGrid) * kGrid * 3);
    for (float& v : lattice)
        v = float(rng() % 1000) / 1000.f;
    auto noise = [&](float x, float y, int ch) {
        int xi = int(x), yi = int(y);
        float fx = x - float(xi), fy = y - float(yi);
        fx = fx * fx * (3 - 2 * fx);
        fy = fy * fy * (3 - 2 * fy);
        auto at = [&](int a, int b) {
            return lattice[(size_t(b % kGrid) * kGrid + size_t(a % kGrid)) * 3 + size_t(ch)];
        };
        float top = at(xi, yi) + (at(xi + 1, yi) - at(xi, yi)) * fx;
        float bot = at(xi, yi + 1) + (at(xi + 1, yi + 1) - at(xi, yi + 1)) * fx;
        return top + (bot - top) * fy;
    };
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float u = float(x) / float(w) * 8, v = float(y) / float(h) * 6;
            float c[3];
            for (int ch = 0; ch < 3; ++ch) {
                float n = noise(u, v, ch) * 0.55f + noise(u * 4, v * 4, ch) * 0.3f +
                          noise(u * 16, v * 16, ch) * 0.15f;
                float light = noise(u * 0.5f + 3, v * 0.5f + 3, 0);
                c[ch] = n * (0.4f + light) * 255.f;
                if (noise(u * 2 + 7, v * 2 + 7, 1) > 0.62f) c[ch] *= 0.55f; // shadowed shapes
            }
            uint32_t g = rng();
            uint32_t out = 0;
            for (int ch = 0; ch < 3; ++ch) {
                int val = int(c[ch]) + int((g >> (ch * 8)) % 7) - 3;
                out = (out << 8) | uint32_t(std::clamp(val, 0, 255));
            }
            px[size_t(y) * size_t(w) + size_t(x)] = out;
        }
    return px;
}

// A screen-like picture of indices below `colours`: flat panels, a gradient,
// and lines of small varied detail (text), top-down.
std::vector<uint8_t> Screen(int w, int h, int colours) {
    std::mt19937 rng(1);
    std::vector<uint8_t> v(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int band = (y / 40) % 4;
            int c = 7;
            if (band == 0) c = (x / 50 + y / 40) % colours;
            if (band == 1) c = x * colours / w;
            if (band == 2 && (y % 12) < 9 && (x % 300) < 240)
                c = rng() % 4 ? 0 : int(rng() % uint32_t(colours));
            v[size_t(y) * size_t(w) + size_t(x)] = uint8_t(c % colours);
        }
    return v;
}

// A packed DIB in a movable block: info header, colour table, bits.
HGLOBAL PackedDib(int w, int h, int bits, DWORD compression, const std::vector<RGBQUAD>& table,
                  const std::vector<uint8_t>& data) {
    DWORD header = sizeof(BITMAPINFOHEADER) + DWORD(table.size() * sizeof(RGBQUAD));
    HGLOBAL hDib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, header + DWORD(data.size()));
    auto* p = static_cast<BYTE*>(GlobalLock(hDib));
    BITMAPINFOHEADER bi{};
    bi.biSize = sizeof bi;
    bi.biWidth = w;
    bi.biHeight = h;
    bi.biPlanes = 1;
    bi.biBitCount = WORD(bits);
    bi.biCompression = compression;
    bi.biSizeImage = DWORD(data.size());
    bi.biClrUsed = DWORD(table.size());
    std::memcpy(p, &bi, sizeof bi);
    std::memcpy(p + sizeof bi, table.data(), table.size() * sizeof(RGBQUAD));
    std::memcpy(p + header, data.data(), data.size());
    GlobalUnlock(hDib);
    return hDib;
}

std::vector<uint8_t> Rows24(const std::vector<uint32_t>& px, int w, int h) {
    size_t row = size_t((w * 3 + 3) & ~3);
    std::vector<uint8_t> v(row * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t c = px[size_t(h - 1 - y) * size_t(w) + size_t(x)];
            uint8_t* d = &v[size_t(y) * row + size_t(x) * 3];
            d[0] = uint8_t(c);
            d[1] = uint8_t(c >> 8);
            d[2] = uint8_t(c >> 16);
        }
    return v;
}

// An RLE stream of indices, made the way a file would be: through GetDIBits.
std::vector<uint8_t> RleOf(const std::vector<uint8_t>& idx, int w, int h, int bits) {
    std::vector<RGBQUAD> table(size_t(1) << bits);
    HGLOBAL hRaw = PackedDib(w, h, 8, BI_RGB, std::vector<RGBQUAD>(256), [&] {
        size_t row = size_t((w + 3) & ~3);
        std::vector<uint8_t> v(row * size_t(h));
        for (int y = 0; y < h; ++y)
            std::memcpy(&v[size_t(y) * row], &idx[size_t(h - 1 - y) * size_t(w)], size_t(w));
        return v;
    }());
    // Colours 0..n-1 as distinct greys, so the reduction gives the indices back.
    auto* p = static_cast<BYTE*>(GlobalLock(hRaw));
    auto* tab = reinterpret_cast<RGBQUAD*>(p + sizeof(BITMAPINFOHEADER));
    for (size_t i = 0; i < 256; ++i)
        tab[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    GlobalUnlock(hRaw);
    HBITMAP hbm = DibToBitmap(hRaw, 0);
    GlobalFree(hRaw);
    std::vector<uint8_t> out;
    std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * 4);
    auto* bi = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
    *bi = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER),
                           w,
                           h,
                           1,
                           WORD(bits),
                           DWORD(bits == 8 ? BI_RLE8 : BI_RLE4),
                           0,
                           0,
                           0,
                           0,
                           0};
    // A palette of those greys selected, so the table is them.
    std::vector<uint8_t> lp(4 + (size_t(1) << bits) * 4);
    auto* pal = reinterpret_cast<LOGPALETTE*>(lp.data());
    pal->palVersion = 0x300;
    pal->palNumEntries = WORD(1 << bits);
    for (int i = 0; i < (1 << bits); ++i)
        pal->palPalEntry[i] = PALETTEENTRY{BYTE(i), BYTE(i), BYTE(i), 0};
    HPALETTE hPal = CreatePalette(pal);
    HDC hdc = GetDC(0);
    HPALETTE old = SelectPalette(hdc, hPal, FALSE);
    RealizePalette(hdc);
    GetDIBits(hdc, hbm, 0, UINT(h), nullptr, reinterpret_cast<BITMAPINFO*>(info.data()),
              DIB_RGB_COLORS);
    out.resize(bi->biSizeImage);
    GetDIBits(hdc, hbm, 0, UINT(h), out.data(), reinterpret_cast<BITMAPINFO*>(info.data()),
              DIB_RGB_COLORS);
    SelectPalette(hdc, old, FALSE);
    ReleaseDC(0, hdc);
    DeleteObject(hPal);
    DeleteObject(hbm);
    return out;
}

// ---- the rows ----

std::string gPhotoFile;  // in the cache as a read leaves it
std::string gSavedPhoto; // the same bytes, in the cache as a save leaves them

// Writes the file out, drops it from the cache and reads it once: the cache
// then holds it as a read leaves it.
void AsReadLeavesIt(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return;
    fdatasync(fd);
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    std::vector<char> buf(size_t(1) << 20);
    while (read(fd, buf.data(), buf.size()) > 0) {
    }
    close(fd);
}

// One open: the file read into a packed DIB and made a device bitmap, both freed.
double OpenOnce(const std::string& file) {
    lstrcpyn(szFileName, file.c_str(), sizeof(szFileName));
    auto t0 = Clock::now();
    HGLOBAL hDib = LoadDibFile();
    HBITMAP hbm = DibToBitmap(hDib, 0);
    benchmark::DoNotOptimize(hbm);
    DeleteObject(hbm);
    GlobalFree(hDib);
    return Seconds(t0);
}

// A fresh buffer of `bytes` written once and freed: a block of huge pages like
// the platform's large blocks, or from the heap (4 KB pages).
double FreshWrite(size_t bytes, bool huge) {
    auto t0 = Clock::now();
    void* p = huge ? vst::AllocBlock(bytes, false) : std::malloc(bytes);
    std::memset(p, 1, bytes);
    benchmark::DoNotOptimize(p);
    if (huge)
        vst::FreeBlock(p, bytes);
    else
        std::free(p);
    return Seconds(t0);
}

// The file after its header read into a fresh block in the program's pieces
// of 32767 bytes, and freed.
double ReadOnce(const std::string& file) {
    auto t0 = Clock::now();
    int fd = open(file.c_str(), O_RDONLY);
    if (fd < 0) return -1;
    size_t n = size_t(lseek(fd, 0, SEEK_END)) - sizeof(BITMAPFILEHEADER);
    lseek(fd, sizeof(BITMAPFILEHEADER), SEEK_SET);
    auto* p = static_cast<char*>(vst::AllocBlock(n + 1, false));
    for (size_t done = 0; done < n;) {
        ssize_t k = read(fd, p + done, std::min<size_t>(32767, n - done));
        if (k <= 0) break;
        done += size_t(k);
    }
    benchmark::DoNotOptimize(p);
    vst::FreeBlock(p, n + 1);
    close(fd);
    return Seconds(t0);
}

void OpenFileRow() {
    // Paired rounds: every side once a round, so a burst of load on the
    // machine falls on all of them; the ratios are medians of each round's.
    size_t bytes = size_t(kW) * kH * 4;
    std::vector<double> ours, saved, huge, heap, read, rHuge, rFloor;
    for (int i = 0; i < 9; ++i) {
        ours.push_back(OpenOnce(gPhotoFile));
        huge.push_back(FreshWrite(bytes, true));
        heap.push_back(FreshWrite(bytes, false));
        read.push_back(ReadOnce(gPhotoFile));
        saved.push_back(OpenOnce(gSavedPhoto));
        rHuge.push_back(ours.back() / huge.back());
        rFloor.push_back(ours.back() / (read.back() + huge.back()));
    }
    // Pillow, timed inside its own process.
    std::string py = WorkDir() + "/pillow.py";
    std::ofstream(py) << "import sys, time\nfrom PIL import Image\nts = []\nfor i in range("
                      << kRuns
                      << "):\n    t = time.perf_counter()\n    im = Image.open(sys.argv[1])\n"
                         "    im.load()\n    ts.append(time.perf_counter() - t)\n"
                         "ts.sort()\nprint(ts[len(ts) // 2])\n";
    double pillow = -1;
    if (FILE* f = popen(("/usr/bin/python3 " + py + " " + gPhotoFile).c_str(), "r")) {
        if (std::fscanf(f, "%lf", &pillow) != 1) pillow = -1;
        pclose(f);
    }
    double mOurs = Median(ours);
    Row("open 12-Mpx 24-bit file to a device bitmap vs Pillow load",
        Fmt("%.1f ms vs %.1f ms", mOurs * 1e3, pillow * 1e3), pillow > 0 ? pillow / mOurs : 0,
        "Pillow/ours >= 2 (x faster)");
    Row("  the same vs a fresh buffer of the bitmap's size (huge pages)",
        Fmt("%.1f ms vs %.1f ms (4 KB pages %.1f ms)", mOurs * 1e3, Median(huge) * 1e3,
            Median(heap) * 1e3),
        Median(rHuge), "<= 1.5");
    Row("  the same vs the file read into a fresh block + that buffer",
        Fmt("%.1f ms vs %.1f + %.1f ms", mOurs * 1e3, Median(read) * 1e3, Median(huge) * 1e3),
        Median(rFloor), "(the floor of the work)");
    Row("  the same, the file as a save leaves it in the cache",
        Fmt("%.1f ms", Median(saved) * 1e3), Median(saved) / Median(huge), "(vs the fresh buffer)");
}

// Open at every size from 1 to 64 Mpx against its floor: the file read as the
// program reads it into a fresh block plus a fresh buffer of the bitmap's size
// (paired rounds, as above). Fixed costs show at the small end.
void OpenSweepRows(const std::vector<uint32_t>& photo) {
    for (int mpx : {1, 4, 16, 64}) {
        int w = mpx == 1 ? 1000 : mpx == 4 ? 2000 : mpx == 16 ? 4000 : 8000;
        int h = mpx * 1000000 / w;
        std::vector<uint32_t> px(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                px[size_t(y) * size_t(w) + size_t(x)] = photo[size_t(y % kH) * kW + size_t(x % kW)];
        std::string file = WorkDir() + "/sweep.bmp";
        HGLOBAL hDib = PackedDib(w, h, 24, BI_RGB, {}, Rows24(px, w, h));
        px = {};
        WriteDibFile(file.c_str(), hDib);
        GlobalFree(hDib);
        AsReadLeavesIt(file);
        std::vector<double> ours, ratio;
        for (int i = -1; i < 9; ++i) {
            double o = OpenOnce(file);
            double floor = ReadOnce(file) + FreshWrite(size_t(w) * size_t(h) * 4, true);
            if (i < 0) continue;
            ours.push_back(o);
            ratio.push_back(o / floor);
        }
        Row(Fmt("  open %d Mpx vs file read into a fresh block + the buffer", mpx).c_str(),
            Fmt("%.2f ms (%d x %d)", Median(ours) * 1e3, w, h), Median(ratio), "<= 1.25");
        unlink(file.c_str());
    }
}

// RLE8 and RLE4 saves of a photo-like picture of 16 and of 64 Mpx (the 12-Mpx
// picture tiled), to the palette the program reduces to: four times the
// pixels should cost four times the time, not more.
void RleSaveGrowthRows(const std::vector<uint32_t>& photo) {
    std::string out = WorkDir() + "/rle-save.bmp";
    double t[2][2] = {};
    for (int k = 0; k < 2; ++k) {
        int side = k == 0 ? 4000 : 8000;
        std::vector<uint32_t> px(size_t(side) * size_t(side));
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                px[size_t(y) * size_t(side) + size_t(x)] =
                    photo[size_t(y % kH) * kW + size_t(x % kW)];
        HGLOBAL hDib = PackedDib(side, side, 24, BI_RGB, {}, Rows24(px, side, side));
        px = {};
        HBITMAP hbm = DibToBitmap(hDib, 0);
        GlobalFree(hDib);
        for (int r = 0; r < 2; ++r) {
            WORD format = r == 0 ? FORMAT_RLE8 : FORMAT_RLE4;
            t[r][k] = Time(
                [&] {
                    HGLOBAL h = BitmapToDibFormat(hbm, format, r == 0 ? 8 : 4, 0);
                    WriteDibFile(out.c_str(), h);
                    if (h) GlobalFree(h);
                },
                5);
        }
        DeleteObject(hbm);
    }
    unlink(out.c_str());
    for (int r = 0; r < 2; ++r)
        Row(r == 0 ? "save RLE8 of 64 Mpx / of 16 Mpx (linear is 4)"
                   : "save RLE4 of 64 Mpx / of 16 Mpx (linear is 4)",
            Fmt("%.0f ms vs %.0f ms", t[r][1] * 1e3, t[r][0] * 1e3), t[r][1] / t[r][0], "<= 4.2");
}

void RleRow() {
    for (int bits : {8, 4}) {
        auto idx = Screen(kW, kH, 1 << bits);
        std::vector<uint8_t> rle = RleOf(idx, kW, kH, bits);
        std::vector<RGBQUAD> table;
        for (int i = 0; i < (1 << bits); ++i)
            table.push_back(RGBQUAD{BYTE(i * 97), BYTE(i * 41), BYTE(255 - i * 7), 0});
        HGLOBAL hDib = PackedDib(kW, kH, bits, bits == 8 ? BI_RLE8 : BI_RLE4, table, rle);
        double t = Time([&] {
            HBITMAP hbm = DibToBitmap(hDib, 0);
            benchmark::DoNotOptimize(hbm);
            DeleteObject(hbm);
        });
        GlobalFree(hDib);
        double mpx = double(kW) * kH / 1e6 / t;
        Row(bits == 8 ? "RLE8 decode to the device bitmap (Mpx/s)"
                      : "RLE4 decode to the device bitmap (Mpx/s)",
            Fmt("%.0f Mpx/s (%.1f ms, stream %.1f MB)", mpx, t * 1e3, double(rle.size()) / 1e6),
            mpx / 500, "/500 >= 1");
    }
}

HWND gPhotoWindow = 0;

IMAGEDATA* LockImage(HWND hwnd, HGLOBAL* phData) {
    *phData = (HGLOBAL)GetWindowWord(hwnd, 0);
    return *phData ? static_cast<IMAGEDATA*>(GlobalLock(*phData)) : nullptr;
}

// The palette GetDIBits reduces to at `bits` on this display with the default
// palette selected, as the program saves a 24-bit image; written as a PPM.
std::string PaletteFile(HBITMAP hbm, int bits) {
    std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * 4);
    auto* bi = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
    *bi = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 1, 1, 1, WORD(bits), BI_RGB, 0, 0, 0, 0, 0};
    HDC hdc = GetDC(0);
    HPALETTE old = SelectPalette(hdc, (HPALETTE)GetStockObject(DEFAULT_PALETTE), FALSE);
    RealizePalette(hdc);
    GetDIBits(hdc, hbm, 0, 1, nullptr, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS);
    SelectPalette(hdc, old, FALSE);
    ReleaseDC(0, hdc);
    int n = 1 << bits;
    std::string path = WorkDir() + "/pal" + std::to_string(bits) + ".ppm";
    std::ofstream f(path, std::ios::binary);
    f << "P6\n" << n << " 1\n255\n";
    auto* q = reinterpret_cast<RGBQUAD*>(info.data() + sizeof(BITMAPINFOHEADER));
    for (int i = 0; i < n; ++i)
        f << char(q[i].rgbRed) << char(q[i].rgbGreen) << char(q[i].rgbBlue);
    return path;
}

// Forms named on the command line (rgb24, os2_8, ...) narrow the save rows to
// those; without any, every form is timed.
std::vector<std::string> gSaveForms;

// Pillow saving the same photo as a BMP, timed inside its own process (its
// open and decode left out, one first round not counted): at 8 bits mapped to
// the same palette without dither, as the program does; at 24 bits as it is.
// Pillow does this on one thread. The median seconds, or -1.
double PillowSaveSeconds(int bits, const std::string& palette, const std::string& out) {
    std::string py = WorkDir() + "/pillow-save.py";
    std::ofstream(py) << "import sys, time\nfrom PIL import Image\n"
                         "im = Image.open(sys.argv[1]); im.load()\n"
                         "pal = None\n"
                         "if sys.argv[2] != '-':\n"
                         "    p = Image.open(sys.argv[2]).convert('RGB')\n"
                         "    pal = Image.new('P', (1, 1)); pal.putpalette(p.tobytes())\n"
                         "none = Image.Dither.NONE if hasattr(Image, 'Dither') else 0\n"
                         "ts = []\n"
                         "for i in range(int(sys.argv[4]) + 1):\n"
                         "    t = time.perf_counter()\n"
                         "    (im.quantize(palette=pal, dither=none) if pal else im).save("
                         "sys.argv[3], 'BMP')\n"
                         "    ts.append(time.perf_counter() - t)\n"
                         "ts = sorted(ts[1:])\nprint(ts[len(ts) // 2])\n";
    std::string cmd = "/usr/bin/python3 " + py + " " + gPhotoFile + " " +
                      (bits == 24 ? std::string("-") : palette) + " " + out + " " +
                      std::to_string(kRuns);
    double t = -1;
    if (FILE* f = popen(cmd.c_str(), "r")) {
        if (std::fscanf(f, "%lf", &t) != 1) t = -1;
        pclose(f);
    }
    return t;
}

void SaveRows() {
    HGLOBAL hData;
    IMAGEDATA* lpData = LockImage(gPhotoWindow, &hData);
    if (!lpData) return;
    // ImageMagick's input: the same pixels, already decoded, and its fixed costs.
    std::string mpc = WorkDir() + "/photo.mpc";
    if (std::system(("/usr/bin/convert " + gPhotoFile + " " + mpc).c_str()) != 0) return;
    std::string baseCmd = "/usr/bin/convert " + mpc + " null:";
    struct Form {
        const char* name;
        WORD format, bits;
        const char* magick; // after -remap
    };
    const Form forms[] = {
        {"rgb1", FORMAT_RGB, 1, "-type Palette BMP3:"},
        {"rgb4", FORMAT_RGB, 4, "-type Palette BMP3:"},
        {"rgb8", FORMAT_RGB, 8, "-type Palette BMP3:"},
        {"rgb24", FORMAT_RGB, 24, "-type TrueColor BMP3:"},
        {"rle4", FORMAT_RLE4, 4, "-type Palette -compress RLE BMP3:"},
        {"rle8", FORMAT_RLE8, 8, "-type Palette -compress RLE BMP3:"},
        {"os2_1", FORMAT_OS2, 1, "-type Palette BMP2:"},
        {"os2_4", FORMAT_OS2, 4, "-type Palette BMP2:"},
        {"os2_8", FORMAT_OS2, 8, "-type Palette BMP2:"},
        {"os2_24", FORMAT_OS2, 24, "-type TrueColor BMP2:"},
    };
    std::vector<double> base;
    for (const Form& f : forms) {
        if (!gSaveForms.empty() &&
            std::find(gSaveForms.begin(), gSaveForms.end(), f.name) == gSaveForms.end())
            continue;
        std::string out = WorkDir() + "/ours-" + f.name + ".bmp";
        std::string palette = f.bits == 24 ? std::string() : PaletteFile(lpData->hBitmap, f.bits);
        std::string remap = f.bits == 24 ? std::string(" ") : " +dither -remap " + palette + " ";
        std::string cmd =
            "/usr/bin/convert " + mpc + remap + f.magick + WorkDir() + "/magick-" + f.name + ".bmp";
        // Paired rounds: each times our save, convert's fixed costs and convert's
        // save once, so a busy spell of the machine falls on both sides. A first
        // round for both is not counted: on a virtual machine the first touch of
        // memory the process has not used yet costs several times a later one.
        std::vector<double> ours, theirs;
        bool ok = true;
        for (int i = -1; i < kRuns; ++i) {
            auto t0 = Clock::now();
            HGLOBAL hDib = f.format == FORMAT_OS2
                               ? BitmapToCoreDib(lpData->hBitmap, f.format, f.bits, 0)
                               : BitmapToDibFormat(lpData->hBitmap, f.format, f.bits, 0);
            WriteDibFile(out.c_str(), hDib);
            if (hDib) GlobalFree(hDib);
            ours.push_back(Seconds(t0));
            t0 = Clock::now();
            ok = std::system(baseCmd.c_str()) == 0 && ok;
            base.push_back(Seconds(t0));
            t0 = Clock::now();
            ok = std::system(cmd.c_str()) == 0 && ok;
            theirs.push_back(Seconds(t0));
            if (i < 0) ours.clear(), base.pop_back(), theirs.clear();
        }
        if (!ok) continue;
        double tOurs = Median(ours), tTheirs = Median(theirs) - Median(base);
        std::string path =
            std::string("save ") + f.name + " vs convert (decoded input, same palette)";
        Row(path.c_str(), Fmt("%.0f ms vs %.0f ms", tOurs * 1e3, tTheirs * 1e3), tTheirs / tOurs,
            "convert/ours > 1 (x faster)");
        // Pillow writes uncompressed info-header files at 8 and 24 bits: the
        // strongest peer for those two forms.
        if (f.format == FORMAT_RGB && (f.bits == 8 || f.bits == 24)) {
            double tPil =
                PillowSaveSeconds(f.bits, palette, WorkDir() + "/pillow-" + f.name + ".bmp");
            if (tPil > 0)
                Row(Fmt("  save %s vs Pillow (same pixels and palette, 1 thread)", f.name).c_str(),
                    Fmt("%.0f ms vs %.0f ms", tOurs * 1e3, tPil * 1e3), tPil / tOurs,
                    "Pillow/ours > 1 (x faster)");
        }
    }
    if (!base.empty())
        Row("  (convert's start-up and MPC read, taken off its times)",
            Fmt("%.0f ms", Median(base) * 1e3), 0, "");
    GlobalUnlock(hData);
}

// The median seconds of GetDIBits reducing all of `hbm` (w x h) to 8 bits
// against the palette `entries`, selected and realized in the screen DC.
double ReductionTime(HBITMAP hbm, int w, int h, const std::vector<PALETTEENTRY>& entries) {
    std::vector<uint8_t> lp(4 + 256 * 4);
    auto* pal = reinterpret_cast<LOGPALETTE*>(lp.data());
    pal->palVersion = 0x300;
    pal->palNumEntries = WORD(entries.size());
    std::copy(entries.begin(), entries.end(), pal->palPalEntry);
    HPALETTE hPal = CreatePalette(pal);
    std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * 4);
    std::vector<uint8_t> bits(size_t((w + 3) & ~3) * size_t(h));
    double t = Time(
        [&] {
            auto* bi = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
            *bi = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, h, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
            HDC hdc = GetDC(0);
            HPALETTE old = SelectPalette(hdc, hPal, FALSE);
            RealizePalette(hdc);
            GetDIBits(hdc, hbm, 0, UINT(h), bits.data(), reinterpret_cast<BITMAPINFO*>(info.data()),
                      DIB_RGB_COLORS);
            SelectPalette(hdc, old, FALSE);
            ReleaseDC(0, hdc);
        },
        kRuns);
    DeleteObject(hPal);
    return t;
}

// A real photograph from a Debian package (scripts/bench installs it): a
// ladybird on a grass stalk before blurred flowers, 2560 x 1600 with about
// 270 000 colours.
constexpr const char* kRealPhoto = "/usr/share/backgrounds/mate/nature/LadyBird.jpg";

// RLE8 and RLE4 files of the real photograph, as the program saves them with
// the palette made for it (at 4 bits every 16th of its colours), decoded to
// device bitmaps: a photo's runs are short, the hard case for the decoder
// that the banded picture of the RLE rows above is not.
void RealRleRows(HBITMAP hbm, int w, int h, const std::vector<PALETTEENTRY>& entries) {
    for (int bits : {8, 4}) {
        std::vector<uint8_t> lp(4 + 256 * 4);
        auto* pal = reinterpret_cast<LOGPALETTE*>(lp.data());
        pal->palVersion = 0x300;
        size_t step = bits == 8 ? 1 : 16;
        for (size_t i = 0; i * step < entries.size() && i < (size_t(1) << bits); ++i)
            pal->palPalEntry[pal->palNumEntries++] = entries[i * step];
        HPALETTE hPal = CreatePalette(pal);
        HGLOBAL hDib =
            BitmapToDibFormat(hbm, bits == 8 ? FORMAT_RLE8 : FORMAT_RLE4, WORD(bits), hPal);
        DeleteObject(hPal);
        if (!hDib) continue;
        double t = Time([&] {
            HBITMAP dec = DibToBitmap(hDib, 0);
            benchmark::DoNotOptimize(dec);
            DeleteObject(dec);
        });
        double mb = double(GlobalSize(hDib)) / 1e6;
        GlobalFree(hDib);
        double mpx = double(w) * h / 1e6 / t;
        Row(bits == 8 ? "  the real photo's RLE8 decode (Mpx/s)"
                      : "  the real photo's RLE4 decode (Mpx/s)",
            Fmt("%.0f Mpx/s (%.1f ms, %dx%d, file %.1f MB)", mpx, t * 1e3, w, h, mb), mpx / 500,
            "/500 >= 1");
    }
}

void ReductionRows(const std::vector<uint32_t>& photo) {
    // The real photograph, as a 24-bit BMP the program opens, reduced to a
    // palette made for it (ImageMagick's 256 colours of it, as an editor would).
    std::string bmp = WorkDir() + "/real.bmp", rgb = WorkDir() + "/real-pal.rgb";
    struct stat st;
    bool have = stat(kRealPhoto, &st) == 0 &&
                std::system(("/usr/bin/convert " + std::string(kRealPhoto) +
                             " -type TrueColor BMP3:" + bmp + " && /usr/bin/convert " + bmp +
                             " +dither -colors 256 -unique-colors -depth 8 rgb:" + rgb)
                                .c_str()) == 0;
    HGLOBAL hDib = 0;
    if (have) {
        lstrcpyn(szFileName, bmp.c_str(), sizeof(szFileName));
        hDib = LoadDibFile();
    }
    if (hDib) {
        auto* bi = static_cast<BITMAPINFOHEADER*>(GlobalLock(hDib));
        int w = bi->biWidth, h = bi->biHeight;
        const uint8_t* px = reinterpret_cast<const uint8_t*>(bi) + bi->biSize;
        size_t row = size_t((w * 3 + 3) & ~3);
        std::unordered_set<uint32_t> distinct;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = px + size_t(y) * row + size_t(x) * 3;
                distinct.insert(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16);
            }
        GlobalUnlock(hDib);
        HBITMAP hbm = DibToBitmap(hDib, 0);
        GlobalFree(hDib);
        std::vector<PALETTEENTRY> entries;
        std::ifstream f(rgb, std::ios::binary);
        char c[3];
        while (entries.size() < 256 && f.read(c, 3))
            entries.push_back(PALETTEENTRY{BYTE(c[0]), BYTE(c[1]), BYTE(c[2]), 0});
        double t = ReductionTime(hbm, w, h, entries);
        RealRleRows(hbm, w, h, entries);
        DeleteObject(hbm);
        double mbs = double(w) * h * 3 / 1e6 / t;
        Row("real photo reduced to 8 bits, its 256-colour palette (MB/s)",
            Fmt("%.0f MB/s (%.1f ms, %dx%d, %.0f colours)", mbs, t * 1e3, w, h,
                double(distinct.size())),
            mbs / 40, "/40 >= 4");
    } else {
        Row("real photo reduced to 8 bits, its 256-colour palette (MB/s)",
            Fmt("not measured: %s missing", kRealPhoto), 0, "/40 >= 4");
    }

    // The synthetic 12-Mpx picture, with far more colours than a photo: a
    // palette of 256 of them spread over its histogram (every n-th distinct
    // colour in sorted order).
    HGLOBAL hData;
    IMAGEDATA* lpData = LockImage(gPhotoWindow, &hData);
    if (!lpData) return;
    std::unordered_set<uint32_t> distinct(photo.begin(), photo.end());
    std::vector<uint32_t> sorted(distinct.begin(), distinct.end());
    std::sort(sorted.begin(), sorted.end());
    std::vector<PALETTEENTRY> entries;
    for (size_t i = 0; i < 256; ++i) {
        uint32_t c = sorted[i * sorted.size() / 256];
        entries.push_back(PALETTEENTRY{BYTE(c >> 16), BYTE(c >> 8), BYTE(c), 0});
    }
    double t = ReductionTime(lpData->hBitmap, kW, kH, entries);
    GlobalUnlock(hData);
    double mbs = double(kW) * kH * 3 / 1e6 / t;
    Row("  photo-like 12-Mpx picture, the same (MB/s)",
        Fmt("%.0f MB/s (%.0f ms, %.0f colours)", mbs, t * 1e3, double(distinct.size())), mbs / 40,
        "/40 >= 4");
}

// The least a scroll step of a quarter of a cx x cy window needs in memory:
// a memmove of the rows that stay plus a copy of the strip's rows from
// elsewhere; median seconds.
double ScrollFloorSeconds(int cx, int cy) {
    size_t row = size_t(cx) * 4, strip = size_t(cy / 4);
    std::vector<uint8_t> win(row * size_t(cy), 1), src(row * strip, 2);
    return Time([&] {
        std::memmove(win.data(), win.data() + strip * row, (size_t(cy) - strip) * row);
        std::memcpy(win.data() + (size_t(cy) - strip) * row, src.data(), strip * row);
        benchmark::DoNotOptimize(win.data());
    });
}

void ScrollRow() {
    std::vector<double> steps, fulls, floors, ratio;
    vst::bench::ScrollFigures f;
    for (int round = 0; round < 7; ++round) { // paired rounds
        f = vst::bench::MeasureScroll(gPhotoWindow, 9);
        double floor = ScrollFloorSeconds(f.cx, f.cy);
        steps.push_back(f.step);
        fulls.push_back(f.full);
        floors.push_back(floor);
        ratio.push_back(f.step / floor);
    }
    Row("one scroll step vs a full repaint of the same window",
        Fmt("%.2f ms vs %.2f ms (client %d x %d, paired)", Median(steps) * 1e3, Median(fulls) * 1e3,
            f.cx, f.cy),
        Median(steps) / Median(fulls), "(how much a scroll saves)");
    Row("  the step vs a memmove of what moves + a copy of the strip",
        Fmt("%.2f ms vs %.2f ms", Median(steps) * 1e3, Median(floors) * 1e3), Median(ratio),
        "<= 1.5");
}

long StatusKb(const char* key) {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
    return -1;
}

void PeakMemoryRow() {
    lstrcpyn(szFileName, gPhotoFile.c_str(), sizeof(szFileName));
    std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts again from here
    long before = StatusKb("VmRSS:");
    HGLOBAL hDib = LoadDibFile();
    HWND hwnd = hDib ? CreateImageWindow(hDib, "photo.bmp") : 0;
    if (hwnd) UpdateWindow(hwnd);
    long peak = StatusKb("VmHWM:");
    double dib = double(kW) * kH * 3 / 1024;
    Row("peak memory of one open 12-Mpx image / its DIB",
        Fmt("%.0f MB over %.0f MB", double(peak - before) / 1024, dib / 1024),
        double(peak - before) / dib, "<= 2.5");
    if (hwnd) SendMessage(hwndMDIClient, WM_MDIDESTROY, WPARAM(hwnd), 0);
}

void RegionRow() {
    // Rectangles of a grid with gaps, added one by one, then the region is
    // cut by a band across it.
    auto build = [](int n) {
        int cols = 80;
        HRGN rgn = CreateRectRgn(0, 0, 0, 0);
        for (int i = 0; i < n; ++i) {
            int x = (i % cols) * 12, y = (i / cols) * 12;
            HRGN r = CreateRectRgn(x, y, x + 10, y + 10);
            CombineRgn(rgn, rgn, r, RGN_OR);
            DeleteObject(r);
        }
        HRGN band = CreateRectRgn(0, 100, 2000, 200);
        CombineRgn(rgn, rgn, band, RGN_DIFF);
        DeleteObject(band);
        DeleteObject(rgn);
    };
    double t4 = Time([&] { build(4000); }, 5);
    double t8 = Time([&] { build(8000); }, 5);
    Row("region of 4000 rectangles (built by union, then cut)",
        Fmt("%.1f ms; 8000: %.1f ms", t4 * 1e3, t8 * 1e3), t8 / t4,
        "8000/4000 ~2 (linear), not 4 (quadratic)");
}

} // namespace

int main(int argc, char** argv) {
    // Rows to run (all without arguments): memory open rle reduce save scroll region;
    // a save form's name (rgb24, os2_8, ...) runs the save row for that form.
    const char* kForms[] = {"rgb1", "rgb4",  "rgb8",  "rgb24", "rle4",
                            "rle8", "os2_1", "os2_4", "os2_8", "os2_24"};
    for (int i = 1; i < argc; ++i)
        for (const char* form : kForms)
            if (std::strcmp(argv[i], form) == 0) gSaveForms.push_back(form);
    auto want = [&](const char* row) {
        bool any = false;
        for (int i = 1; i < argc; ++i) {
            if (argv[i][0] == '-') continue; // options for other benchmarks
            any = true;
            if (std::strcmp(argv[i], row) == 0) return true;
            if (std::strcmp(row, "save") == 0 && !gSaveForms.empty()) return true;
        }
        return !any;
    };
    std::string windir = WorkDir() + "/windir";
    mkdir(windir.c_str(), 0700);
    setenv("VISTREL_WINDIR", windir.c_str(), 1);
    vst::display::HeadlessConfig cfg;
    cfg.width = 2400;
    cfg.height = 1500;
    cfg.bpp = 24;
    vst::PlatformStart(std::make_unique<vst::display::HeadlessBackend>(cfg));
    HINSTANCE hInstance = vst::kernel::ProgramInstance();
    if (!InitApplication(hInstance) || !InitInstance(hInstance, SW_SHOWNORMAL)) {
        std::fprintf(stderr, "targets bench: the frame did not start\n");
        return 1;
    }
    ShowWindow(hwndFrame, SW_SHOWMAXIMIZED);
    const char* magick = std::getenv("MAGICK_THREAD_LIMIT");
    std::printf("TARGET | %-58s | %-44s | %7s | %s\n", "threads",
                Fmt("ours %u (VST_THREADS), Pillow 1, ImageMagick %s", vst::PixelThreads(),
                    magick ? magick : "all cores (OpenMP)")
                    .c_str(),
                "", "");
    std::printf("TARGET | %-58s | %-44s | %7s | %s\n", "path (headless 24-bit display)",
                "measured (medians of >= 5 runs, warm files)", "ratio", "target");

    std::vector<uint32_t> photo = Photo(kW, kH);
    {
        gPhotoFile = WorkDir() + "/photo.bmp";
        gSavedPhoto = WorkDir() + "/photo-saved.bmp";
        HGLOBAL hDib = PackedDib(kW, kH, 24, BI_RGB, {}, Rows24(photo, kW, kH));
        WriteDibFile(gPhotoFile.c_str(), hDib);
        AsReadLeavesIt(gPhotoFile);
        if (want("open")) WriteDibFile(gSavedPhoto.c_str(), hDib);
        GlobalFree(hDib);
    }
    if (want("memory")) PeakMemoryRow(); // first, while the process is small
    if (want("open")) OpenFileRow();
    if (want("open") || want("sweep")) OpenSweepRows(photo);
    if (want("rle")) RleRow();
    if (want("rle") || want("rlesave")) RleSaveGrowthRows(photo);
    lstrcpyn(szFileName, gPhotoFile.c_str(), sizeof(szFileName));
    gPhotoWindow = CreateImageWindow(LoadDibFile(), "photo.bmp");
    if (gPhotoWindow) {
        if (want("reduce")) ReductionRows(photo);
        if (want("save")) SaveRows();
        if (want("scroll")) ScrollRow();
    }
    if (want("region")) RegionRow();
    std::string cleanup = "rm -rf " + WorkDir();
    (void)std::system(cleanup.c_str());
    return 0;
}
