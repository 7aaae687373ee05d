// vsticonpng: the program's icon resource as a PNG of any size, for the desktop's
// icon themes. It compiles the icon as vstrc does (RT_ICON), paints its pixels
// with the VGA colours and resamples them by area, so the whole-number sizes keep
// every pixel sharp and the others blend only at the edges of pixels.
//   vsticonpng <icon.ico.txt> <size> <out.png>
#include "core/surface.h"
#include "lexer.h"
#include "script.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <png.h>
#include <string>
#include <vector>

namespace {

struct Rgba {
    double r = 0, g = 0, b = 0, a = 0; // colour premultiplied by alpha
};

// The RT_ICON layout: WORD width, height, 4; the AND mask (1 = transparent);
// rows of 4-bit pixels, high nibble leftmost.
std::vector<Rgba> Pixels(const std::vector<uint8_t>& icon, int& w, int& h) {
    w = icon[0] | icon[1] << 8;
    h = icon[2] | icon[3] << 8;
    size_t maskStride = size_t(w + 7) / 8, pixStride = size_t(w + 1) / 2;
    const uint8_t* mask = icon.data() + 6;
    const uint8_t* pix = mask + maskStride * size_t(h);
    std::vector<Rgba> out(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (mask[size_t(y) * maskStride + size_t(x) / 8] & (0x80 >> (x % 8))) continue;
            uint8_t two = pix[size_t(y) * pixStride + size_t(x) / 2];
            const vst::Rgb& c = vst::kVga16[x % 2 ? two & 15 : two >> 4];
            out[size_t(y) * size_t(w) + size_t(x)] = Rgba{double(c.r), double(c.g), double(c.b), 1};
        }
    return out;
}

// Each target pixel averages the source area it covers.
std::vector<uint8_t> Resample(const std::vector<Rgba>& src, int w, int h, int size) {
    std::vector<uint8_t> out(size_t(size) * size_t(size) * 4);
    double sx = double(w) / size, sy = double(h) / size;
    for (int dy = 0; dy < size; ++dy)
        for (int dx = 0; dx < size; ++dx) {
            double y0 = dy * sy, y1 = (dy + 1) * sy, x0 = dx * sx, x1 = (dx + 1) * sx;
            Rgba sum;
            for (int y = int(y0); y < std::min(h, int(std::ceil(y1))); ++y) {
                double wy = std::min(y1, y + 1.0) - std::max(y0, double(y));
                for (int x = int(x0); x < std::min(w, int(std::ceil(x1))); ++x) {
                    double wt = wy * (std::min(x1, x + 1.0) - std::max(x0, double(x)));
                    const Rgba& p = src[size_t(y) * size_t(w) + size_t(x)];
                    sum.r += p.r * wt;
                    sum.g += p.g * wt;
                    sum.b += p.b * wt;
                    sum.a += p.a * wt;
                }
            }
            uint8_t* o = &out[(size_t(dy) * size_t(size) + size_t(dx)) * 4];
            double area = sx * sy;
            if (sum.a > 0) {
                o[0] = uint8_t(std::lround(sum.r / sum.a));
                o[1] = uint8_t(std::lround(sum.g / sum.a));
                o[2] = uint8_t(std::lround(sum.b / sum.a));
            }
            o[3] = uint8_t(std::lround(255 * std::min(1.0, sum.a / area)));
        }
    return out;
}

bool WritePng(const char* path, const std::vector<uint8_t>& rgba, int size) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    if (info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, f);
        png_set_IHDR(png, info, png_uint_32(size), png_uint_32(size), 8, PNG_COLOR_TYPE_RGBA,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < size; ++y)
            png_write_row(png, &rgba[size_t(y) * size_t(size) * 4]);
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0 && ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: vsticonpng <icon.ico.txt> <size> <out.png>\n");
        return 2;
    }
    int size = std::atoi(argv[2]);
    if (size < 1 || size > 1024) {
        std::fprintf(stderr, "vsticonpng: size must be 1 to 1024\n");
        return 2;
    }
    try {
        int w = 0, h = 0;
        std::vector<Rgba> pixels = Pixels(rc::IconFromText(argv[1]), w, h);
        if (!WritePng(argv[3], Resample(pixels, w, h, size), size)) {
            std::fprintf(stderr, "vsticonpng: cannot write %s\n", argv[3]);
            return 1;
        }
    } catch (const rc::Error& e) {
        std::fprintf(stderr, "vsticonpng: %s\n", e.what());
        return 1;
    }
    return 0;
}
