// BitBlt of a full-HD 32-bit rectangle between memory DCs against memcpy of the
// same bytes; the "ratio" counter is BitBlt time over memcpy time.
#include "core/backend.h"
#include "gdi/gdi_internal.h"
#include "windows.h"
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <vector>

namespace {

// The stub screen, both bitmaps and the memcpy buffers all take their size from these: 1920 * 1080
// * 4 = 8,294,400 bytes, so the ratio compares equal amounts of pixel data.
constexpr int kW = 1920, kH = 1080;

// A display that shows nothing: the blit runs between memory DCs, so what matters here is the
// screen's size and depth, and the other calls are stubbed with fixed answers.
class BenchBackend : public vst::display::Backend {
  public:
    vst::display::ScreenInfo screen() const override {
        vst::display::ScreenInfo s;
        s.width = kW;
        s.height = kH;
        // CreateCompatibleBitmap takes its depth from the screen DC, so this is what makes the
        // bitmaps four bytes a pixel, as the byte counts below assume.
        s.bpp = 32;
        return s;
    }
    void setSystemPalette(const std::vector<vst::Rgb>&) override {}
    vst::display::SurfaceId createSurface(const vst::display::SurfaceDesc&) override { return 1; }
    void destroySurface(vst::display::SurfaceId) override {}
    void setSurfaceRect(vst::display::SurfaceId, const vst::Rect&) override {}
    void setSurfaceTitle(vst::display::SurfaceId, const std::string&) override {}
    void showSurface(vst::display::SurfaceId, bool) override {}
    void raiseSurface(vst::display::SurfaceId, bool) override {}
    void present(vst::display::SurfaceId, const vst::Surface&, const vst::Rect&) override {}
    bool readScreen(const vst::Rect& r, vst::Surface& out) override {
        out = vst::Surface(r.width(), r.height(), 32);
        return true;
    }
    void setOverlay(const std::vector<vst::Rect>&) override {}
    vst::display::CursorId standardCursor(vst::display::StdCursor) override { return 1; }
    vst::display::CursorId defineCursor(const vst::display::CursorImage&) override { return 1; }
    void setCursor(vst::display::CursorId) override {}
    void grabPointer(bool) override {}
    vst::Point pointerPos() override { return {}; }
    void hitTest(vst::Point, vst::display::SurfaceId& a, vst::display::ForeignId& b) override {
        a = 0, b = 0;
    }
    bool foreignInfo(vst::display::ForeignId, ForeignInfo&) override { return false; }
    bool raiseForeign(vst::display::ForeignId) override { return false; }
    void clipboardOwn(const std::vector<uint16_t>&) override {}
    void clipboardDisown() override {}
    void clipboardAnswer(uint32_t, const std::vector<uint8_t>&) override {}
    std::vector<uint16_t> clipboardForeignFormats() override { return {}; }
    bool clipboardFetch(uint16_t, std::vector<uint8_t>&) override { return false; }
    bool pollEvent(vst::display::Event&) override { return false; }
    void waitEvent() override {}
};

// Seconds per memcpy of the bitmap's pixel bytes, measured once.
double MemcpySeconds() {
    // The static's initialiser runs on the first call only; later calls, such as when the library
    // re-enters BM_BitBlt32 with another iteration count, get the stored figure without another
    // 300 ms.
    static double secs = [] {
        // Filling both vectors touches their pages beforehand, so the timed copies don't pay for
        // first-touch page faults.
        std::vector<uint32_t> a(size_t(kW) * kH, 0x123456), b(a.size());
        auto t0 = std::chrono::steady_clock::now();
        int n = 0;
        // The clock is checked before each copy, so the last one may end past 300 ms. The elapsed
        // time is read again below to count that overrun: 150 copies in 301.5 ms give 2.01 ms
        // each.
        while (std::chrono::steady_clock::now() - t0 < std::chrono::milliseconds(300)) {
            std::memcpy(b.data(), a.data(), a.size() * 4);
            benchmark::DoNotOptimize(b.data());
            ++n;
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / n;
    }();
    return secs;
}

void BM_Memcpy(benchmark::State& state) {
    std::vector<uint32_t> a(size_t(kW) * kH, 0x123456), b(a.size());
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * 4);
        benchmark::DoNotOptimize(b.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(a.size()) * 4);
}

void BM_BitBlt32(benchmark::State& state) {
    // The backend outlives this function, which the library may enter several times, so set-up
    // happens only on the first entry.
    if (!vst::display::HasBackend()) {
        vst::display::SetBackend(std::make_unique<BenchBackend>());
        vst::gdi::InitGdi();
    }
    HDC scr = vst::gdi::CreateScreenDc();
    HDC a = CreateCompatibleDC(scr), b = CreateCompatibleDC(scr);
    HBITMAP ba = CreateCompatibleBitmap(scr, kW, kH), bb = CreateCompatibleBitmap(scr, kW, kH);
    HGDIOBJ oa = SelectObject(a, ba), ob = SelectObject(b, bb);
    double total = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        BitBlt(b, 0, 0, kW, kH, a, 0, 0, SRCCOPY);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    // The cast comes first so that the product is 64-bit; in a 32-bit int it would overflow from
    // 259 iterations on.
    state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * 4);
    // Mean blit time over mean memcpy time: 0.5 s over 250 iterations is 2 ms, and against a 1.6
    // ms memcpy that gives 1.25.
    state.counters["ratio"] = (total / double(state.iterations())) / MemcpySeconds();
    // The original bitmaps go back first, because GDI does not delete a bitmap that is still
    // selected into a DC.
    SelectObject(a, oa);
    SelectObject(b, ob);
    DeleteObject(ba);
    DeleteObject(bb);
    DeleteDC(a);
    DeleteDC(b);
    DeleteDC(scr);
}

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BitBlt32)->Unit(benchmark::kMillisecond);

} // namespace
