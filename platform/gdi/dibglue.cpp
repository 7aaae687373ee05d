// DIBs and device bitmaps: CreateDIBitmap, GetDIBits, SetDIBits,
// SetDIBitsToDevice, StretchDIBits and LoadBitmap on top of the DIB codec. For
// a block of the memory manager its readable size comes from the manager, so
// nothing reads or writes past it. Memory the platform does not manage (the
// stack, static data) has no size anyone knows: there the bound is a nominal
// 1 GiB, and the header and the scan counts the caller gives are trusted.
#include "core/parallel.h"
#include "dibcodec/dibcodec.h"
#include "gdi/gdi_private.h"
#include "kernel/kernel_internal.h"
#include "kernel/resources.h"
#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>

namespace vst::gdi {
namespace {

bool g_sizeUnreported = false;                 // SetDibSizeUnreported
std::vector<std::string>* g_drawLog = nullptr; // SetDibDrawLog

std::string Quad(int a, int b, int c, int d) {
    return std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) + "," +
           std::to_string(d);
}

constexpr size_t kUnknownBlock = limits::kMaxBlockBytes;

// Bytes readable (or writable) at p: the rest of its memory block (0 at its
// end), or, for memory the platform does not manage (the stack, static data),
// kUnknownBlock (the largest block): a bound in name only, which guards nothing.
size_t Avail(const void* p) {
    if (!p) return 0;
    size_t n;
    return kernel::ManagedBytes(p, n) ? n : kUnknownBlock;
}

// The device pixels of a DIB's 256 possible indices, through the DC's palette on
// palette devices; black past the table.
std::array<uint32_t, 256> TableToDevice(const dib::DibInfo& di, bool palColors, const DcObj* dc,
                                        int bpp) {
    std::array<uint32_t, 256> lut{};
    uint16_t hdc = dc ? dc->self : 0;
    uint32_t black = RgbToPixel(dc, Rgb{}, bpp);
    for (size_t i = 0; i < 256; ++i) {
        if (palColors)
            lut[i] =
                i < di.indices.size() ? ColorToPixel(hdc, PALETTEINDEX(di.indices[i]), bpp) : black;
        else
            lut[i] = i < di.colors.size() ? RgbToPixel(dc, di.colors[i], bpp) : black;
    }
    return lut;
}

// Decodes `di` from `avail` bytes of bits straight into `out` (di.width *
// di.height device pixels of `bpp`, every one written). False when the bits do
// not decode.
bool DecodeInto(const dib::DibInfo& di, const uint8_t* bits, size_t avail, bool palColors,
                const DcObj* dc, int bpp, uint32_t* out) {
    if (di.bitCount <= 8 || bpp >= 24) {
        // Indices through the table (pixels an RLE stream leaves alone are index 0),
        // or colours that are already this device's pixels.
        std::array<uint32_t, 256> lut{};
        if (di.bitCount <= 8) lut = TableToDevice(di, palColors, dc, bpp);
        return dib::DecodePixels(di, bits, avail, lut, lut[0], out, kMaxBitmapPixels);
    }
    // Colours on a palette device: each distinct colour matched once.
    dib::Decoded dec;
    if (!dib::Decode(di, bits, avail, dec, kMaxBitmapPixels)) return false;
    std::unordered_map<uint32_t, uint32_t> cache;
    for (size_t i = 0; i < dec.rgb.size(); ++i) {
        uint32_t v = dec.rgb[i];
        auto it = cache.find(v);
        if (it == cache.end()) it = cache.emplace(v, RgbToPixel(dc, UnpackRgb(v), bpp)).first;
        out[i] = it->second;
    }
    return true;
}

// The same into a new surface of the image's size.
bool DecodeToDevice(const dib::DibInfo& di, const uint8_t* bits, size_t avail, bool palColors,
                    const DcObj* dc, int bpp, Surface& out) {
    if (!dib::Decodable(di, kMaxBitmapPixels)) return false;
    out = Surface(di.width, di.height, bpp, Surface::Unset{});
    return DecodeInto(di, bits, avail, palColors, dc, bpp, out.pixels.data());
}

bool ParseInfo(const BITMAPINFO* info, UINT usage, dib::DibInfo& di) {
    if (!info) return false;
    return dib::ParseHeader(reinterpret_cast<const uint8_t*>(info), Avail(info),
                            usage == DIB_PAL_COLORS, di) == dib::ParseError::Ok;
}

// A memory DC holding a temporary bitmap of the given pixels; frees both when done.
struct TempDc {
    HDC dc = 0;
    HBITMAP bmp = 0;
    HGDIOBJ old = 0;
    explicit TempDc(Surface pixels) {
        dc = CreateCompatibleDC(0);
        bmp = CreateBitmap(pixels.width, pixels.height, 1, UINT(pixels.bpp), nullptr);
        if (!dc || !bmp) return;
        *BitmapSurface(bmp) = std::move(pixels);
        old = SelectObject(dc, bmp);
    }
    ~TempDc() {
        if (dc && old) SelectObject(dc, old);
        if (dc) DeleteDC(dc);
        if (bmp) DeleteObject(bmp);
    }
    bool ok() const { return dc && bmp && old; }
};

// The colour table GetDIBits writes and reduces to for a DC and a bit count.
std::vector<Rgb> OutputTable(const DcObj& dc, int bitCount) {
    std::vector<Rgb> t;
    size_t max = size_t(1) << bitCount;
    PaletteObj* pal = SelectedPalette(dc);
    bool explicitPal =
        pal && !pal->entries.empty() &&
        std::all_of(pal->entries.begin(), pal->entries.end(),
                    [](const PALETTEENTRY& e) { return (e.peFlags & PC_EXPLICIT) != 0; });
    if (explicitPal && Device().pixelBpp <= 8) {
        // The colours the display shows at the indices the entries name.
        int dev = Device().pixelBpp;
        for (size_t i = 0; i < pal->entries.size() && i < max; ++i) {
            const PALETTEENTRY& e = pal->entries[i];
            t.push_back(PixelToRgb(uint32_t(e.peRed | (e.peGreen << 8)) & PixelMask(dev), dev));
        }
        return t;
    }
    // The image's own palette when it fits the depth (an 8-bit table takes the
    // first 256 entries); a larger palette at 1 or 4 bits gives way to the
    // standard colours, which keep far more of the picture than its first entries.
    if (pal && !pal->stock && (bitCount == 8 || pal->entries.size() <= max)) {
        for (size_t i = 0; i < pal->entries.size() && i < max; ++i)
            t.push_back(
                Rgb{pal->entries[i].peRed, pal->entries[i].peGreen, pal->entries[i].peBlue});
        return t;
    }
    switch (bitCount) {
    case 1: return {Rgb{0, 0, 0}, Rgb{255, 255, 255}};
    case 4: return std::vector<Rgb>(kVga16, kVga16 + 16);
    default:
        if (Device().palette) return SysColors(); // what the display shows
        t.assign(256, Rgb{});
        for (int i = 0; i < 10; ++i) {
            t[size_t(i)] = kStaticColors[i];
            t[size_t(246 + i)] = kStaticColors[10 + i];
        }
        return t;
    }
}

// Decodes `rows` DIB rows of `bits` to the DC's pixels. Uncompressed bits start
// `skipRows` rows up from the bottom of the image; RLE streams decode from their
// start. False when the bits run out or do not decode.
bool DecodeForDc(const DcObj& dc, dib::DibInfo di, const void* bits, int skipRows, int rows,
                 UINT usage, Surface& px) {
    const uint8_t* from = static_cast<const uint8_t*>(bits);
    size_t avail = Avail(bits);
    if (di.compression == BI_RGB) {
        uint64_t skip = dib::RowBytes(di.width, di.bitCount) * uint64_t(skipRows);
        if (skip >= avail) return false;
        from += skip;
        avail -= size_t(skip);
    }
    di.height = rows;
    return DecodeToDevice(di, from, avail, usage == DIB_PAL_COLORS, &dc, DcBpp(dc), px);
}

// Where WriteRowsDirect takes its rows: `width` pixels of `bpp` a row, `stride`
// pixels apart from `top` down (a bitmap's rows, or a screen read lent to it,
// whose colours have an unset top byte).
struct RowSource {
    const uint32_t* top;
    size_t stride;
    int width, bpp;
};

// Writes `band` rows of `s`, from its top row down, as uncompressed DIB rows
// (bottom-up, each padded with zeros to four bytes) of 24 bits, or of 8 bits
// holding the pixels' own indices.
void WriteRowsDirect(const RowSource& s, int band, int bitCount, uint8_t* out, int first,
                     int last) {
    size_t rowBytes = size_t(dib::RowBytes(s.width, bitCount));
    size_t w = size_t(s.width);
    // The colours of a palette device's pixels, looked up once.
    std::array<uint32_t, 256> lut{};
    bool indexed = s.bpp == 1 || s.bpp == 4 || s.bpp == 8;
    if (bitCount == 24 && indexed)
        for (size_t i = 0; i < lut.size(); ++i)
            lut[i] = PackRgb(PixelToRgb(uint32_t(i), s.bpp));
    uint32_t indexMask = indexed ? PixelMask(s.bpp) : 0;
    for (int r = first; r < last; ++r) {
        const uint32_t* src = s.top + size_t(band - 1 - r) * s.stride;
        uint8_t* d = out + size_t(r) * rowBytes;
        size_t used = 0;
        if (bitCount == 8) {
            for (size_t x = 0; x < w; ++x)
                d[x] = uint8_t(src[x]);
            used = w;
        } else if (indexed) {
            for (size_t x = 0; x < w; ++x) {
                uint32_t v = lut[src[x] & indexMask];
                d[3 * x] = uint8_t(v);
                d[3 * x + 1] = uint8_t(v >> 8);
                d[3 * x + 2] = uint8_t(v >> 16);
            }
            used = 3 * w;
        } else {
            dib::PackRow24(src, w, d);
            used = 3 * w;
        }
        std::memset(d + used, 0, rowBytes - used);
    }
}

// Encodes `band` rows of `s` from topRow down: the pixels' own indices when
// they are what the table shows, else their colours reduced to the table.
bool EncodeBand(const Surface& s, int topRow, int band, bool sameIndices,
                const std::vector<Rgb>& table, int bitCount, uint32_t compression,
                std::vector<uint8_t>& out) {
    size_t w = size_t(s.width), n = w * size_t(band);
    const uint32_t* px = s.pixels.data() + size_t(topRow) * w;
    if (sameIndices) {
        std::vector<uint8_t> idx(n);
        for (size_t i = 0; i < n; ++i)
            idx[i] = uint8_t(px[i]);
        return dib::EncodeIndices(idx.data(), s.width, band, bitCount, compression, out);
    }
    // Pixels of 24 and 32 bits are their colours already; palette pixels take
    // theirs from a table made once.
    PixelVector rgb;
    if (s.bpp <= 8) {
        std::array<uint32_t, 256> lut{};
        for (size_t i = 0; i < lut.size(); ++i)
            lut[i] = PackRgb(PixelToRgb(uint32_t(i), s.bpp));
        rgb.resize(n);
        for (size_t i = 0; i < n; ++i)
            rgb[i] = lut[px[i] & 255];
        px = rgb.data();
    }
    return dib::Encode(px, s.width, band, table, bitCount, compression, out);
}

// What a sizing call of GetDIBits encoded, with what it was made from: the
// bitmap, the band, the form, the table and a hash of the band's pixels.
struct EncodeKey {
    HBITMAP bitmap;
    int width, bpp, start, band, bitCount;
    uint32_t compression;
    std::vector<Rgb> table;
    uint64_t hash;
    bool operator==(const EncodeKey&) const = default;
};

struct KeptEncoding {
    EncodeKey key;
    std::vector<uint8_t> bits;
};

KeptEncoding& Kept() {
    static KeptEncoding kept{EncodeKey{0, 0, 0, 0, 0, 0, 0, {}, 0}, {}};
    return kept;
}

// A hash of the band's pixels, four words at a time.
uint64_t HashBand(const Surface& s, int topRow, int band) {
    size_t n = size_t(s.width) * size_t(band);
    const uint32_t* p = s.pixels.data() + size_t(topRow) * size_t(s.width);
    uint64_t h[4] = {0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull,
                     0x85EBCA77C2B2AE63ull};
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        for (int k = 0; k < 4; ++k) {
            uint64_t v;
            std::memcpy(&v, p + i + 2 * k, 8);
            h[k] = (h[k] ^ v) * 0xFF51AFD7ED558CCDull;
            h[k] ^= h[k] >> 29;
        }
    }
    uint64_t r = h[0] ^ (h[1] * 3) ^ (h[2] * 5) ^ (h[3] * 7) ^ n;
    for (; i < n; ++i)
        r = (r ^ p[i]) * 0xFF51AFD7ED558CCDull;
    return r ^ (r >> 32);
}

