// Helpers of the DIB codec tests: little-endian header builders, whole-file
// reading, and running the independent decoders into raw RGB.
#pragma once
#include "gdi/dib/dibcodec.h"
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

inline void Put16(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}
inline void Put32(std::vector<uint8_t>& v, uint32_t x) {
    Put16(v, x & 0xFFFF);
    Put16(v, x >> 16);
}

// A 40-byte info header followed by `table` entries of grey RGBQUADs (entry i: i, i, i).
inline std::vector<uint8_t> InfoHeader(int32_t w, int32_t h, int bits, uint32_t comp = 0,
                                       uint32_t clrUsed = 0, uint32_t table = 0,
                                       uint16_t planes = 1) {
    std::vector<uint8_t> v;
    Put32(v, 40);
    Put32(v, uint32_t(w));
    Put32(v, uint32_t(h));
    Put16(v, planes);
    Put16(v, uint32_t(bits));
    Put32(v, comp);
    Put32(v, 0);
    Put32(v, 0);
    Put32(v, 0);
    Put32(v, clrUsed);
    Put32(v, 0);
    for (uint32_t i = 0; i < table; ++i) {
        uint8_t g = uint8_t(i);
        v.insert(v.end(), {g, g, g, 0});
    }
    return v;
}

inline std::vector<uint8_t> CoreHeader(int16_t w, int16_t h, int bits, uint32_t table = 0) {
    std::vector<uint8_t> v;
    Put32(v, 12);
    Put16(v, uint16_t(w));
    Put16(v, uint16_t(h));
    Put16(v, 1);
    Put16(v, uint32_t(bits));
    for (uint32_t i = 0; i < table; ++i) {
        uint8_t g = uint8_t(i);
        v.insert(v.end(), {g, g, g});
    }
    return v;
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
inline std::vector<uint8_t> BmpFile(const std::vector<uint8_t>& dib, uint32_t offBits) {
    std::vector<uint8_t> f{'B', 'M'};
    Put32(f, uint32_t(dib.size() + 14));
    Put32(f, 0);
    Put32(f, offBits + 14);
    f.insert(f.end(), dib.begin(), dib.end());
    return f;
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
