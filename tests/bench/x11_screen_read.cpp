// Benchmark: a full-screen read (1920 x 1080) through the X11 backend's
// readScreen against a bare XShmGetImage of the same rectangle, the limit of
// what the server can give. Prints both and their ratio.
// It needs a 1920x1080x24 X screen; without one it starts a private Xvfb itself:
//   tests/kit/x11/with_xvfb.sh --size 1920x1080x24 build/tests/platform/x11/x11_screen_read_bench
#include <benchmark/benchmark.h> // before Xlib, whose macros clash with C++ names
#include "display/x11/x11_internal.h"
#include "bench_xvfb.h"
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

using namespace vst;
using namespace vst::display;

namespace {

constexpr int kWidth = bench::kXvfbWidth, kHeight = bench::kXvfbHeight;

x11::X11Backend* gBackend = nullptr;

void BM_BackendReadScreen(benchmark::State& state) {
    Surface out;
    for (auto _ : state) {
        gBackend->readScreen(Rect{0, 0, kWidth, kHeight}, out);
        benchmark::DoNotOptimize(out.pixels.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(BM_BackendReadScreen)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareXShmGetImage(benchmark::State& state) {
    bench::BareShmImage image;
    for (auto _ : state) {
        image.grab();
        benchmark::DoNotOptimize(image.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(BM_BareXShmGetImage)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps each benchmark's time per iteration for the ratio at the end.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                perIteration[r.benchmark_name()] = r.real_accumulated_time / double(r.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> perIteration;
};

} // namespace

int main(int argc, char** argv) {
    if (!bench::OnBenchScreen(argc, argv, "x11 bench")) return 1;
    auto backend = x11::X11Backend::Open(nullptr);
    if (!backend) return 1;
    gBackend = backend.get();
    // Something other than black on the screen.
    SurfaceDesc desc;
    desc.rect = Rect{0, 0, kWidth, kHeight};
    desc.title = "bench";
    SurfaceId id = gBackend->createSurface(desc);
    Surface px(kWidth, kHeight, 24);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            px.at(x, y) = uint32_t(x * 131 + y * 977) & 0xffffff;
    gBackend->present(id, px, px.bounds());
    gBackend->showSurface(id, true);
    Surface warm;
    gBackend->readScreen(Rect{0, 0, kWidth, kHeight}, warm);

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double ours = reporter.perIteration["BM_BackendReadScreen/real_time"];
    double bare = reporter.perIteration["BM_BareXShmGetImage/real_time"];
    if (ours > 0 && bare > 0)
        std::printf("readScreen 1920x1080: %.2f ms, bare XShmGetImage: %.2f ms, ratio %.2f\n",
                    ours * 1e3, bare * 1e3, ours / bare);
    backend.reset();
    return 0;
}
