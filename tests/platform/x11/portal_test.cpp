// The screenshot portal's reply as the X11 backend reads it: every form of PNG
// a portal may write decodes to the same picture, what is not a PNG within the
// limits is refused and leaves the picture alone, the file: URI gives its path,
// and without a session bus the request fails with a reason. (The requests
// themselves, with a real portal and a stand-in, are x11.portal.*.)
#include "display/x11/x11_portal.h"
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <unistd.h>

using namespace vst;
using namespace vst::display::x11;

namespace {

constexpr int kW = 37, kH = 23;

uint32_t Colour(int x, int y) {
    return uint32_t((x * 7) & 255) << 16 | uint32_t((y * 11) & 255) << 8 | uint32_t((x * y) & 255);
}

// A folder of this process's files, removed when it ends.
std::string TempFolder() {
    static char dir[] = "/tmp/vst-portal-test.XXXXXX";
    static bool made = [] {
        if (!mkdtemp(dir)) return false;
        std::atexit([] { std::system((std::string("rm -rf ") + dir).c_str()); });
        return true;
    }();
    return made ? dir : "";
}

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)),
                                std::istreambuf_iterator<char>());
}

// The test picture as a PNG that ImageMagick writes with `options`.
std::vector<uint8_t> Png(const std::string& options) {
    std::string ppm = TempFolder() + "/in.ppm", png = TempFolder() + "/out.png";
    {
        std::ofstream f(ppm, std::ios::binary);
        f << "P6\n" << kW << " " << kH << "\n255\n";
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                uint32_t c = Colour(x, y);
                char rgb[3] = {char(c >> 16), char(c >> 8), char(c)};
                f.write(rgb, 3);
            }
    }
    std::remove(png.c_str());
    std::string cmd = "/usr/bin/convert " + ppm + " " + options + png; // options end in a format:
    if (std::system(cmd.c_str()) != 0) return {};
    return ReadAll(png);
}

struct PngForm {
    const char* name;
    const char* options;
    bool gray; // the picture holds the grey of each colour, not the colour
};

class PortalPng : public ::testing::TestWithParam<PngForm> {};

TEST_P(PortalPng, DecodesToThePictureItHolds) {
    std::vector<uint8_t> file = Png(GetParam().options);
    ASSERT_FALSE(file.empty()) << "ImageMagick wrote no PNG";
    Surface s;
    ASSERT_TRUE(PortalPngToSurface(file, s));
    ASSERT_EQ(s.width, kW);
    ASSERT_EQ(s.height, kH);
    EXPECT_EQ(s.bpp, 24);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            uint32_t px = s.at(x, y);
            if (GetParam().gray) {
                ASSERT_EQ(px >> 16, px & 0xFF) << x << "," << y;
                ASSERT_EQ((px >> 8) & 0xFF, px & 0xFF) << x << "," << y;
            } else {
                ASSERT_EQ(px, Colour(x, y)) << x << "," << y;
            }
        }
}

INSTANTIATE_TEST_SUITE_P(Forms, PortalPng,
                         ::testing::Values(PngForm{"Rgb", "PNG24:", false},
                                           PngForm{"RgbAlpha", "-alpha set PNG32:", false},
                                           PngForm{"Rgb16", "-depth 16 PNG48:", false},
                                           PngForm{"Interlaced", "-interlace PNG PNG24:", false},
                                           PngForm{"Gray", "-colorspace Gray PNG:", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PortalPngRefused, ForBytesThatAreNoPictureWithinTheLimits) {
    std::vector<uint8_t> good = Png("PNG24:");
    ASSERT_GT(good.size(), 100u);
    std::vector<uint8_t> truncated(good.begin(), good.begin() + ptrdiff_t(good.size() / 2));
    std::vector<uint8_t> wide = good; // IHDR's width (bytes 16..19) beyond the side limit
    wide[16] = 0;
    wide[17] = 0;
    wide[18] = 0x75;
    wide[19] = 0x31; // 30001
    std::vector<uint8_t> bmp = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0};
    for (const auto& bytes : {truncated, wide, bmp, std::vector<uint8_t>{}}) {
        Surface s(3, 2, 24, 0xABCDEF);
        EXPECT_FALSE(PortalPngToSurface(bytes, s));
        EXPECT_EQ(s.width, 3) << "the picture is left alone";
        EXPECT_EQ(s.pixels[0], 0xABCDEFu);
    }
}

TEST(FileUri, GivesTheLocalPathOrNothing) {
    struct Case {
        const char* uri;
        const char* path;
    } cases[] = {
        {"file:///tmp/out.png", "/tmp/out.png"},
        {"file://localhost/home/a/Screenshot%20from%202026.png",
         "/home/a/Screenshot from 2026.png"},
        {"file:///tmp/%C3%A9t%C3%A9.png", "/tmp/\xC3\xA9t\xC3\xA9.png"},
        {"file:///tmp/a.png?x=1", "/tmp/a.png"},
        {"file://otherhost/tmp/a.png", ""},
        {"file:tmp/a.png", ""},
        {"http://example.invalid/a.png", ""},
        {"file:///tmp/a%00b.png", ""},
        {"file:///tmp/a%2", ""},
        {"file:///tmp/a%zzb", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileUriPath(c.uri), c.path) << c.uri;
}

TEST(PortalScreenshotRequest, WithoutASessionBusFailsWithItsReason) {
    std::string socket = TempFolder() + "/no-bus";
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socket).c_str(), 1);
    Surface s;
    std::string why;
    EXPECT_FALSE(PortalScreenshot(s, why, 2000));
    EXPECT_NE(why.find("no session bus"), std::string::npos) << why;
    EXPECT_EQ(s.width, 0);
}

} // namespace
