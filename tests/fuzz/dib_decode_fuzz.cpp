// Fuzzes the DIB header parser and decoders with whole bitmap files, handed
// over as the program's loader does: everything after the 14-byte file header
// is the block, the bits follow the colour table. Both decoders must give the
// same image; a decoded palettized image is encoded again in its own form and
// must decode to the same indices.
#include "dibcodec/dibcodec.h"
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace vst::dib;

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

// Encodes the decoded indices in the image's own form and decodes them again.
// A check, not a search target: left out of coverage, which keeps runs fast
// (clang's fuzzer builds; the replay builds have no coverage to leave out).
#if defined(__clang__)
#define VST_NO_COVERAGE __attribute__((no_sanitize("coverage")))
#else
#define VST_NO_COVERAGE
#endif
VST_NO_COVERAGE void RoundTrip(const DibInfo& info, Decoded& d) {
    size_t n = d.index.size();
    for (size_t i = 0; i < n; ++i)
        d.index[i] &= uint8_t((1u << info.bitCount) - 1);
    std::vector<uint8_t> bits;
    Check(EncodeIndices(d.index.data(), d.width, d.height, info.bitCount, info.compression, bits));
    Decoded again;
    Check(Decode(info, bits.data(), bits.size(), again, uint64_t(1) << 20));
    Check(again.index == d.index);
}

void DecodeBlock(const std::vector<uint8_t>& block, bool palColors) {
    DibInfo info;
    ParseError why = ParseHeader(block.data(), block.size(), palColors, info);
    // A refusal names its reason, and leaves nothing behind that a caller could use.
    Check(std::string(ParseErrorName(why)) != "unknown");
    if (why != ParseError::Ok) {
        Check(info.width == 0 && info.colors.empty() && info.tableBytes == 0);
        return;
    }
    Check(info.headerSize + uint64_t(info.tableBytes) <= block.size());
    size_t start = info.headerSize + info.tableBytes;
    Decoded d;
    // A cap that keeps the fuzzer within its memory limit.
    if (!Decode(info, block.data() + start, block.size() - start, d, uint64_t(1) << 20)) return;
    size_t n = size_t(d.width) * size_t(d.height);
    Check(d.indexed ? d.index.size() == n : d.rgb.size() == n);
    // The straight-to-pixels decoder gives the same image (through an identity
    // table; the pixels an RLE stream leaves alone are index 0).
    std::array<uint32_t, 256> same{};
    for (uint32_t i = 0; i < 256; ++i)
        same[i] = i;
    std::vector<uint32_t> px(n);
    Check(DecodePixels(info, block.data() + start, block.size() - start, same, 0, px.data(),
                       uint64_t(1) << 20));
    for (size_t i = 0; i < n; ++i)
        Check(px[i] == (d.indexed ? d.index[i] : d.rgb[i]));
    if (d.indexed && n <= (1u << 16)) RoundTrip(info, d);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 14) return 0;
    // An exact-size copy, so any read past the block is caught.
    std::vector<uint8_t> block(data + 14, data + size);
    DecodeBlock(block, false);
    DecodeBlock(block, true);
    return 0;
}
