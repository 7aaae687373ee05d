// The image files of the X clipboard: a packed DIB as image/bmp (the file
// header in front) and as image/png (libpng), and the way back from the files
// other programs offer to a packed DIB. Nothing here speaks to the X server.
#include "display/x11/clipimage.h"
#include "core/limits.h"
#include "dibcodec/dibcodec.h"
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

void Put16(std::vector<uint8_t>& v, uint16_t x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}

} // namespace

// A bitmap file of a packed DIB: the 14-byte file header in front. Empty if the
// DIB's header cannot be read.
std::vector<uint8_t> DibToBmpFile(const std::vector<uint8_t>& dib) {
    dib::DibInfo info;
    if (dib::ParseHeader(dib.data(), dib.size(), false, info) != dib::ParseError::Ok) return {};
    std::vector<uint8_t> out;
    out.reserve(dib.size() + 14);
    out.push_back('B');
    out.push_back('M');
    Put32(out, uint32_t(dib.size() + 14));
    Put32(out, 0);
    Put32(out, 14 + info.headerSize + info.tableBytes);
    out.insert(out.end(), dib.begin(), dib.end());
    return out;
}

// The packed DIB of a bitmap file (its file header removed, in place); empty if
// it is none or its header asks for more pixels than the limit.
std::vector<uint8_t> BmpFileToDib(std::vector<uint8_t> file, bool* tooLarge) {
    if (tooLarge) *tooLarge = false;
    if (file.size() < 14 + 12 || file[0] != 'B' || file[1] != 'M') return {};
    dib::DibInfo info;
    if (dib::ParseHeader(file.data() + 14, file.size() - 14, false, info) != dib::ParseError::Ok)
        return {};
    // The header first: the decoder takes it within the limit, or nothing is made.
    if (!dib::Decodable(info, limits::kMaxImagePixels)) {
        if (tooLarge)
            *tooLarge = uint64_t(info.width) * uint64_t(info.height) > limits::kMaxImagePixels;
        return {};
    }
    // A file whose bits do not follow the table directly: close the gap.
    uint32_t off = Le32(&file[10]);
    size_t packed = 14 + info.headerSize + info.tableBytes;
    if (packed > file.size()) return {};
    if (off > packed && off <= file.size())
        file.erase(file.begin() + ptrdiff_t(packed), file.begin() + ptrdiff_t(off));
    file.erase(file.begin(), file.begin() + 14);
    return file;
}

namespace {

// libpng reports through these: quietly back to the caller's setjmp.
void PngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void PngWarning(png_structp, png_const_charp) {}

struct PngWriter {
    std::vector<uint8_t>* out;
    static void Write(png_structp png, png_bytep data, png_size_t n) {
        auto* self = static_cast<PngWriter*>(png_get_io_ptr(png));
        self->out->insert(self->out->end(), data, data + n);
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

// A PNG of a packed DIB (RGB, 8 bits a channel); empty if it cannot be decoded.
std::vector<uint8_t> DibToPng(const std::vector<uint8_t>& dibBlock) {
    dib::DibInfo info;
    if (dib::ParseHeader(dibBlock.data(), dibBlock.size(), false, info) != dib::ParseError::Ok)
        return {};
    size_t bitsAt = size_t(info.headerSize) + info.tableBytes;
    if (bitsAt > dibBlock.size()) return {};
    dib::Decoded img;
    if (!dib::Decode(info, dibBlock.data() + bitsAt, dibBlock.size() - bitsAt, img)) return {};
    std::vector<uint8_t> rgb(size_t(img.width) * size_t(img.height) * 3);
    for (size_t i = 0; i < size_t(img.width) * size_t(img.height); ++i) {
        uint32_t c = 0;
        if (img.indexed) {
            uint8_t k = img.index[i];
            if (k < info.colors.size()) c = PackRgb(info.colors[k]);
        } else {
            c = img.rgb[i];
        }
        rgb[i * 3] = uint8_t(c >> 16);
        rgb[i * 3 + 1] = uint8_t(c >> 8);
        rgb[i * 3 + 2] = uint8_t(c);
    }
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    png_infop pi = png ? png_create_info_struct(png) : nullptr;
    if (!pi) {
        png_destroy_write_struct(&png, nullptr);
        return {};
    }
    PngWriter writer{&out};
    std::vector<png_bytep> rows(size_t(img.height));
    for (int y = 0; y < img.height; ++y)
        rows[size_t(y)] = &rgb[size_t(y) * size_t(img.width) * 3];
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &pi);
        return {};
    }
    png_set_write_fn(png, &writer, PngWriter::Write, PngWriter::Flush);
    png_set_IHDR(png, pi, png_uint_32(img.width), png_uint_32(img.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 1);
    png_write_info(png, pi);
    png_write_image(png, rows.data());
    png_write_end(png, pi);
    png_destroy_write_struct(&png, &pi);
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

// Reads the PNG into `dib` (a 24-bit packed DIB): the header first, refused
// above the image limit before anything of its size is allocated; then each
// row, of an interlaced picture each row of each pass, straight into its place
// in the DIB. The blocks live with the caller, so that nothing of them is lost
// when libpng jumps back here.
bool ReadPng(png_structp png, png_infop pi, std::vector<uint8_t>& dib, std::vector<uint8_t>& rgba,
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
    dib.clear();
    dib.reserve(40 + stride * h);
    Put32(dib, 40);
    Put32(dib, w);
    Put32(dib, h);
    Put16(dib, 1);
    Put16(dib, 24);
    Put32(dib, 0);
    Put32(dib, uint32_t(stride * h));
    Put32(dib, 2835);
    Put32(dib, 2835);
    Put32(dib, 0);
    Put32(dib, 0);
    dib.resize(40 + stride * h, 0);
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

// A 24-bit packed DIB of a PNG (alpha composited over white); empty if it is
// none or its header asks for more pixels than the limit.
std::vector<uint8_t> PngToDib(const std::vector<uint8_t>& file, bool* tooLarge) {
    if (tooLarge) *tooLarge = false;
    if (file.size() < 8 || png_sig_cmp(file.data(), 0, 8)) return {};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    png_infop pi = png ? png_create_info_struct(png) : nullptr;
    if (!pi) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return {};
    }
    PngReader reader{&file};
    png_set_read_fn(png, &reader, PngReader::Read);
    std::vector<uint8_t> dib, rgba;
    bool big = false;
    bool ok = false;
    try {
        ok = ReadPng(png, pi, dib, rgba, big);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    png_destroy_read_struct(&png, &pi, nullptr);
    if (tooLarge) *tooLarge = big;
    if (!ok) return {};
    return dib;
}

} // namespace vst::display::x11