void KeepEncoded(const Surface& s, int topRow, EncodeKey key, const std::vector<uint8_t>& bits) {
    key.hash = HashBand(s, topRow, key.band);
    Kept() = KeptEncoding{std::move(key), bits};
}

// Takes what the last sizing call kept when it was made from the same pixels
// with the same form and table; it is given up either way.
bool TakeEncoded(const Surface& s, int topRow, EncodeKey key, std::vector<uint8_t>& out) {
    KeptEncoding kept = std::move(Kept());
    Kept() = KeptEncoding{EncodeKey{0, 0, 0, 0, 0, 0, 0, {}, 0}, {}};
    if (!kept.key.bitmap) return false;
    key.hash = kept.key.hash;
    if (!(kept.key == key) || HashBand(s, topRow, key.band) != kept.key.hash) return false;
    out = std::move(kept.bits);
    return true;
}

} // namespace

void SetDibSizeUnreported(bool on) {
    g_sizeUnreported = on;
}

void SetDibDrawLog(std::vector<std::string>* log) {
    g_drawLog = log;
}

} // namespace vst::gdi

using namespace vst;
using namespace vst::gdi;

HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage) {
    DcObj* dc = hdc ? FindDc(hdc, "CreateDIBitmap") : nullptr;
    if (hdc && !dc) return 0;
    if (!header || Avail(header) < 12) return 0;
    int32_t width, height;
    if (header->biSize == sizeof(BITMAPCOREHEADER)) {
        auto* core = reinterpret_cast<const BITMAPCOREHEADER*>(header);
        width = core->bcWidth;
        height = core->bcHeight;
    } else if (header->biSize == sizeof(BITMAPINFOHEADER) &&
               Avail(header) >= sizeof(BITMAPINFOHEADER)) {
        width = header->biWidth;
        height = header->biHeight;
    } else {
        return 0;
    }
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767) return 0;
    // Refused before the bits are decoded, so a header claiming a huge image
    // costs no memory.
    if ((long long)width * height > kMaxBitmapPixels) return 0;
    dib::DibInfo di;
    if (init & CBM_INIT) {
        if (!ParseInfo(info, usage, di) || !bits || !dib::Decodable(di, kMaxBitmapPixels)) return 0;
        // The bits follow their own header; the bitmap takes its size.
        width = di.width;
        height = di.height;
    }
    HDC screen = 0;
    if (!hdc) hdc = screen = CreateScreenDc();
    HBITMAP bmp = CreateCompatibleBitmap(hdc, width, height);
    if (bmp && (init & CBM_INIT)) {
        // The bits decode straight into the new bitmap's pixels.
        BitmapObj* b = FindBitmap(bmp, "CreateDIBitmap");
        DcObj* target = FindDc(hdc, "CreateDIBitmap");
        if (!DecodeInto(di, static_cast<const uint8_t*>(bits), Avail(bits), usage == DIB_PAL_COLORS,
                        target, b->surf.bpp, b->surf.pixels.data())) {
            DeleteObject(bmp);
            bmp = 0;
        }
    }
    if (screen) DeleteDC(screen);
    return bmp;
}

