// Fuzzes the clipboard import: the bytes another program offers as image/png
// or image/bmp become a packed DIB in the block the paste hands the decoders,
// with the limits the program pastes with (core/limits.h): a picture above the
// image limit is refused from its header, before any block is asked for.
// Whatever comes out must be a DIB whose every pixel can be read, and a PNG's
// DIB must survive our own PNG export and import unchanged.
#include "core/limits.h"
#include "display/x11/clipimage.h"
#include "dibcodec/dibcodec.h"
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace vst;

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

void CheckReadable(const std::vector<uint8_t>& dib) {
    dib::DibInfo info;
    Check(dib::ParseHeader(dib.data(), dib.size(), false, info) == dib::ParseError::Ok);
    size_t at = size_t(info.headerSize) + info.tableBytes;
    Check(at <= dib.size());
    dib::Decoded img;
    Check(dib::Decode(info, dib.data() + at, dib.size() - at, img, limits::kMaxImagePixels));
}

// A PNG whose header promises more than 1 M pixels and no more than the limit:
// it decodes, only slowly under the sanitizers (seconds each, past the time
// limit on a busy machine), and finds nothing a smaller one would not. One
// above the limit runs: it must be refused from its header, at once.
uint64_t PngPixels(const std::vector<uint8_t>& b) {
    if (b.size() < 24 || b[12] != 'I' || b[13] != 'H' || b[14] != 'D' || b[15] != 'R') return 0;
    auto be32 = [&](size_t at) {
        return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 |
               b[at + 3];
    };
    return uint64_t(be32(16)) * be32(20);
}

bool HugePng(uint64_t pixels) {
    return pixels > (uint64_t(1) << 20) && pixels <= limits::kMaxImagePixels;
}

// The same for a BMP file promising more than 4 M pixels within the limit: its
// decode is cheap per pixel but a large one runs for seconds under the sanitizers.
uint64_t BmpPixels(const std::vector<uint8_t>& b) {
    if (b.size() < 26 || b[0] != 'B' || b[1] != 'M') return 0;
    auto le = [&](size_t at, int n) {
        uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i)
            v = v << 8 | b[at + i];
        return v;
    };
    uint64_t w, h;
    if (le(14, 4) == 12) {
        w = le(18, 2);
        h = le(20, 2);
    } else {
        w = uint64_t(std::abs(int64_t(int32_t(le(18, 4)))));
        h = uint64_t(std::abs(int64_t(int32_t(le(22, 4)))));
    }
    return w * h;
}

bool HugeBmp(uint64_t pixels) {
    return pixels > (uint64_t(1) << 22) && pixels <= limits::kMaxImagePixels;
}

// The paste's way in: the DIB decoded into a block asked for once its size is
// known (as the clipboard asks KERNEL for it); empty when refused.
template <typename Reader>
std::vector<uint8_t> IntoBlock(Reader read, const std::vector<uint8_t>& bytes, bool& tooLarge) {
    std::vector<uint8_t> block;
    int asked = 0;
    bool ok = read(
        bytes,
        [&](size_t n) {
            ++asked;
            block.assign(n, 0xCD); // fresh memory, as a block not asked to be zeroed
            return block.data();
        },
        &tooLarge);
    Check(asked <= 1);
    if (tooLarge) Check(asked == 0); // refused from its header, before any block
    if (!ok) block.clear();
    return block;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    std::vector<uint8_t> fromPng;
    bool tooLarge = false;
    uint64_t pngPixels = PngPixels(bytes), bmpPixels = BmpPixels(bytes);
    if (!HugePng(pngPixels)) fromPng = IntoBlock(display::x11::PngToDibBlock, bytes, tooLarge);
    Check(!tooLarge || fromPng.empty());
    if (pngPixels > limits::kMaxImagePixels) Check(fromPng.empty());
    if (!fromPng.empty()) {
        CheckReadable(fromPng);
        Check(fromPng[14] == 24); // 24 bits a pixel
        if (fromPng.size() < (1u << 20))
            Check(display::x11::PngToDib(display::x11::DibToPng(fromPng)) == fromPng);
    }
    std::vector<uint8_t> fromBmp;
    if (!HugeBmp(bmpPixels)) fromBmp = IntoBlock(display::x11::BmpFileToDibBlock, bytes, tooLarge);
    if (bmpPixels > limits::kMaxImagePixels) Check(fromBmp.empty());
    if (!fromBmp.empty()) CheckReadable(fromBmp);
    return 0;
}
