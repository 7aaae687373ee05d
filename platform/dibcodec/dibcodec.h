// The DIB codec: parses DIB headers and colour tables, decodes DIB bits (1, 4, 8
// and 24 bits; BI_RGB, BI_RLE8, BI_RLE4; info and core headers) into pixels, and
// encodes pixels into DIB bits (the same forms), reducing colours to a palette by
// nearest match. Pure functions on byte ranges: never reads past `avail` bytes,
// never writes past its outputs, refuses sizes that overflow.
// GDI's CreateDIBitmap, GetDIBits, SetDIBits, SetDIBitsToDevice and StretchDIBits
// are built on it.
#pragma once
#include "core/limits.h"
#include "core/surface.h"
#include <array>
#include <utility>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vst::dib {

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiRle8 = 1;
constexpr uint32_t kBiRle4 = 2;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kCoreHeaderSize = 12;
// The most pixels the decoders make unless told otherwise: the platform's image
// limit (core/limits.h).
constexpr uint64_t kMaxDecodePixels = limits::kMaxImagePixels;

struct DibInfo {
    bool core = false;       // a 12-byte core header (else a 40-byte info header)
    uint32_t headerSize = 0; // 12 or 40
    int32_t width = 0;
    int32_t height = 0; // positive: rows stored bottom-up
    uint16_t planes = 1;
    uint16_t bitCount = 0;    // 1, 4, 8 or 24
    uint32_t compression = 0; // 0 BI_RGB, 1 BI_RLE8, 2 BI_RLE4
    uint32_t sizeImage = 0;
    uint32_t colorCount = 0; // table entries the pixels use: min(table, 2^bitCount); 0 at 24 bits
    uint32_t tableBytes = 0; // bytes the whole table takes in the block (4, 3 or 2 per entry);
                             // the bits of a packed DIB start at headerSize + tableBytes
    std::vector<Rgb> colors; // colorCount entries (DIB_RGB_COLORS)
    std::vector<uint16_t> indices; // colorCount 16-bit indices (DIB_PAL_COLORS)
};

// Why ParseHeader refused a header: the first check it failed, in this order.
enum class ParseError : uint8_t {
    Ok,          // parsed
    ShortHeader, // fewer readable bytes than the header (or than its size field)
    HeaderSize,  // neither a 40-byte info header nor a 12-byte core header
    Width,       // width <= 0
    Height,      // height <= 0 (zero, or rows stored top-down)
    Planes,      // planes != 1
    BitCount,    // not 1, 4, 8 or 24 bits
    Compression, // not BI_RGB, or RLE8 not at 8 bits, or RLE4 not at 4 bits
    ShortTable,  // the colour table does not fit in the readable bytes
};
// A short name of the reason ("bit count", ...), for messages and test output.
const char* ParseErrorName(ParseError e);

// Parses a header and its colour table from `avail` readable bytes. Refuses,
// saying why, a header that is not one the platform decodes (other sizes, bit
// counts, compressions, planes != 1, width or height <= 0, or a table that does
// not fit in avail); `out` is then left empty.
// `palColors`: the table holds 16-bit palette indices (DIB_PAL_COLORS).
// The table has biClrUsed entries (0: 2^bitCount, none at 24 bits; a core header
// always 2^bitCount); entries beyond 2^bitCount are skipped, not read.
ParseError ParseHeader(const uint8_t* info, size_t avail, bool palColors, DibInfo& out);

// Bytes of one uncompressed row: ((width * bitCount + 31) & ~31) / 8; 0 on overflow.
uint64_t RowBytes(int64_t width, int bitCount);

// A decoded image, rows top-down. Palettized DIBs decode to table indices
// (index[], colour table alongside; an index may lie beyond the table when the
// file says so); 24-bit DIBs to 0x00RRGGBB (rgb[]).
struct Decoded {
    int width = 0;
    int height = 0;
    bool indexed = false;
    std::vector<uint8_t> index; // width * height, when indexed (pixels an RLE stream
                                // leaves alone are index 0)
    PixelVector rgb;            // width * height, when not indexed
};

// Decodes the whole image from bits with `avail` readable bytes (a band of rows,
// as SetDIBits takes, decodes with a DibInfo whose height is the band's).
// Uncompressed bits shorter than the image decode as far as they go (the rest 0);
// RLE streams are clipped to the image (runs past the row end, deltas leaving it)
// and stop at end of bitmap, at the end of the data, or when they leave the top.
// False for a DibInfo ParseHeader would refuse, or an image whose pixel count
// exceeds `maxPixels`.
bool Decode(const DibInfo& info, const uint8_t* bits, size_t avail, Decoded& out,
            uint64_t maxPixels = kMaxDecodePixels);
// Whether Decode would take `info` (before any output is made).
bool Decodable(const DibInfo& info, uint64_t maxPixels = kMaxDecodePixels);

// The same decoding straight to 32-bit pixels, into `out` (width * height of
// them, rows top-down, every one written): palettized DIBs through `lut` (table
// index to pixel), pixels an RLE stream leaves alone as `background`; 24-bit
// DIBs as 0x00RRGGBB. False as Decode is.
bool DecodePixels(const DibInfo& info, const uint8_t* bits, size_t avail,
                  const std::array<uint32_t, 256>& lut, uint32_t background, uint32_t* out,
                  uint64_t maxPixels = kMaxDecodePixels);

// Nearest colour of a palette (squared RGB distance, lowest index on ties; only
// the first 256 entries count). Remembers recent answers while the same palette
// is passed again.
uint8_t NearestIndex(const std::vector<Rgb>& palette, Rgb c);

