// Helpers of the DIB codec tests: header builders (over bmp_bytes.h), whole-file
// reading, and running the independent decoders into raw RGB.
#pragma once
#include "bmp_bytes.h"
#include "dibcodec/dibcodec.h"
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace dibtest {

// A 40-byte info header followed by `table` entries of grey RGBQUADs (entry i: i, i, i).
inline std::vector<uint8_t> InfoHeader(int32_t w, int32_t h, int bits, uint32_t comp = 0,
                                       uint32_t clrUsed = 0, uint32_t table = 0,
                                       uint16_t planes = 1) {
    vst::test::BmpFields f;
    f.biWidth = w;
    f.biHeight = h;
    f.biPlanes = planes;
    f.biBitCount = uint16_t(bits);
    f.biCompression = comp;
    f.biClrUsed = clrUsed;
    for (uint32_t i = 0; i < table; ++i)
        f.table.push_back((i & 0xFF) * 0x010101u);
    return vst::test::DibHeaderBytes(f);
}

inline std::vector<uint8_t> CoreHeader(int16_t w, int16_t h, int bits, uint32_t table = 0) {
    vst::test::BmpFields f;
    f.biSize = 12;
    f.biWidth = w;
    f.biHeight = h;
    f.biBitCount = uint16_t(bits);
    for (uint32_t i = 0; i < table; ++i)
        f.table.push_back((i & 0xFF) * 0x010101u);
    return vst::test::DibHeaderBytes(f);
}

inline std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A .bmp file: the 14-byte file header in front of a packed DIB.
using vst::test::BmpFileBytes;
inline std::vector<uint8_t> BmpFile(const std::vector<uint8_t>& dib, uint32_t offBits) {
    return BmpFileBytes(dib, offBits);
}

// A fresh directory of this test process under the system temp folder, removed
// when the process ends.
inline std::filesystem::path TempDir() {
    struct Dir {
        std::filesystem::path path;
        Dir() {
            path =
                std::filesystem::temp_directory_path() / ("vst-dib-" + std::to_string(::getpid()));
            std::filesystem::create_directories(path);
        }
        ~Dir() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static Dir dir;
    return dir.path;
}

// Runs a shell command that writes raw top-down RGB bytes to `out`; empty on failure.
inline std::vector<uint8_t> RunToRaw(const std::string& cmd, const std::filesystem::path& out) {
    std::filesystem::remove(out);
    if (std::system(("(" + cmd + ") 2>/dev/null").c_str()) != 0) return {};
    return ReadFile(out.string());
}

inline std::vector<uint8_t> MagickRgb(const std::filesystem::path& bmp) {
    auto out = TempDir() / (bmp.filename().string() + ".im.raw");
    return RunToRaw("/usr/bin/convert '" + bmp.string() + "' -depth 8 rgb:'" + out.string() + "'",
                    out);
}

inline std::vector<uint8_t> PillowRgb(const std::filesystem::path& bmp) {
    auto out = TempDir() / (bmp.filename().string() + ".pil.raw");
    return RunToRaw("/usr/bin/python3 -c \"import sys; from PIL import Image; "
                    "open(sys.argv[2], 'wb').write(Image.open(sys.argv[1]).convert('RGB')."
                    "tobytes())\" '" +
                        bmp.string() + "' '" + out.string() + "'",
                    out);
}

// netpbm: a binary PPM; the raw bytes follow its header.
inline std::vector<uint8_t> NetpbmRgb(const std::filesystem::path& bmp) {
    auto out = TempDir() / (bmp.filename().string() + ".ppm");
    auto ppm = RunToRaw("/usr/bin/bmptopnm '" + bmp.string() + "' | /usr/bin/ppmtoppm > '" +
                            out.string() + "'",
                        out);
    // header: "P6\n<w> <h>\n<max>\n"
    int fields = 0;
    size_t i = 0;
    while (i < ppm.size() && fields < 4) {
        while (i < ppm.size() && isspace(ppm[i]))
            ++i;
        if (i < ppm.size() && ppm[i] == '#') {
            while (i < ppm.size() && ppm[i] != '\n')
                ++i;
            continue;
        }
        while (i < ppm.size() && !isspace(ppm[i]))
            ++i;
        ++fields;
    }
    if (fields < 4 || i >= ppm.size()) return {};
    return std::vector<uint8_t>(ppm.begin() + long(i) + 1, ppm.end());
}

// The decoded image as top-down RGB bytes, indices mapped through `colors`
// (an index beyond the table gives black).
inline std::vector<uint8_t> ToRgb(const vst::dib::Decoded& d, const std::vector<vst::Rgb>& colors) {
    std::vector<uint8_t> v;
    size_t n = size_t(d.width) * size_t(d.height);
    v.reserve(n * 3);
    for (size_t i = 0; i < n; ++i) {
        vst::Rgb c;
        if (d.indexed)
            c = d.index[i] < colors.size() ? colors[d.index[i]] : vst::Rgb{};
        else
            c = vst::UnpackRgb(d.rgb[i]);
        v.insert(v.end(), {c.r, c.g, c.b});
    }
    return v;
}

} // namespace dibtest
