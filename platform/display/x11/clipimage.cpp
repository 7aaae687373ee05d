// The image files of the X clipboard: a packed DIB as image/bmp (the file
// header in front) and as image/png (libpng), and the way back from the files
// other programs offer to a packed DIB. Nothing here speaks to the X server.
#include "display/x11/clipimage.h"
#include "core/limits.h"
#include "dibcodec/dibcodec.h"
#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstring>
#include <new>
#include <png.h>

namespace vst::display::x11 {

namespace {

uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void Put32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i)
        v.push_back(uint8_t(x >> (8 * i)));
}

} // namespace

bool BmpFileHeader(const uint8_t* dib, size_t size, uint8_t header[14]) {
    dib::DibInfo info;
    if (dib::ParseHeader(dib, size, false, info) != dib::ParseError::Ok) return false;
    std::vector<uint8_t> out{'B', 'M'};
    Put32(out, uint32_t(size + 14));
    Put32(out, 0);
    Put32(out, 14 + info.headerSize + info.tableBytes);
    std::memcpy(header, out.data(), 14);
    return true;
}

// A bitmap file of a packed DIB: the 14-byte file header in front. Empty if the
// DIB's header cannot be read.
std::vector<uint8_t> DibToBmpFile(const std::vector<uint8_t>& dib) {
    uint8_t header[14];
    if (!BmpFileHeader(dib.data(), dib.size(), header)) return {};
    std::vector<uint8_t> out;
    out.reserve(dib.size() + 14);
    out.insert(out.end(), header, header + 14);
    out.insert(out.end(), dib.begin(), dib.end());
    return out;
}

// The packed DIB of a bitmap file written into the block; false if it is none
// or its header asks for more pixels than the limit.
bool BmpFileToDibBlock(const std::vector<uint8_t>& file, const DibBlockFn& block, bool* tooLarge) {
    if (tooLarge) *tooLarge = false;
    if (file.size() < 14 + 12 || file[0] != 'B' || file[1] != 'M') return false;
    dib::DibInfo info;
    if (dib::ParseHeader(file.data() + 14, file.size() - 14, false, info) != dib::ParseError::Ok)
        return false;
    // The header first: the decoder takes it within the limit, or nothing is made.
    if (!dib::Decodable(info, limits::kMaxImagePixels)) {
        if (tooLarge)
            *tooLarge = uint64_t(info.width) * uint64_t(info.height) > limits::kMaxImagePixels;
        return false;
    }
    // A file whose bits do not follow the table directly: the gap is left out.
    uint32_t off = Le32(&file[10]);
    size_t packed = 14 + info.headerSize + info.tableBytes;
    if (packed > file.size()) return false;
    size_t bitsFrom = off > packed && off <= file.size() ? off : packed;
    size_t head = packed - 14, bits = file.size() - bitsFrom;
    uint8_t* dst = block(head + bits);
    if (!dst) return false;
    std::memcpy(dst, file.data() + 14, head);
    if (bits) std::memcpy(dst + head, file.data() + bitsFrom, bits);
    return true;
}

namespace {
// A decoder into a block, with the block a vector of its own.
template <typename Decode>
std::vector<uint8_t> DecodeToVector(Decode decode, const std::vector<uint8_t>& file,
                                    bool* tooLarge) {
    std::vector<uint8_t> dib;
    auto block = [&](size_t n) {
        dib.resize(n);
        return dib.data();
    };
    if (!decode(file, block, tooLarge)) return {};
    return dib;
}
} // namespace

std::vector<uint8_t> BmpFileToDib(const std::vector<uint8_t>& file, bool* tooLarge) {
    return DecodeToVector(BmpFileToDibBlock, file, tooLarge);
}

namespace {

// libpng reports through these: quietly back to the caller's setjmp.
void PngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void PngWarning(png_structp, png_const_charp) {}

struct PngWriter {
    const std::function<bool(const uint8_t*, size_t)>* sink;
    static void Write(png_structp png, png_bytep data, png_size_t n) {
        auto* self = static_cast<PngWriter*>(png_get_io_ptr(png));
        if (!(*self->sink)(data, n)) png_error(png, "sink");
    }
    static void Flush(png_structp) {}
};

struct PngReader {
    const std::vector<uint8_t>* in;
    size_t at = 0;
    static void Read(png_structp png, png_bytep data, png_size_t n) {
        auto* self = static_cast<PngReader*>(png_get_io_ptr(png));
        if (self->at + n > self->in->size()) png_error(png, "short");
        std::memcpy(data, self->in->data() + self->at, n);
        self->at += n;
    }
};

} // namespace

