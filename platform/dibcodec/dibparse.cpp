// DIB header parsing: tells info and core headers apart, validates the forms the
// platform decodes and reads the colour table (RGB entries or 16-bit palette
// indices), all within the bytes the caller says are readable.
#include "dibcodec/dibcodec.h"
#include "dibcodec/dibio.h"
#include <algorithm>

namespace vst::dib {

uint64_t RowBytes(int64_t width, int bitCount) {
    if (width < 0 || bitCount <= 0 || bitCount > 32) return 0;
    // No image is 2^40 pixels wide; below that the product with bitCount <= 32
    // stays under 2^45, far from overflowing.
    if (uint64_t(width) > (uint64_t(1) << 40)) return 0;
    uint64_t bits = uint64_t(width) * uint64_t(bitCount);
    return ((bits + 31) & ~uint64_t(31)) / 8;
}

const char* ParseErrorName(ParseError e) {
    switch (e) {
    case ParseError::Ok: return "ok";
    case ParseError::ShortHeader: return "header cut short";
    case ParseError::HeaderSize: return "header size";
    case ParseError::Width: return "width";
    case ParseError::Height: return "height";
    case ParseError::Planes: return "planes";
    case ParseError::BitCount: return "bit count";
    case ParseError::Compression: return "compression";
    case ParseError::ShortTable: return "colour table cut short";
    }
    return "unknown";
}

ParseError CheckInfo(const DibInfo& info) {
    if (info.width <= 0) return ParseError::Width;
    if (info.height <= 0) return ParseError::Height;
    if (info.planes != 1) return ParseError::Planes;
    const int bits = info.bitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return ParseError::BitCount;
    switch (info.compression) {
    case kBiRgb: return ParseError::Ok;
    case kBiRle8: return bits == 8 ? ParseError::Ok : ParseError::Compression;
    case kBiRle4: return bits == 4 ? ParseError::Ok : ParseError::Compression;
    default: return ParseError::Compression;
    }
}

ParseError ParseHeader(const uint8_t* p, size_t avail, bool palColors, DibInfo& out) {
    out = DibInfo{};
    if (!p || avail < 4) return ParseError::ShortHeader;
    uint32_t size = Le32(p);
    uint64_t entries = 0;
    if (size == kInfoHeaderSize) {
        if (avail < kInfoHeaderSize) return ParseError::ShortHeader;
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
        if (avail < kCoreHeaderSize) return ParseError::ShortHeader;
        out.core = true;
        out.headerSize = size;
        out.width = int16_t(Le16(p + 4));
        out.height = int16_t(Le16(p + 6));
        out.planes = Le16(p + 8);
        out.bitCount = Le16(p + 10);
        out.compression = kBiRgb;
        entries = out.bitCount <= 8 ? (uint64_t(1) << out.bitCount) : 0;
    } else {
        return ParseError::HeaderSize;
    }
    if (ParseError e = CheckInfo(out); e != ParseError::Ok) {
        out = DibInfo{};
        return e;
    }
    // The table as laid out in the block: its entries decide where the bits start.
    uint64_t entrySize = palColors ? 2 : (out.core ? 3 : 4);
    uint64_t tableBytes = entries * entrySize; // entries < 2^32: no overflow
    if (tableBytes > avail - out.headerSize) {
        out = DibInfo{};
        return ParseError::ShortTable;
    }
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
    return ParseError::Ok;
}

} // namespace vst::dib
