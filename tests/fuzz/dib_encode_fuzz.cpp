// Fuzzes the DIB encoders with fuzzed dimensions, forms, palettes and pixels:
// whatever they write must decode to the same indices (or, at 24 bits, colours),
// and colour reduction must pick a nearest palette entry.
#include "dibcodec/dibcodec.h"
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace vst;
using namespace vst::dib;

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

struct Form {
    int bits;
    uint32_t comp;
};
// The low bits and the top bit of data[3] both feed the choice: 0x80 is 128, and 128 % 6 = 2 picks
// 8-bit kBiRgb while also setting fromRgb.
constexpr Form kForms[] = {{1, kBiRgb},  {4, kBiRgb},  {8, kBiRgb},
                           {8, kBiRle8}, {4, kBiRle4}, {24, kBiRgb}};

// Squared distance, enough for ordering. The channel differences are ints, so they may go
// negative, and the largest sum, 3 * 255 * 255 = 195075, fits.
int Distance(Rgb a, Rgb b) {
    int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return dr * dr + dg * dg + db * db;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    const int width = 1 + (data[0] | ((data[1] & 1) << 8)); // 1 .. 512
    const int height = 1 + (data[2] & 15);                  // 1 .. 16
    const Form form = kForms[data[3] % 6];
    const bool fromRgb = data[3] & 0x80;
    const int paletteSize = 1 + data[4];
    data += 5;
    size = size - 5;
    // Repeats the remaining input to fill any image size; with none left it gives 0 rather than
    // taking a remainder by zero.
    auto byte = [&](size_t i) { return size ? data[i % size] : uint8_t(0); };

    // Filled by hand because the encoders' output is passed to Decode as bare bits, with no header
    // to parse.
    DibInfo info;
    info.width = width;
    info.height = height;
    info.bitCount = uint16_t(form.bits);
    info.compression = form.comp;
    info.headerSize = kInfoHeaderSize;
    const size_t n = size_t(width) * size_t(height);
    std::vector<uint8_t> bits;
    Decoded d;

    if (form.bits == 24 || fromRgb) {
        std::vector<uint32_t> rgb(n);
        for (size_t i = 0; i < n; ++i)
            rgb[i] = uint32_t(byte(3 * i)) << 16 | uint32_t(byte(3 * i + 1)) << 8 | byte(3 * i + 2);
        std::vector<Rgb> palette;
        for (int i = 0; i < paletteSize; ++i)
            palette.push_back(
                Rgb{byte(size_t(7 * i)), byte(size_t(7 * i + 3)), byte(size_t(7 * i + 5))});
        Check(Encode(rgb.data(), width, height, palette, form.bits, form.comp, bits));
        Check(Decode(info, bits.data(), bits.size(), d));
        if (form.bits == 24) {
            Check(d.rgb == rgb);
            return 0;
        }
        // The palette can outgrow the depth: of 256 entries, 4 bits can index only the first 16.
        size_t usable = std::min<size_t>(palette.size(), size_t(1) << form.bits);
        // Samples at most 64 pixels: 512 x 16 = 8192 gives a step of 129.
        for (size_t i = 0; i < n; i += 1 + n / 64) {
            Rgb c = UnpackRgb(rgb[i]);
            Check(d.index[i] < usable);
            // Compares distances, not indices, since entries can repeat: with 7 input bytes left,
            // every entry is the same colour.
            for (size_t k = 0; k < usable; ++k)
                Check(Distance(palette[d.index[i]], c) <= Distance(palette[k], c));
        }
        return 0;
    }
    std::vector<uint8_t> index(n);
    // Masked to the depth, so 0xAB becomes 0x0B at 4 bits; higher bits could not survive the round
    // trip.
    for (size_t i = 0; i < n; ++i)
        index[i] = uint8_t(byte(i) & ((1u << form.bits) - 1));
    Check(EncodeIndices(index.data(), width, height, form.bits, form.comp, bits));
    // An exact-size copy, so the decoder reading past what was written is caught.
    std::vector<uint8_t> exact(bits);
    exact.shrink_to_fit();
    Check(Decode(info, exact.data(), exact.size(), d));
    Check(d.index == index);
    return 0;
}
