// Large pixel work split over worker threads: rows cut into a few bands, each
// band done by a thread of its own, all joined before returning. Only work of
// several megapixels is split; each band's result must not depend on how the
// rows are cut, so the output is the same as one thread's.
#pragma once
#include <algorithm>
#include <cstddef>
#include <thread>
#include <utility>
#include <vector>

namespace vst {

// Pixels below which one thread does it all.
constexpr size_t kParallelPixels = size_t(2) << 20;

// Calls band(first, last) over [0, rows) in bands; `pixels` is the work's size.
template <typename F> void ForRowBands(int rows, size_t pixels, F band) {
    unsigned hw = std::thread::hardware_concurrency();
    int n = int(std::min<unsigned>(hw ? hw : 1, 4));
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
