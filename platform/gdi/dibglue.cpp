// DIBs and device bitmaps: CreateDIBitmap, GetDIBits, SetDIBits,
// SetDIBitsToDevice, StretchDIBits and LoadBitmap on top of the DIB codec. The
// readable size of every block comes from the memory manager, so nothing reads or
// writes past the block the program handed over.
#include "gdi/dib/dibcodec.h"
#include "gdi/gdi_private.h"
#include "kernel/kernel_internal.h"
#include "kernel/resources.h"
#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>

namespace vst::gdi {
namespace {

bool g_sizeUnreported = false; // SetDibSizeUnreported

constexpr size_t kUnknownBlock = size_t(1) << 30;

// Bytes readable (or writable) at p: the rest of its memory block (0 at its
// end), or a generous bound for memory the platform does not manage (the stack,
// static data).
size_t Avail(const void* p) {
    if (!p) return 0;
    size_t n;
    return kernel::ManagedBytes(p, n) ? n : kUnknownBlock;
}

// Device pixels for the decoded image, through the DC's palette on palette devices.
Surface ToDevice(const dib::Decoded& dec, const dib::DibInfo& di, bool palColors, const DcObj* dc,
                 int bpp) {
    Surface out(dec.width, dec.height, bpp, 0);
    uint16_t hdc = dc ? dc->self : 0;
    if (dec.indexed) {
        std::array<uint32_t, 256> lut{};
        uint32_t black = RgbToPixel(dc, Rgb{}, bpp);
        for (size_t i = 0; i < 256; ++i) {
            if (palColors)
                lut[i] = i < di.indices.size() ? ColorToPixel(hdc, PALETTEINDEX(di.indices[i]), bpp)
                                               : black;
            else
                lut[i] = i < di.colors.size() ? RgbToPixel(dc, di.colors[i], bpp) : black;
        }
        for (size_t i = 0; i < out.pixels.size(); ++i)
            out.pixels[i] = lut[dec.index[i]];
        return out;
    }
    if (bpp >= 24) {
        for (size_t i = 0; i < out.pixels.size(); ++i)
            out.pixels[i] = dec.rgb[i] & 0xFFFFFF;
        return out;
    }
    std::unordered_map<uint32_t, uint32_t> cache;
    for (size_t i = 0; i < out.pixels.size(); ++i) {
        uint32_t v = dec.rgb[i] & 0xFFFFFF;
        auto it = cache.find(v);
        if (it == cache.end()) it = cache.emplace(v, RgbToPixel(dc, UnpackRgb(v), bpp)).first;
        out.pixels[i] = it->second;
    }
    return out;
}

bool ParseInfo(const BITMAPINFO* info, UINT usage, dib::DibInfo& di) {
    if (!info) return false;
    return dib::ParseHeader(reinterpret_cast<const uint8_t*>(info), Avail(info),
                            usage == DIB_PAL_COLORS, di);
}

// Decodes `di` (whose height may be a band's) from bits.
bool DecodeBits(const dib::DibInfo& di, const void* bits, dib::Decoded& dec) {
    if (!bits) return false;
    return dib::Decode(di, static_cast<const uint8_t*>(bits), Avail(bits), dec, kMaxBitmapPixels);
}

// A memory DC holding a temporary bitmap of the given pixels; frees both when done.
struct TempDc {
    HDC dc = 0;
    HBITMAP bmp = 0;
    HGDIOBJ old = 0;
    TempDc(const Surface& pixels) {
        dc = CreateCompatibleDC(0);
        bmp = CreateBitmap(pixels.width, pixels.height, 1, UINT(pixels.bpp), nullptr);
        if (!dc || !bmp) return;
        *BitmapSurface(bmp) = pixels;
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
    dib::Decoded dec;
    if (!dib::Decode(di, from, avail, dec, kMaxBitmapPixels)) return false;
    px = ToDevice(dec, di, usage == DIB_PAL_COLORS, &dc, DcBpp(dc));
    return true;
}

// Writes `band` rows of `s`, from row topRow down, as uncompressed DIB rows
// (bottom-up, each padded with zeros to four bytes) of 24 bits, or of 8 bits
// holding the pixels' own indices.
void WriteRowsDirect(const Surface& s, int topRow, int band, int bitCount, uint8_t* out) {
    size_t rowBytes = size_t(dib::RowBytes(s.width, bitCount));
    size_t w = size_t(s.width);
    // The colours of a palette device's pixels, looked up once.
    std::array<uint32_t, 256> lut{};
    bool indexed = s.bpp == 1 || s.bpp == 4 || s.bpp == 8;
    if (bitCount == 24 && indexed)
        for (size_t i = 0; i < lut.size(); ++i)
            lut[i] = PackRgb(PixelToRgb(uint32_t(i), s.bpp));
    uint32_t indexMask = indexed ? PixelMask(s.bpp) : 0;
    for (int r = 0; r < band; ++r) {
        const uint32_t* src = &s.pixels[size_t(topRow + band - 1 - r) * w];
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
            for (size_t x = 0; x < w; ++x) {
                uint32_t v = src[x];
                d[3 * x] = uint8_t(v);
                d[3 * x + 1] = uint8_t(v >> 8);
                d[3 * x + 2] = uint8_t(v >> 16);
            }
            used = 3 * w;
        }
        std::memset(d + used, 0, rowBytes - used);
    }
}

} // namespace

void SetDibSizeUnreported(bool on) {
    g_sizeUnreported = on;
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
    dib::Decoded dec;
    if (init & CBM_INIT) {
        if (!ParseInfo(info, usage, di) || !DecodeBits(di, bits, dec)) return 0;
        if (dec.width != width || dec.height != height) {
            // The bits follow their own header; the bitmap takes the header's size.
            width = dec.width;
            height = dec.height;
        }
    }
    HDC screen = 0;
    if (!hdc) hdc = screen = CreateScreenDc();
    HBITMAP bmp = CreateCompatibleBitmap(hdc, width, height);
    if (bmp && (init & CBM_INIT)) {
        BitmapObj* b = FindBitmap(bmp, "CreateDIBitmap");
        if (!dec.indexed && b->surf.bpp >= 24 && dec.rgb.size() == b->surf.pixels.size()) {
            // Decoded colours are already this device's pixels: take them as they are.
            for (uint32_t& v : dec.rgb)
                v &= 0xFFFFFF;
            b->surf.pixels = std::move(dec.rgb);
        } else {
            DcObj* target = FindDc(hdc, "CreateDIBitmap");
            Surface px = ToDevice(dec, di, usage == DIB_PAL_COLORS, target, b->surf.bpp);
            b->surf.pixels = std::move(px.pixels);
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
    const Surface& s = b->surf;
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
    // are written row by row straight from the bitmap into the caller's block.
    bool direct =
        bits && compression == BI_RGB && (bitCount == 24 || (sameIndices && bitCount == 8));
    bool needEncode = !direct && (bits || compression != BI_RGB);
    if (needEncode && sameIndices) {
        std::vector<uint8_t> idx(size_t(s.width) * size_t(band));
        for (int y = 0; y < band; ++y)
            for (int x = 0; x < s.width; ++x)
                idx[size_t(y) * size_t(s.width) + size_t(x)] = uint8_t(s.at(x, topRow + y));
        if (!dib::EncodeIndices(idx.data(), s.width, band, bitCount, compression, encoded))
            return 0;
    } else if (needEncode) {
        std::vector<uint32_t> rgb(size_t(s.width) * size_t(band));
        for (int y = 0; y < band; ++y)
            for (int x = 0; x < s.width; ++x)
                rgb[size_t(y) * size_t(s.width) + size_t(x)] =
                    PackRgb(PixelToRgb(s.at(x, topRow + y), s.bpp));
        if (!dib::Encode(rgb.data(), s.width, band, table, bitCount, compression, encoded))
            return 0;
    }
    size_t sizeImage = compression == BI_RGB
                           ? size_t(dib::RowBytes(s.width, bitCount)) * size_t(band)
                           : encoded.size();
    if (bits && (direct ? sizeImage : encoded.size()) > Avail(bits)) return 0;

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
    if (direct)
        WriteRowsDirect(s, topRow, band, bitCount, static_cast<uint8_t*>(bits));
    else if (bits)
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
    dib::Decoded dec;
    if (!DecodeBits(di, bits, dec)) return 0;
    Surface px = ToDevice(dec, di, usage == DIB_PAL_COLORS, dc, b->surf.bpp);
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
    TempDc tmp(px);
    if (!tmp.ok()) return 0;
    // Destination row y + j shows DIB row ySrc + cy - 1 - j, which is row
    // hi - 1 - (ySrc + cy - 1 - j) of the decoded copy.
    int bandTop = hi - ySrc - cy;
    BitBlt(hdc, x, y, cx, cy, tmp.dc, xSrc, bandTop, SRCCOPY);
    return band;
}

int StretchDIBits(HDC hdc, int xDst, int yDst, int cxDst, int cyDst, int xSrc, int ySrc, int cxSrc,
                  int cySrc, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
    DcObj* dc = FindDc(hdc, "StretchDIBits");
    if (!dc) return 0;
    dib::DibInfo di;
    if (!ParseInfo(info, usage, di) || !bits) return 0;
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
    TempDc tmp(px);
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
    if (!dib::ParseHeader(r->data, r->size, false, di)) return 0;
    size_t off = di.headerSize + di.tableBytes;
    if (off > r->size) return 0;
    auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(r->data);
    return CreateDIBitmap(0, header, CBM_INIT, r->data + off,
                          reinterpret_cast<const BITMAPINFO*>(r->data), DIB_RGB_COLORS);
}