int GetDIBits(HDC hdc, HBITMAP hbmp, UINT start, UINT lines, void* bits, BITMAPINFO* info,
              UINT usage) {
    DcObj* dc = FindDc(hdc, "GetDIBits");
    BitmapObj* b = FindBitmap(hbmp, "GetDIBits");
    if (!dc || !b || !info) return 0;
    size_t infoAvail = Avail(info);
    if (infoAvail < 12) return 0;
    bool core = info->bmiHeader.biSize == sizeof(BITMAPCOREHEADER);
    if (!core &&
        (info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER) || infoAvail < sizeof(BITMAPINFOHEADER)))
        return 0;
    int bitCount =
        core ? reinterpret_cast<BITMAPCOREHEADER*>(info)->bcBitCount : info->bmiHeader.biBitCount;
    uint32_t compression = core ? BI_RGB : info->bmiHeader.biCompression;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24) return 0;
    if ((compression == BI_RLE8 && bitCount != 8) || (compression == BI_RLE4 && bitCount != 4))
        return 0;
    if (compression != BI_RGB && compression != BI_RLE8 && compression != BI_RLE4) return 0;
    // A screen read lent to the bitmap gives its 24-bit rows straight from the
    // display's buffer; every other form is made from the bitmap's own pixels.
    bool fromLent = b->lent.first && compression == BI_RGB && bitCount == 24;
    const Surface& s = fromLent ? b->surf : Pixels(*b);
    if (start >= UINT(s.height)) return 0;
    int band = int(std::min<UINT>(lines, UINT(s.height) - start));
    if (band <= 0) return 0;

    std::vector<Rgb> table;
    if (bitCount <= 8) table = OutputTable(*dc, bitCount);
    size_t entries = bitCount <= 8 ? (size_t(1) << bitCount) : 0;
    size_t headerSize = core ? 12 : 40;
    size_t entrySize = usage == DIB_PAL_COLORS ? 2 : (core ? 3 : 4);
    if (headerSize + entries * entrySize > infoAvail) return 0;

    // When the table is exactly what the bitmap's indices show, the indices go out
    // as they are; otherwise the band's colours are reduced to the table.
    int topRow = s.height - int(start) - band;
    bool sameIndices = bitCount <= 8 && s.bpp == bitCount && table.size() == entries;
    for (size_t i = 0; sameIndices && i < entries; ++i)
        sameIndices = table[i] == PixelToRgb(uint32_t(i), s.bpp);
    std::vector<uint8_t> encoded;
    // Uncompressed 24-bit bits, and 8-bit bits whose indices go out as they are,
    // are written row by row straight from the bitmap into the caller's block;
    // so are uncompressed palette bits reduced from a bitmap of colours.
    bool direct =
        bits && compression == BI_RGB && (bitCount == 24 || (sameIndices && bitCount == 8));
    bool reduceDirect = bits && compression == BI_RGB && bitCount <= 8 && !sameIndices &&
                        s.bpp > 8 && !table.empty();
    bool needEncode = !direct && !reduceDirect && (bits || compression != BI_RGB);
    EncodeKey key{hbmp, s.width, s.bpp, int(start), band, bitCount, compression, table, 0};
    if (needEncode && !TakeEncoded(s, topRow, key, encoded) &&
        !EncodeBand(s, topRow, band, sameIndices, table, bitCount, compression, encoded))
        return 0;
    // A sizing call (no bits) of a compressed form keeps what it encoded for the
    // call with bits that follows it.
    if (needEncode && !bits) KeepEncoded(s, topRow, key, encoded);
    size_t sizeImage = compression == BI_RGB
                           ? size_t(dib::RowBytes(s.width, bitCount)) * size_t(band)
                           : encoded.size();
    if (bits && (direct || reduceDirect ? sizeImage : encoded.size()) > Avail(bits)) return 0;
    if (reduceDirect &&
        !dib::ReduceInto(s.pixels.data() + size_t(topRow) * size_t(s.width), s.width, band, table,
                         bitCount, static_cast<uint8_t*>(bits)))
        return 0;

    // Header and colour table.
    // The caller's header stays as it was but for the size of the bits.
    if (!core) info->bmiHeader.biSizeImage = bits || !g_sizeUnreported ? DWORD(sizeImage) : 0;
    uint8_t* tab = reinterpret_cast<uint8_t*>(info) + headerSize;
    for (size_t i = 0; i < entries; ++i) {
        Rgb c = i < table.size() ? table[i] : Rgb{};
        uint8_t* e = tab + i * entrySize;
        if (usage == DIB_PAL_COLORS) {
            uint16_t idx = uint16_t(i);
            std::memcpy(e, &idx, 2);
        } else {
            e[0] = c.b;
            e[1] = c.g;
            e[2] = c.r;
            if (!core) e[3] = 0;
        }
    }
    if (direct) {
        RowSource rows{s.pixels.data() + size_t(topRow) * size_t(s.width), size_t(s.width), s.width,
                       s.bpp};
        if (fromLent) rows = RowSource{b->lent.row(topRow), b->lent.stride, s.width, s.bpp};
        ForRowBands(band, size_t(s.width) * size_t(band), [&](int first, int last) {
            WriteRowsDirect(rows, band, bitCount, static_cast<uint8_t*>(bits), first, last);
        });
    } else if (bits && !reduceDirect)
        std::memcpy(bits, encoded.data(), encoded.size());
    return band;
}

