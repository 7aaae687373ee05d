// Printing: the time and the peak memory of a whole print job (PrintImageJob
// to the PDF printer, banded, fit to the page width) of a 100 x 100 and of a
// 10000 x 10000 24-bit image, each job in a child process of its own. The
// memory is the child's peak resident size less that of a child that only
// makes the same DIB, so the figure is what printing adds to the image: it is
// to stay bounded by the page, not grow with the image. One page is also put
// against ImageMagick's `convert image.bmp -page Letter out.pdf` (ratio printed:
// our time over convert's) and against Pillow saving it as a PDF page, the
// peer that works where ImageMagick's policy refuses PDF. Warm: each figure is the median of
// several runs after one that is not counted. Figures only: nothing here fails on a timing.
#include "bench_program.h"
#include "bitmap/dib.h"
#include "display/headless/headless_backend.h"
#include "hostmain/runtime.h"
#include "kernel/kernel_internal.h"
#include "print/print.h"
#include "base/globals.h"
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Made before any child is forked, so that every child works in it, and
// removed by the parent alone when the benchmarks end.
const vst::bench::ScratchFolder gWork("vst-printbench");

std::string WorkDir() {
    return gWork.path();
}

// A 24-bit packed DIB of w x h pixels of a pattern that does not compress away.
HGLOBAL MakeDib(int w, int h) {
    DWORD row = DibRowSize(DWORD(w), 24);
    HGLOBAL hDib = GlobalAlloc(GHND, 40 + row * DWORD(h));
    BYTE* p = static_cast<BYTE*>(GlobalLock(hDib));
    DibInitInfoHeader(p, w, h, 24);
    BYTE* bits = p + 40;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            BYTE* px = bits + size_t(y) * row + size_t(x) * 3;
            px[0] = BYTE(x * 13 ^ y * 3);
            px[1] = BYTE(x * 5 + y * 71);
            px[2] = BYTE(x * 37 + y * 11);
        }
    GlobalUnlock(hDib);
    return hDib;
}

struct ChildResult {
    double seconds = 0; // of the print job
    long peakKb = 0;    // the child's peak resident size
    bool ok = false;
};

// Runs one job (or, with print false, only the making of the DIB) in a child.
ChildResult RunChild(int w, int h, bool print) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::string windir = WorkDir() + "/windir", out = WorkDir() + "/out";
        std::system(("mkdir -p '" + windir + "' '" + out + "'").c_str());
        std::ofstream(windir + "/WIN.INI") << "[windows]\ndevice=PDF,PDF," << out << "/\n";
        setenv("VISTREL_WINDIR", windir.c_str(), 1);
        std::freopen("/dev/null", "w", stderr); // where each PDF went
        vst::PlatformStart(std::make_unique<vst::display::HeadlessBackend>());
        hInst = vst::kernel::ProgramInstance();
        HGLOBAL hDib = MakeDib(w, h);
        double seconds = 0;
        DWORD mask = 0;
        if (print) {
            RECT rc{0, 0, 0, 0};
            auto t0 = Clock::now();
            mask = PrintImageJob(hDib, &rc, PLACE_FITWIDTH, TRUE, FALSE, "bench");
            seconds = std::chrono::duration<double>(Clock::now() - t0).count();
            std::system(("rm -f '" + out + "'/*.pdf").c_str());
        }
        double msg[2] = {seconds, double(mask)};
        ssize_t n = write(fds[1], msg, sizeof msg);
        _exit(n == sizeof msg && mask == 0 ? 0 : 1);
    }
    close(fds[1]);
    double msg[2] = {0, 0};
    ssize_t n = read(fds[0], msg, sizeof msg);
    close(fds[0]);
    int status = 0;
    struct rusage ru {};
    wait4(pid, &status, 0, &ru);
    ChildResult r;
    r.seconds = msg[0];
    r.peakKb = ru.ru_maxrss;
    r.ok = n == sizeof msg && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

