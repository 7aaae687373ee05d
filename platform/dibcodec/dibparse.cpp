// DIB header parsing: tells info and core headers apart, validates the forms the
// platform decodes and reads the colour table (RGB entries or 16-bit palette
// indices), all within the bytes the caller says are readable.
#include "dibcodec/dibcodec.h"
#include "dibcodec/dibio.h"
#include <algorithm>

namespace vst::dib {

uint64_t RowBytes(int64_t width, int bitCount) {
    if (width < 0 || bitCount <= 0 || bitCount > 32) return 0;
    // width < 2^63 and bitCount <= 32: the product fits when width < 2^58.
    if (uint64_t(width) > (uint64_t(1) << 40)) return 0;
    uint64_t bits = uint64_t(width) * uint64_t(bitCount);
    return ((bits + 31) & ~uint64_t(31)) / 8;
}

namespace {

bool SupportedForm(int bitCount, uint32_t compression) {
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24) return false;
    switch (compression) {
    case kBiRgb: return true;
    case kBiRle8: return bitCount == 8;
    case kBiRle4: return bitCount == 4;
    default: return false;
    }
}

} // namespace

bool ValidInfo(const DibInfo& info) {
    return info.width > 0 && info.height > 0 && info.planes == 1 &&
           SupportedForm(info.bitCount, info.compression);
}

bool ParseHeader(const uint8_t* p, size_t avail, bool palColors, DibInfo& out) {
    out = DibInfo{};
    if (!p || avail < 4) return false;
    uint32_t size = Le32(p);
    uint64_t entries = 0;
    if (size == kInfoHeaderSize) {
        if (avail < kInfoHeaderSize) return false;
        out.core = false;
        out.headerSize = size;
        out.width = int32_t(Le32(p + 4));
        out.height = int32_t(Le32(p + 8));
        out.planes = Le16(p + 12);
        out.bitCount = Le16(p + 14);
        out.compression = Le32(p + 16);
        out.sizeImage = Le32(p + 20);
        uint32_t clrUsed = Le32(p + 32);
        entries = clrUsed ? clrUsed : (out.bitCount <= 8 ? (uint64_t(1) << out.bitCount) : 0);
    } else if (size == kCoreHeaderSize) {
        if (avail < kCoreHeaderSize) return false;
        out.core = true;
        out.headerSize = size;
        out.width = int16_t(Le16(p + 4));
        out.height = int16_t(Le16(p + 6));
        out.planes = Le16(p + 8);
        out.bitCount = Le16(p + 10);
        out.compression = kBiRgb;
        entries = out.bitCount <= 8 ? (uint64_t(1) << out.bitCount) : 0;
    } else {
        return false;
    }
    if (!ValidInfo(out)) return false;
    // The table as laid out in the block: its entries decide where the bits start.
    uint64_t entrySize = palColors ? 2 : (out.core ? 3 : 4);
    uint64_t tableBytes = entries * entrySize; // entries < 2^32: no overflow
    if (tableBytes > avail - out.headerSize) return false;
    out.tableBytes = uint32_t(tableBytes);
    // The entries that matter for decoding: at most 2^bitCount, none for 24 bits.
    uint64_t used =
        out.bitCount <= 8 ? std::min<uint64_t>(entries, uint64_t(1) << out.bitCount) : 0;
    out.colorCount = uint32_t(used);
    const uint8_t* t = p + out.headerSize;
    if (palColors) {
        out.indices.resize(used);
        for (uint64_t i = 0; i < used; ++i)
            out.indices[i] = Le16(t + 2 * i);
    } else {
        out.colors.resize(used);
        for (uint64_t i = 0; i < used; ++i) {
            const uint8_t* e = t + i * entrySize;
            out.colors[i] = Rgb{e[2], e[1], e[0]};
        }
    }
    return true;
}

} // namespace vst::dib