int SetDIBits(HDC hdc, HBITMAP hbmp, UINT start, UINT lines, const void* bits,
              const BITMAPINFO* info, UINT usage) {
    DcObj* dc = FindDc(hdc, "SetDIBits");
    BitmapObj* b = FindBitmap(hbmp, "SetDIBits");
    if (!dc || !b || lines == 0) return 0;
    dib::DibInfo di;
    if (!ParseInfo(info, usage, di)) return 0;
    int fullHeight = di.height;
    if (start >= UINT(fullHeight)) return 0;
    int band = int(std::min<UINT>(lines, UINT(fullHeight) - start));
    di.height = band;
    Surface px;
    if (!bits || !DecodeToDevice(di, static_cast<const uint8_t*>(bits), Avail(bits),
                                 usage == DIB_PAL_COLORS, dc, b->surf.bpp, px))
        return 0;
    Pixels(*b); // the rows not set keep what they hold
    // Band row r (top-down) is DIB row start + band - 1 - r, bitmap row fullHeight - 1 - that.
    for (int r = 0; r < band; ++r) {
        int y = fullHeight - 1 - (int(start) + band - 1 - r);
        if (y < 0 || y >= b->surf.height) continue;
        int w = std::min(px.width, b->surf.width);
        std::memcpy(&b->surf.at(0, y), &px.at(0, r), size_t(w) * 4);
    }
    return band;
}

