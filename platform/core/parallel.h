// Large pixel work split over worker threads: rows cut into a few bands, each
// band done by a thread of its own, all joined before returning. Only work of
// several megapixels is split; each band's result must not depend on how the
// rows are cut, so the output is the same as one thread's.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

namespace vst {

// Pixels below which one thread does it all (a 1920 x 1080 screen is above).
constexpr size_t kParallelPixels = size_t(1) << 20;
constexpr unsigned kMaxPixelThreads = 4;

// The threads that large pixel work may use, this one included: the machine's
// cores, at most four, or what VST_THREADS says (1 to 4), which the
// benchmarks use to show the one-thread figure beside the usual one.
inline unsigned PixelThreads() {
    static const unsigned n = [] {
        unsigned hw = std::thread::hardware_concurrency();
        unsigned cores = std::clamp(hw ? hw : 1u, 1u, kMaxPixelThreads);
        const char* env = std::getenv("VST_THREADS");
        if (!env || !*env) return cores;
        char* end = nullptr;
        unsigned long v = std::strtoul(env, &end, 10);
        return *end == 0 && v >= 1 ? unsigned(std::min<unsigned long>(v, kMaxPixelThreads)) : cores;
    }();
    return n;
}

// Calls band(first, last) over [0, rows) in bands; `pixels` is the work's size.
template <typename F> void ForRowBands(int rows, size_t pixels, F band) {
    int n = int(PixelThreads());
    if (pixels < kParallelPixels || n < 2 || rows < 2 * n) {
        band(0, rows);
        return;
    }
    std::vector<std::thread> workers;
    int per = (rows + n - 1) / n;
    std::vector<std::pair<int, int>> inline_; // bands no thread could be made for
    for (int k = 1; k < n; ++k) {
        int first = k * per, last = std::min(rows, first + per);
        if (first >= last) continue;
        try {
            workers.emplace_back([=] { band(first, last); });
        } catch (...) {
            inline_.emplace_back(first, last);
        }
    }
    band(0, std::min(rows, per));
    for (auto [first, last] : inline_)
        band(first, last);
    for (auto& t : workers)
        t.join();
}

} // namespace vst