namespace {

// The rows of a packed DIB, top-down, a band at a time, as 0x00RRGGBB pixels
// (a table index past the table is black): uncompressed bits in bands of about
// a million pixels, an RLE stream (which has to be read from its start) whole.
// The blocks live with the caller, so that nothing is lost when libpng jumps.
class DibRows {
  public:
    bool Open(const uint8_t* dib, size_t size) {
        if (dib::ParseHeader(dib, size, false, info_) != dib::ParseError::Ok) return false;
        size_t bitsAt = size_t(info_.headerSize) + info_.tableBytes;
        if (bitsAt > size || !dib::Decodable(info_)) return false;
        bits_ = dib + bitsAt;
        avail_ = size - bitsAt;
        for (size_t k = 0; k < info_.colors.size() && k < lut_.size(); ++k)
            lut_[k] = PackRgb(info_.colors[k]);
        rowBytes_ = size_t(dib::RowBytes(info_.width, info_.bitCount));
        bool rle = info_.compression != dib::kBiRgb;
        band_ = rle ? info_.height
                    : int(std::clamp<int64_t>((int64_t(1) << 20) / info_.width, 1, info_.height));
        return true;
    }
    int width() const { return info_.width; }
    int height() const { return info_.height; }
    // The band of rows from `top` (top-down) into `px`; its row count.
    int Band(int top, PixelVector& px) {
        int rows = std::min(band_, info_.height - top);
        dib::DibInfo band = info_;
        band.height = rows;
        // Rows are stored bottom-up: the band's lowest row comes first.
        size_t at = size_t(info_.height - top - rows) * rowBytes_;
        size_t n = at >= avail_ ? 0 : std::min(avail_ - at, size_t(rows) * rowBytes_);
        if (info_.compression != dib::kBiRgb) n = avail_; // the whole stream: one band
        px.resize(size_t(rows) * size_t(info_.width));
        uint32_t fill = info_.bitCount <= 8 ? lut_[0] : 0; // what index 0 or no data shows
        if (!dib::DecodePixels(band, n ? bits_ + at : bits_, n, lut_, fill, px.data())) return 0;
        return rows;
    }

  private:
    dib::DibInfo info_;
    const uint8_t* bits_ = nullptr;
    size_t avail_ = 0, rowBytes_ = 0;
    int band_ = 1;
    std::array<uint32_t, 256> lut_{};
};

bool EncodePng(png_structp png, png_infop pi, DibRows& src, PixelVector& px,
               std::vector<uint8_t>& rgb) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, pi, png_uint_32(src.width()), png_uint_32(src.height()), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 1);
    png_write_info(png, pi);
    size_t w = size_t(src.width());
    rgb.resize(w * 3);
    for (int top = 0; top < src.height();) {
        int rows = src.Band(top, px);
        if (rows <= 0) return false;
        for (int r = 0; r < rows; ++r) {
            const uint32_t* row = px.data() + size_t(r) * w;
            for (size_t x = 0; x < w; ++x) {
                rgb[x * 3] = uint8_t(row[x] >> 16);
                rgb[x * 3 + 1] = uint8_t(row[x] >> 8);
                rgb[x * 3 + 2] = uint8_t(row[x]);
            }
            png_write_row(png, rgb.data());
        }
        top += rows;
    }
    png_write_end(png, pi);
    return true;
}

} // namespace