int SetDIBitsToDevice(HDC hdc, int x, int y, int cx, int cy, int xSrc, int ySrc, UINT start,
                      UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
    if (g_drawLog)
        g_drawLog->push_back("SetDIBitsToDevice " + Quad(x, y, cx, cy) + " <- " +
                             std::to_string(xSrc) + "," + std::to_string(ySrc) + " lines " +
                             std::to_string(start) + "+" + std::to_string(lines));
    DcObj* dc = FindDc(hdc, "SetDIBitsToDevice");
    if (!dc || lines == 0 || cx <= 0 || cy <= 0) return 0;
    dib::DibInfo di;
    if (!ParseInfo(info, usage, di)) return 0;
    if (!bits) return 0;
    int band = int(std::min<UINT>(lines, UINT(di.height)));
    // DIB rows [lo, hi) from the bottom: the band's rows that the destination shows
    // (uncompressed bits need only those; RLE streams decode the whole band).
    int lo = int(start), hi = int(start) + band;
    int skipRows = 0;
    if (di.compression == BI_RGB) {
        int wantLo = std::max(lo, ySrc), wantHi = std::min(hi, ySrc + cy);
        if (wantHi <= wantLo) return band; // none of the band is in the rectangle
        skipRows = wantLo - lo;
        lo = wantLo;
        hi = wantHi;
    }
    Surface px;
    if (!DecodeForDc(*dc, di, bits, skipRows, hi - lo, usage, px)) return 0;
    TempDc tmp(std::move(px));
    if (!tmp.ok()) return 0;
    // Destination row y + j shows DIB row ySrc + cy - 1 - j, which is row
    // hi - 1 - (ySrc + cy - 1 - j) of the decoded copy.
    int bandTop = hi - ySrc - cy;
    // A destination that cannot be drawn on (a printer band without pixels)
    // fails the call.
    if (!BitBlt(hdc, x, y, cx, cy, tmp.dc, xSrc, bandTop, SRCCOPY)) return 0;
    return band;
}