template <class T> T Median(std::vector<T> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Seconds of `convert image.bmp -page Letter out.pdf`, median of `runs`; 0 if
// ImageMagick will not write PDF (some systems' policies forbid it).
double ConvertSeconds(int w, int h, int runs) {
    std::string bmp = WorkDir() + "/page.bmp", pdf = WorkDir() + "/page.pdf";
    std::string ppm = WorkDir() + "/page.ppm";
    {
        std::ofstream f(ppm, std::ios::binary);
        f << "P6\n" << w << " " << h << "\n255\n";
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                char px[3] = {char(x * 37 + y * 11), char(x * 5 + y * 71), char(x * 13 ^ y * 3)};
                f.write(px, 3);
            }
    }
    if (std::system(("convert '" + ppm + "' -type TrueColor BMP3:'" + bmp + "'").c_str()) != 0)
        return 0;
    std::string cmd = "convert '" + bmp + "' -page Letter '" + pdf + "' 2>/dev/null";
    std::vector<double> t;
    for (int i = 0; i <= runs; ++i) {
        auto t0 = Clock::now();
        if (std::system(cmd.c_str()) != 0) return 0;
        if (i > 0) t.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    return Median(t);
}

// Seconds of Pillow putting the same image on a Letter page as a PDF (300 dpi
// over the page width, as ours), timed inside its own process with its start-up
// and read left out, one thread; median of `runs`, 0 if Pillow failed. Pillow
// codes an RGB image in its PDF as JPEG, a lighter job than our lossless page.
double PillowPdfSeconds(int runs) {
    std::string ppm = WorkDir() + "/page.ppm", pdf = WorkDir() + "/pillow.pdf";
    std::string py = WorkDir() + "/pillow-pdf.py";
    std::ofstream(py) << "import sys, time\nfrom PIL import Image\n"
                         "im = Image.open(sys.argv[1]); im.load()\nts = []\n"
                         "for i in range(int(sys.argv[3]) + 1):\n"
                         "    t = time.perf_counter()\n"
                         "    im.save(sys.argv[2], 'PDF', resolution=im.width / 8.0)\n"
                         "    ts.append(time.perf_counter() - t)\n"
                         "ts = sorted(ts[1:])\nprint(ts[len(ts) // 2])\n";
    double t = 0;
    std::string cmd = "/usr/bin/python3 " + py + " " + ppm + " " + pdf + " " + std::to_string(runs);
    if (FILE* f = popen(cmd.c_str(), "r")) {
        if (std::fscanf(f, "%lf", &t) != 1) t = 0;
        pclose(f);
    }
    return t;
}

void PrintJob(benchmark::State& state) {
    int side = int(state.range(0));
    int runs = side > 1000 ? 3 : 7;
    RunChild(side, side, true); // warm-up, not counted
    std::vector<double> seconds;
    std::vector<long> peaks, bases;
    for (auto _ : state) {
        for (int i = 0; i < runs; ++i) {
            ChildResult job = RunChild(side, side, true), base = RunChild(side, side, false);
            if (!job.ok || !base.ok) {
                state.SkipWithError("the print job failed");
                return;
            }
            seconds.push_back(job.seconds);
            peaks.push_back(job.peakKb);
            bases.push_back(base.peakKb);
        }
        state.SetIterationTime(Median(seconds));
    }
    double dibMb = (40.0 + DibRowSize(DWORD(side), 24) * double(side)) / 1e6;
    state.counters["dib_MB"] = dibMb;
    state.counters["peak_MB"] = Median(peaks) / 1024.0;
    state.counters["growth_MB"] = (Median(peaks) - Median(bases)) / 1024.0;
    state.counters["job_ms"] = Median(seconds) * 1e3;
}
BENCHMARK(PrintJob)->Arg(100)->Arg(10000)->Iterations(1)->UseManualTime()->Unit(
    benchmark::kMillisecond);

// One full-width page (a 1200 x 900 image, 2400 x 1800 printer pixels) against
// ImageMagick putting the same image on a Letter page.
void OnePageAgainstConvert(benchmark::State& state) {
    const int w = 1200, h = 900, runs = 5;
    RunChild(w, h, true);
    std::vector<double> seconds;
    for (auto _ : state) {
        for (int i = 0; i < runs; ++i) {
            ChildResult job = RunChild(w, h, true);
            if (!job.ok) {
                state.SkipWithError("the print job failed");
                return;
            }
            seconds.push_back(job.seconds);
        }
        state.SetIterationTime(Median(seconds));
    }
    double ours = Median(seconds), theirs = ConvertSeconds(w, h, runs);
    double pillow = PillowPdfSeconds(runs); // reads the page ConvertSeconds wrote
    if (pillow > 0) {
        state.counters["pillow_ms"] = pillow * 1e3;
        state.counters["ratio_pillow"] = ours / pillow;
    }
    state.counters["ours_ms"] = ours * 1e3;
    if (theirs > 0) {
        state.counters["convert_ms"] = theirs * 1e3;
        state.counters["ratio"] = ours / theirs;
    } else {
        state.SetLabel("convert does not write PDF here (ImageMagick's security policy)");
    }
}
BENCHMARK(OnePageAgainstConvert)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
