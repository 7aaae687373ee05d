// The one builder of bitmap bytes the tests share: the fields of a file
// header, an info (40-byte) or core (12-byte) header and a colour table, each
// named, laid out little-endian as a packed DIB or a whole .bmp file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vst::test {

struct BmpFields {
    // BITMAPINFOHEADER (biSize 40) or BITMAPCOREHEADER (biSize 12); any other
    // size is written as a core header padded with zeros to biSize bytes.
    uint32_t biSize = 40;
    int32_t biWidth = 0;
    int32_t biHeight = 0; // a core header keeps the low 16 bits
    uint16_t biPlanes = 1;
    uint16_t biBitCount = 24;
    uint32_t biCompression = 0;
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;
    // Colour table entries as 0xRRGGBB: RGBQUADs after an info header,
    // RGBTRIPLEs after a core header.
    std::vector<uint32_t> table;
    // BITMAPFILEHEADER: 0 means "computed" (the file's size; the offset of the
    // bits right after the table).
    uint32_t bfSize = 0;
    uint32_t bfOffBits = 0;
};

inline void PutLe(std::vector<uint8_t>& v, uint32_t x, int bytes) {
    for (int i = 0; i < bytes; ++i)
        v.push_back(uint8_t(x >> (8 * i)));
}

// The header and colour table of a packed DIB.
inline std::vector<uint8_t> DibHeaderBytes(const BmpFields& f) {
    std::vector<uint8_t> v;
    PutLe(v, f.biSize, 4);
    bool info = f.biSize == 40;
    if (info) {
        PutLe(v, uint32_t(f.biWidth), 4);
        PutLe(v, uint32_t(f.biHeight), 4);
        PutLe(v, f.biPlanes, 2);
        PutLe(v, f.biBitCount, 2);
        PutLe(v, f.biCompression, 4);
        PutLe(v, f.biSizeImage, 4);
        PutLe(v, uint32_t(f.biXPelsPerMeter), 4);
        PutLe(v, uint32_t(f.biYPelsPerMeter), 4);
        PutLe(v, f.biClrUsed, 4);
        PutLe(v, f.biClrImportant, 4);
    } else {
        PutLe(v, uint32_t(f.biWidth) & 0xFFFF, 2);
        PutLe(v, uint32_t(f.biHeight) & 0xFFFF, 2);
        PutLe(v, f.biPlanes, 2);
        PutLe(v, f.biBitCount, 2);
        if (f.biSize > 12) v.resize(f.biSize, 0);
    }
    for (uint32_t c : f.table)
        PutLe(v, c, info ? 4 : 3);
    return v;
}

// A packed DIB: the header and table, then the bits.
inline std::vector<uint8_t> DibBytes(const BmpFields& f, const std::vector<uint8_t>& bits) {
    std::vector<uint8_t> v = DibHeaderBytes(f);
    v.insert(v.end(), bits.begin(), bits.end());
    return v;
}

// The 14-byte file header in front of a packed DIB whose bits start
// `offBitsInDib` bytes into it (when bfOffBits is 0).
inline std::vector<uint8_t> BmpFileBytes(const std::vector<uint8_t>& dib, uint32_t offBitsInDib,
                                         uint32_t bfSize = 0, uint32_t bfOffBits = 0) {
    std::vector<uint8_t> v{'B', 'M'};
    PutLe(v, bfSize ? bfSize : uint32_t(dib.size() + 14), 4);
    PutLe(v, 0, 4); // reserved
    PutLe(v, bfOffBits ? bfOffBits : offBitsInDib + 14, 4);
    v.insert(v.end(), dib.begin(), dib.end());
    return v;
}

// A whole .bmp file of the fields and the bits.
inline std::vector<uint8_t> BmpFileBytes(const BmpFields& f, const std::vector<uint8_t>& bits) {
    std::vector<uint8_t> header = DibHeaderBytes(f);
    uint32_t offBits = uint32_t(header.size());
    header.insert(header.end(), bits.begin(), bits.end());
    return BmpFileBytes(header, offBits, f.bfSize, f.bfOffBits);
}

// The bytes of one uncompressed row: ((width * bits + 31) & ~31) / 8.
inline size_t BmpRowBytes(int width, int bits) {
    return ((size_t(width) * size_t(bits) + 31) & ~size_t(31)) / 8;
}

} // namespace vst::test
