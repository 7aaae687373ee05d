// The DIB codec's speed: decoding a large 24-bit DIB and a large RLE8 DIB
// (against a memcpy of the decoded size), and RLE8 / RLE4 encoding of a
// screen-sized image, from indices and from colours reduced to a palette.
#include "dibcodec/dibcodec.h"
#include <benchmark/benchmark.h>
#include <cstring>
#include <random>

using namespace vst;
using namespace vst::dib;

namespace {

DibInfo Info(int w, int h, int bits, uint32_t comp) {
    DibInfo info;
    info.width = w;
    info.height = h;
    info.bitCount = uint16_t(bits);
    info.compression = comp;
    info.headerSize = kInfoHeaderSize;
    return info;
}

// A screen-like image of indices below `colours`: flat panels, a gradient,
// and lines of small varied detail (text), top-down.
std::vector<uint8_t> ScreenIndices(int w, int h, int colours) {
    std::mt19937 rng(1);
    std::vector<uint8_t> v(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        uint8_t* row = v.data() + size_t(y) * size_t(w);
        int band = (y / 40) % 4;
        for (int x = 0; x < w; ++x) {
            uint8_t c;
            if (band == 0)
                c = uint8_t((x / 50 + y / 40) % colours); // panels
            else if (band == 1)
                c = uint8_t((x * colours / w) % colours); // gradient
            else if (band == 2 && (y % 12) < 9 && (x % 300) < 240)
                c = uint8_t(rng() % 4 == 0 ? rng() % colours : 0); // text on a background
            else
                c = 7 % colours;
            row[x] = c;
        }
    }
    return v;
}

std::vector<Rgb> Palette(int n) {
    std::vector<Rgb> p;
    for (int i = 0; i < n; ++i)
        p.push_back(Rgb{uint8_t(i * 41), uint8_t(i * 97 + 13), uint8_t(255 - i * 7)});
    return p;
}

void Rates(benchmark::State& state, double inBytes, double outBytes) {
    using benchmark::Counter;
    double n = double(state.iterations());
    state.counters["in_MB/s"] = Counter(n * inBytes / 1e6, Counter::kIsRate);
    state.counters["out_MB/s"] = Counter(n * outBytes / 1e6, Counter::kIsRate);
}

void BM_Decode24(benchmark::State& state) {
    const int w = 8000, h = 6000;
    std::vector<uint8_t> bits(RowBytes(w, 24) * h);
    std::mt19937 rng(2);
    for (auto& b : bits)
        b = uint8_t(rng());
    DibInfo info = Info(w, h, 24, kBiRgb);
    for (auto _ : state) {
        Decoded d;
        Decode(info, bits.data(), bits.size(), d);
        benchmark::DoNotOptimize(d.rgb.data());
    }
    Rates(state, double(bits.size()), double(w) * h * 4);
}
BENCHMARK(BM_Decode24)->Unit(benchmark::kMillisecond);

void BM_DecodeRle8(benchmark::State& state) {
    const int w = 4000, h = 4000;
    auto idx = ScreenIndices(w, h, 256);
    std::vector<uint8_t> bits;
    EncodeIndices(idx.data(), w, h, 8, kBiRle8, bits);
    DibInfo info = Info(w, h, 8, kBiRle8);
    for (auto _ : state) {
        Decoded d;
        Decode(info, bits.data(), bits.size(), d);
        benchmark::DoNotOptimize(d.index.data());
    }
    Rates(state, double(bits.size()), double(w) * h);
    state.counters["stream_MB"] = double(bits.size()) / 1e6;
}
BENCHMARK(BM_DecodeRle8)->Unit(benchmark::kMillisecond);

// The yardstick: copying the decoded size (a fresh buffer each time, as the decoders make).
void BM_MemcpyDecodedSize(benchmark::State& state) {
    const size_t bytes = size_t(state.range(0));
    std::vector<uint8_t> src(bytes, 1);
    for (auto _ : state) {
        std::vector<uint8_t> dst(bytes);
        std::memcpy(dst.data(), src.data(), bytes);
        benchmark::DoNotOptimize(dst.data());
    }
    Rates(state, double(bytes), double(bytes));
}
BENCHMARK(BM_MemcpyDecodedSize)
    ->Arg(8000 * 6000 * 4)
    ->Arg(4000 * 4000)
    ->Unit(benchmark::kMillisecond);

void BM_EncodeRle(benchmark::State& state) {
    const int w = 1920, h = 1080;
    const int bits = int(state.range(0));
    const uint32_t comp = bits == 8 ? kBiRle8 : kBiRle4;
    auto idx = ScreenIndices(w, h, 1 << bits);
    std::vector<uint8_t> out;
    for (auto _ : state) {
        out.clear();
        EncodeIndices(idx.data(), w, h, bits, comp, out);
        benchmark::DoNotOptimize(out.data());
    }
    Rates(state, double(w) * h, double(out.size()));
    state.counters["ratio"] = double(out.size()) / double(RowBytes(w, bits) * h);
}
BENCHMARK(BM_EncodeRle)->Arg(8)->Arg(4)->Unit(benchmark::kMillisecond);

// Colour reduction to a palette and RLE encoding, as GetDIBits does it.
void BM_ReduceAndEncodeRle(benchmark::State& state) {
    const int w = 1920, h = 1080;
    const int bits = int(state.range(0));
    const uint32_t comp = bits == 8 ? kBiRle8 : kBiRle4;
    auto pal = Palette(1 << bits);
    auto idx = ScreenIndices(w, h, 1 << bits);
    std::vector<uint32_t> rgb(idx.size());
    for (size_t i = 0; i < idx.size(); ++i)
        rgb[i] = PackRgb(pal[idx[i]]) ^ (i % 3); // near, not exact
    std::vector<uint8_t> out;
    for (auto _ : state) {
        out.clear();
        Encode(rgb.data(), w, h, pal, bits, comp, out);
        benchmark::DoNotOptimize(out.data());
    }
    Rates(state, double(w) * h * 4, double(out.size()));
}
BENCHMARK(BM_ReduceAndEncodeRle)->Arg(8)->Arg(4)->Unit(benchmark::kMillisecond);

} // namespace