// The same reduction for many pixels against one palette: a copy of the palette
// (first 256 entries), a grid over the colour cube whose cells each list the
// entries that can be nearest to a colour inside them (made when a colour first
// falls in the cell), so a search looks at a handful of entries instead of all
// of them, and a two-way cache of recent answers. A cell that keeps missing the
// cache gets a map of the answers for all of its colours, made at once, and
// from then on its colours are looked up there.
class NearestMatcher {
  public:
    explicit NearestMatcher(const std::vector<Rgb>& palette);
    void Reset(const std::vector<Rgb>& palette);
    const std::vector<Rgb>& palette() const { return palette_; }
    uint8_t operator()(Rgb c) { return Match(PackRgb(c)); }
    // The same for 0x00RRGGBB (higher bits are ignored).
    uint8_t Match(uint32_t rgb) {
        uint32_t cell = CellOf(rgb);
        uint32_t m = maps_[cell];
        if (!(m & kNoMap)) return answers_[m + LocalOf(rgb)];
        return Cached(rgb & 0xFFFFFF, cell);
    }
    // Match for n pixels of `rgb` into `index`.
    void MatchRow(const uint32_t* rgb, size_t n, uint8_t* index);

  private:
    static constexpr uint32_t kSets = 4096;
    static constexpr int kCellBits = 3; // cells 8 values wide: a 32 x 32 x 32 grid
    static constexpr int kSide = 256 >> kCellBits;
    static constexpr uint32_t kCellColours = 1u << (3 * kCellBits);
    static constexpr uint32_t kUnbuilt = 0xFFFFFFFF;
    // A cell without a map: this bit, and the count of its cache misses below it.
    static constexpr uint32_t kNoMap = 0x80000000;
    // Misses after which a cell gets its map, and the most cells that get one.
    static constexpr uint32_t kMapAfter = 24;
    static constexpr size_t kMostMaps = 8192;
    static uint32_t CellOf(uint32_t rgb) {
        return ((rgb >> (16 + kCellBits)) & 31) << 10 | ((rgb >> (8 + kCellBits)) & 31) << 5 |
               ((rgb >> kCellBits) & 31);
    }
    static uint32_t LocalOf(uint32_t rgb) {
        constexpr uint32_t m = (1u << kCellBits) - 1;
        return ((rgb >> 16) & m) << (2 * kCellBits) | ((rgb >> 8) & m) << kCellBits | (rgb & m);
    }
    uint8_t Cached(uint32_t key, uint32_t cell) {
        // An entry is the colour in its low 24 bits and the answer in the high 8;
        // the newer entry of a set comes first.
        uint32_t h = key * 0x9E3779B1u;
        uint32_t* set = &cache_[((h ^ (h >> 16)) & (kSets - 1)) * 2];
        if ((set[0] & 0xFFFFFF) == key) return uint8_t(set[0] >> 24);
        if ((set[1] & 0xFFFFFF) == key) {
            std::swap(set[0], set[1]);
            return uint8_t(set[0] >> 24);
        }
        set[1] = set[0];
        set[0] = key | (uint32_t(Missed(key, cell)) << 24);
        return uint8_t(set[0] >> 24);
    }
    void Load(const std::vector<Rgb>& palette);
    uint8_t Missed(uint32_t key, uint32_t cell);
    uint8_t Search(uint32_t key);
    uint32_t BuildCell(uint32_t cell);
    void MapCell(uint32_t cell);
    std::vector<Rgb> palette_;
    std::vector<uint8_t> distinct_; // the first index of each colour, in index order
    // Their red, green and blue channels: 256 of each, in distinct_'s order.
    std::array<int32_t, 3 * 256> channels_;
    // Per cell: kUnbuilt, or the offset of its candidates in cand_ (high 24
    // bits) and their count - 1 (low 8 bits).
    std::vector<uint32_t> cells_;
    std::vector<uint8_t> cand_; // entry indices, each cell's in index order
    // Per cell: the offset of its map in answers_, or kNoMap and its misses.
    std::vector<uint32_t> maps_;
    std::vector<uint8_t> answers_; // kCellColours answers a map, colours in LocalOf order
    std::array<uint32_t, kSets * 2> cache_;
};

// Encodes a top-down image of 0x00RRGGBB pixels as DIB bits of `bitCount`
// (1, 4, 8, 24) and `compression` (BI_RGB; BI_RLE8 with 8 bits; BI_RLE4 with 4).
// For bitCount <= 8 each pixel is reduced to the nearest entry of `palette`
// (at most 2^bitCount entries). Appends to `out`. False for a compression that
// does not go with the bit count.
bool Encode(const uint32_t* rgbTopDown, int width, int height, const std::vector<Rgb>& palette,
            int bitCount, uint32_t compression, std::vector<uint8_t>& out);
// The same from palette indices already chosen (indexTopDown[i] < 2^bitCount;
// higher bits are ignored).
bool EncodeIndices(const uint8_t* indexTopDown, int width, int height, int bitCount,
                   uint32_t compression, std::vector<uint8_t>& out);
// One row of `n` 0x??RRGGBB pixels (the top byte ignored) as 24-bit DIB pixels:
// 3 * n bytes, blue, green, red each, nothing written past them.
void PackRow24(const uint32_t* rgb, size_t n, uint8_t* out);
// The same bits as Encode with BI_RGB at 1, 4 or 8 bits (rows bottom-up, each
// padded with zeros), written to `bits`, which holds
// RowBytes(width, bitCount) * height bytes. False as Encode is.
bool ReduceInto(const uint32_t* rgbTopDown, int width, int height, const std::vector<Rgb>& palette,
                int bitCount, uint8_t* bits);

} // namespace vst::dib