// StretchDIBits of uncompressed bits onto a smaller destination (a band of a
// large image on a printer page): only the rows and columns that the
// nearest-pixel mapping of StretchBlt takes are decoded, one row at a time, so
// the copy is the destination's size, not the source's. The pixels are those
// StretchBlt would pick from the whole source rectangle.
static int ShrinkDIBits(DcObj& dc, int xDst, int yDst, int cxDst, int cyDst, int xSrc, int ySrc,
                        int cxSrc, int cySrc, const void* bits, const dib::DibInfo& di, UINT usage,
                        DWORD rop) {
    Surface picked(cxDst, cyDst, DcBpp(dc), 0);
    std::vector<int> colOf(static_cast<size_t>(cxDst));
    for (int u = 0; u < cxDst; ++u)
        colOf[size_t(u)] = xSrc + int(((2LL * u + 1) * cxSrc) / (2LL * cxDst));
    Surface row;
    int decoded = -1;
    for (int v = 0; v < cyDst; ++v) {
        int fromTop = int(((2LL * v + 1) * cySrc) / (2LL * cyDst));
        int dibRow = ySrc + cySrc - 1 - fromTop; // counted from the bottom
        if (dibRow < 0 || dibRow >= di.height) continue;
        if (dibRow != decoded) {
            if (!DecodeForDc(dc, di, bits, dibRow, 1, usage, row)) return 0;
            decoded = dibRow;
        }
        for (int u = 0; u < cxDst; ++u) {
            int c = colOf[size_t(u)];
            if (c >= 0 && c < row.width) picked.at(u, v) = row.at(c, 0);
        }
    }
    TempDc tmp(std::move(picked));
    if (!tmp.ok() || !BitBlt(dc.self, xDst, yDst, cxDst, cyDst, tmp.dc, 0, 0, rop)) return 0;
    return cySrc;
}

