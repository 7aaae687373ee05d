// The screenshot portal's PNG file into a surface (libpng), within the limits of
// x11_portal.h, and the path of the file: URI that names it. These read bytes
// that another program wrote; the fuzz target runs this file as it is.
#include "display/x11/x11_portal.h"
#include <csetjmp>
#include <cstring>
#include <png.h>

namespace vst::display::x11 {

namespace {

void PngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void PngWarning(png_structp, png_const_charp) {}

struct PngReader {
    const std::vector<uint8_t>* in;
    size_t at = 0;
    static void Read(png_structp png, png_bytep data, png_size_t n) {
        auto* self = static_cast<PngReader*>(png_get_io_ptr(png));
        if (n > self->in->size() - self->at) png_error(png, "short");
        std::memcpy(data, self->in->data() + self->at, n);
        self->at += n;
    }
};

// Decodes into `img` as 8-bit RGB, three bytes a pixel at the start of each row
// of the surface's own pixels (four bytes a pixel), then widens each row in
// place from its end. The blocks live with the caller, so that nothing is lost
// when libpng jumps back here.
bool ReadPng(png_structp png, png_infop pi, Surface& img, std::vector<png_bytep>& rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_user_limits(png, kMaxPortalSide, kMaxPortalSide);
    png_read_info(png, pi);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, pi);
    png_uint_32 w = png_get_image_width(png, pi), h = png_get_image_height(png, pi);
    if (w == 0 || h == 0 || uint64_t(w) * h > kMaxPortalPixels) png_error(png, "size");
    if (png_get_rowbytes(png, pi) != size_t(w) * 3 || png_get_channels(png, pi) != 3)
        png_error(png, "format");
    img = Surface(int(w), int(h), 24);
    rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y)
        rows[y] = reinterpret_cast<png_bytep>(&img.pixels[size_t(y) * w]);
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    for (png_uint_32 y = 0; y < h; ++y) {
        uint8_t* row = rows[y];
        for (png_uint_32 x = w; x-- > 0;) { // backwards: pixel x's bytes are not yet overwritten
            uint32_t px =
                uint32_t(row[x * 3]) << 16 | uint32_t(row[x * 3 + 1]) << 8 | row[x * 3 + 2];
            std::memcpy(row + size_t(x) * 4, &px, 4);
        }
    }
    return true;
}

} // namespace

bool PortalPngToSurface(const std::vector<uint8_t>& file, Surface& out) {
    if (file.size() < 8 || png_sig_cmp(file.data(), 0, 8)) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    png_infop pi = png ? png_create_info_struct(png) : nullptr;
    if (!pi) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    PngReader reader{&file};
    png_set_read_fn(png, &reader, PngReader::Read);
    Surface img;
    std::vector<png_bytep> rows;
    bool ok = ReadPng(png, pi, img, rows);
    png_destroy_read_struct(&png, &pi, nullptr);
    if (!ok) return false;
    out = std::move(img);
    return true;
}

} // namespace vst::display::x11