// A PNG of a packed DIB (RGB, 8 bits a channel), written through `sink` as it is
// made; false if the DIB cannot be decoded or the sink refuses.
bool WritePng(const uint8_t* dib, size_t size,
              const std::function<bool(const uint8_t*, size_t)>& sink) {
    DibRows src;
    if (!src.Open(dib, size)) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    png_infop pi = png ? png_create_info_struct(png) : nullptr;
    if (!pi) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    PngWriter writer{&sink};
    png_set_write_fn(png, &writer, PngWriter::Write, PngWriter::Flush);
    PixelVector px;
    std::vector<uint8_t> rgb;
    bool ok = false;
    try {
        ok = EncodePng(png, pi, src, px, rgb);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    png_destroy_write_struct(&png, &pi);
    return ok;
}

std::vector<uint8_t> DibToPng(const std::vector<uint8_t>& dibBlock) {
    std::vector<uint8_t> out;
    bool ok = WritePng(dibBlock.data(), dibBlock.size(), [&](const uint8_t* p, size_t n) {
        try {
            out.insert(out.end(), p, p + n);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    });
    if (!ok) return {};
    return out;
}

namespace {

// A row of n 8-bit RGBA pixels composited over white into BGR pixels `step`
// bytes apart.
void OverWhite(const uint8_t* src, uint8_t* dst, png_uint_32 n, size_t step) {
    for (png_uint_32 x = 0; x < n; ++x, dst += step) {
        unsigned a = src[x * 4 + 3];
        for (int c = 0; c < 3; ++c) {
            unsigned v = (src[x * 4 + c] * a + 255 * (255 - a) + 127) / 255;
            dst[2 - c] = uint8_t(v); // B, G, R
        }
    }
}

// Reads the PNG into a 24-bit packed DIB in the block: the header first,
// refused above the image limit before anything of its size is allocated; then
// each row, of an interlaced picture each row of each pass, straight into its
// place in the DIB. The row buffer lives with the caller, so that nothing of it
// is lost when libpng jumps back here.
bool ReadPng(png_structp png, png_infop pi, const DibBlockFn& block, std::vector<uint8_t>& rgba,
             bool& tooLarge) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_user_limits(png, limits::kMaxPngSide, limits::kMaxPngSide);
    png_read_info(png, pi);
    png_uint_32 w = png_get_image_width(png, pi), h = png_get_image_height(png, pi);
    if (w == 0 || h == 0) return false;
    if (uint64_t(w) * h > limits::kMaxImagePixels) {
        tooLarge = true;
        return false;
    }
    bool interlaced = png_get_interlace_type(png, pi) == PNG_INTERLACE_ADAM7;
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_read_update_info(png, pi);
    size_t stride = (size_t(w) * 3 + 3) & ~size_t(3);
    uint8_t* dib = block(40 + stride * h);
    if (!dib) return false;
    // The info header, then zeros (the rows' padding).
    const uint32_t fields[10] = {40,   w, h, 1 | 24u << 16, 0, uint32_t(stride * h), 2835,
                                 2835, 0, 0};
    for (int i = 0; i < 10; ++i)
        for (int k = 0; k < 4; ++k)
            dib[i * 4 + k] = uint8_t(fields[i] >> (8 * k));
    std::memset(dib + 40, 0, stride * h);
    rgba.resize(size_t(w) * 4);
    auto rowAt = [&](png_uint_32 y) { return &dib[40 + size_t(h - 1 - y) * stride]; }; // bottom-up
    if (!interlaced) {
        for (png_uint_32 y = 0; y < h; ++y) {
            png_read_row(png, rgba.data(), nullptr);
            OverWhite(rgba.data(), rowAt(y), w, 3);
        }
    } else {
        // Without libpng's interlace handling each pass comes as a small picture of
        // its own; its pixels go to their places in the whole.
        for (int pass = 0; pass < 7; ++pass) {
            png_uint_32 cols = PNG_PASS_COLS(w, pass), rows = PNG_PASS_ROWS(h, pass);
            if (cols == 0 || rows == 0) continue; // libpng skips an empty pass
            for (png_uint_32 r = 0; r < rows; ++r) {
                png_read_row(png, rgba.data(), nullptr);
                uint8_t* row = rowAt(PNG_ROW_FROM_PASS_ROW(r, pass));
                OverWhite(rgba.data(), row + size_t(PNG_PASS_START_COL(pass)) * 3, cols,
                          size_t(3) << PNG_PASS_COL_SHIFT(pass));
            }
        }
    }
    png_read_end(png, nullptr);
    return true;
}

} // namespace

// A 24-bit packed DIB of a PNG (alpha composited over white) in the block;
// false if it is none or its header asks for more pixels than the limit.
bool PngToDibBlock(const std::vector<uint8_t>& file, const DibBlockFn& block, bool* tooLarge) {
    if (tooLarge) *tooLarge = false;
    if (file.size() < 8 || png_sig_cmp(file.data(), 0, 8)) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    png_infop pi = png ? png_create_info_struct(png) : nullptr;
    if (!pi) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    PngReader reader{&file};
    png_set_read_fn(png, &reader, PngReader::Read);
    std::vector<uint8_t> rgba;
    bool big = false;
    bool ok = false;
    try {
        ok = ReadPng(png, pi, block, rgba, big);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    png_destroy_read_struct(&png, &pi, nullptr);
    if (tooLarge) *tooLarge = big;
    return ok;
}

std::vector<uint8_t> PngToDib(const std::vector<uint8_t>& file, bool* tooLarge) {
    return DecodeToVector(PngToDibBlock, file, tooLarge);
}

} // namespace vst::display::x11