int StretchDIBits(HDC hdc, int xDst, int yDst, int cxDst, int cyDst, int xSrc, int ySrc, int cxSrc,
                  int cySrc, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
    if (g_drawLog)
        g_drawLog->push_back("StretchDIBits " + Quad(xDst, yDst, cxDst, cyDst) + " <- " +
                             Quad(xSrc, ySrc, cxSrc, cySrc));
    DcObj* dc = FindDc(hdc, "StretchDIBits");
    if (!dc) return 0;
    dib::DibInfo di;
    if (!ParseInfo(info, usage, di) || !bits) return 0;
    if (di.compression == BI_RGB && cxDst > 0 && cyDst > 0 && cxSrc > 0 && cySrc > 0 &&
        int64_t(cxSrc) * cySrc > int64_t(cxDst) * cyDst)
        return ShrinkDIBits(*dc, xDst, yDst, cxDst, cyDst, xSrc, ySrc, cxSrc, cySrc, bits, di,
                            usage, rop);
    // Uncompressed bits decode only the rows the source rectangle takes (a band
    // of a large image on a printer page stays small); RLE streams decode whole.
    int rowLo = 0, rowHi = di.height; // DIB rows [rowLo, rowHi), counted from the bottom
    if (di.compression == BI_RGB) {
        int lo = cySrc >= 0 ? ySrc : ySrc + cySrc + 1, n = std::abs(cySrc);
        rowLo = std::clamp(lo, 0, di.height);
        rowHi = std::clamp(lo + n, rowLo, di.height);
        if (rowHi == rowLo) return std::abs(cySrc); // nothing of the image in it
    }
    Surface px;
    if (!DecodeForDc(*dc, di, bits, rowLo, rowHi - rowLo, usage, px)) return 0;
    TempDc tmp(std::move(px));
    if (!tmp.ok()) return 0;
    // DIB source coordinates count rows from the bottom; the copy's top row is rowHi - 1.
    int top = rowHi - ySrc - cySrc;
    if (cySrc < 0) top = rowHi - ySrc - 1;
    if (!StretchBlt(hdc, xDst, yDst, cxDst, cyDst, tmp.dc, xSrc, top, cxSrc, cySrc, rop)) return 0;
    return std::abs(cySrc);
}

HBITMAP LoadBitmap(HINSTANCE, LPCSTR name) {
    const VstResource* r = kernel::FindResourceEntry(name, RT_BITMAP);
    if (!r || !r->data || r->size < 12) return 0;
    dib::DibInfo di;
    if (dib::ParseHeader(r->data, r->size, false, di) != dib::ParseError::Ok) return 0;
    size_t off = di.headerSize + di.tableBytes;
    if (off > r->size) return 0;
    auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(r->data);
    return CreateDIBitmap(0, header, CBM_INIT, r->data + off,
                          reinterpret_cast<const BITMAPINFO*>(r->data), DIB_RGB_COLORS);
}
