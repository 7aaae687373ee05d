// Helpers for the program's scenario tests: a scratch folder, bitmap files
// written and read byte for byte, the frame and its image windows, and a way
// to run a piece of the program inside the platform (an entry that stands in
// for WinMain).
#pragma once
#include "hostmain/runtime.h"
#include "bmp_bytes.h"
#include "harness.h"
#include "bitmap/dib.h"
#include "imagewin/imagewin.h"
#include "resources/resource.h"
#include "base/globals.h"
#include "base/errors.h"
#include "shell/shell.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace kit {

namespace fs = std::filesystem;

// A fresh folder, removed when the object goes.
class TempDir {
  public:
    TempDir() {
        char tmpl[] = "/tmp/vstprogXXXXXX";
        if (mkdtemp(tmpl)) path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// Runs `body` in a child process as an unprivileged user (nobody, when the
// tests run as root, who may write anything) and gives the child's exit
// status: the body's result, 0 for success. Call it before a scenario starts
// (the child is a copy of a process with one thread).
inline int AsUnprivileged(const std::function<int()>& body) {
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(99);
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void Put16(std::string& s, size_t at, uint32_t v) {
    s[at] = char(v & 0xFF);
    s[at + 1] = char((v >> 8) & 0xFF);
}
inline void Put32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s[at + i] = char((v >> (8 * i)) & 0xFF);
}
inline uint32_t Get32(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | uint8_t(s[at + i]);
    return v;
}
inline uint16_t Get16(const std::string& s, size_t at) {
    return uint16_t(uint8_t(s[at]) | (uint8_t(s[at + 1]) << 8));
}

// Changes the named header fields of a file MakeBmp makes (a compression, a
// bit count the bits are not laid out in, a width of 0, ...).
using BmpEdit = std::function<void(vst::test::BmpFields&)>;

// A bitmap file of named header fields (bfSize and bfOffBits computed unless
// set) whose table is followed by `bits`.
inline std::string BmpFile(const vst::test::BmpFields& f, const std::string& bits) {
    std::vector<uint8_t> file =
        vst::test::BmpFileBytes(f, std::vector<uint8_t>(bits.begin(), bits.end()));
    return std::string(file.begin(), file.end());
}

// The header fields MakeBmp writes for an uncompressed picture.
inline vst::test::BmpFields MakeBmpFields(int w, int h, int bits,
                                          const std::vector<uint32_t>& table, bool core = false) {
    vst::test::BmpFields f;
    f.biSize = core ? 12 : 40;
    f.biWidth = w;
    f.biHeight = h;
    f.biBitCount = uint16_t(bits);
    f.table = table;
    if (!core) {
        f.biSizeImage = uint32_t(vst::test::BmpRowBytes(w, bits) * size_t(h));
        // A table shorter than the depth allows says how long it is.
        if (bits <= 8 && table.size() != (size_t(1) << bits)) f.biClrUsed = uint32_t(table.size());
    }
    return f;
}

// The uncompressed bits of a picture, rows bottom-up: the pixel function gives
// a colour-table index (1, 4, 8 bits) or 0xRRGGBB (24).
inline std::string MakeBmpBits(int w, int h, int bits,
                               const std::function<uint32_t(int, int)>& pixel) {
    size_t row = vst::test::BmpRowBytes(w, bits);
    std::string px(row * size_t(h), '\0');
    auto set = [&px](size_t at, uint32_t v) { px[at] = char(uint8_t(px[at]) | uint8_t(v)); };
    for (int y = 0; y < h; ++y) {
        size_t at = size_t(h - 1 - y) * row;
        for (int x = 0; x < w; ++x) {
            uint32_t v = pixel(x, y);
            switch (bits) {
            case 1: set(at + x / 8, (v & 1) << (7 - x % 8)); break;
            case 4: set(at + x / 2, (v & 15) << (x % 2 ? 0 : 4)); break;
            case 8: px[at + x] = char(uint8_t(v)); break;
            default:
                px[at + 3 * x] = char(uint8_t(v & 0xFF));
                px[at + 3 * x + 1] = char(uint8_t((v >> 8) & 0xFF));
                px[at + 3 * x + 2] = char(uint8_t((v >> 16) & 0xFF));
            }
        }
    }
    return px;
}

// An uncompressed bitmap file with an info header (or a core header): the
// pixel function gives a colour-table index (1, 4, 8 bits) or 0xRRGGBB (24),
// laid out at `bits` whatever `edit` makes the header say.
inline std::string MakeBmp(int w, int h, int bits, const std::vector<uint32_t>& table,
                           const std::function<uint32_t(int, int)>& pixel, bool core = false,
                           const BmpEdit& edit = {}) {
    vst::test::BmpFields f = MakeBmpFields(w, h, bits, table, core);
    if (edit) edit(f);
    return BmpFile(f, MakeBmpBits(w, h, bits, pixel));
}

// A 24-bit picture whose every pixel differs from its neighbours.
inline uint32_t Pattern(int x, int y) {
    return (uint32_t(x * 37 + y * 11) & 0xFF) << 16 | (uint32_t(x * 5 + y * 71) & 0xFF) << 8 |
           (uint32_t(x * 13 ^ y * 3) & 0xFF);
}

inline std::vector<uint32_t> Grays(int n) {
    std::vector<uint32_t> t;
    for (int i = 0; i < n; ++i) {
        uint32_t g = n == 1 ? 0 : uint32_t(i * 255 / (n - 1));
        t.push_back(g << 16 | g << 8 | g);
    }
    return t;
}

// A scenario that ends the program when the test is done: the frame is
// closed as the user closes it, so the program frees what it holds.
class Session : public vst::test::Scenario {
  public:
    using vst::test::Scenario::Scenario;
    ~Session() {
        if (!running() || messageBox().has_value() || activeDialog()) return;
        if (hwndFrame && IsWindow(hwndFrame)) {
            PostMessage(hwndFrame, WM_CLOSE, 0, 0);
            waitForExit();
        }
    }
};

// The body that KitMain runs inside the platform, standing in for WinMain.
inline std::function<int()>& Body() {
    static std::function<int()> body;
    return body;
}

// Sets up the program's globals and classes and its frame, then runs the body.
inline int KitMain(uint16_t hInstance, uint16_t, char*, int show) {
    hInst = hInstance;
    if (!InitApplication(hInstance) || !InitInstance(hInstance, show)) return -1;
    return Body()();
}

// Only the body: no classes, no frame.
inline int BareMain(uint16_t hInstance, uint16_t, char*, int) {
    hInst = hInstance;
    return Body()();
}

// The program's own message loop (shell/winmain.cpp), for a body that runs the
// queue as WinMain does.
using ::MessageLoop;

inline HWND Frame(const vst::test::Scenario& sc) {
    return sc.findWindow("VistrelClass");
}

// Starts the program with `args` and opens its frame from the desktop icon.
inline HWND StartRestored(vst::test::Scenario& sc, const std::string& args) {
    sc.start(WinMain, args);
    HWND frame = Frame(sc);
    ShowWindow(frame, SW_RESTORE);
    sc.runUntilIdle();
    return frame;
}

inline std::vector<HWND> ImageWindows(const vst::test::Scenario& sc) {
    return sc.findAll("MDICHILD");
}

// A copy of an image window's record (all zero when it has none).
inline IMAGEDATA Record(HWND hwnd) {
    IMAGEDATA data;
    std::memset(&data, 0, sizeof(data));
    HGLOBAL h = (HGLOBAL)GetWindowWord(hwnd, 0);
    if (!h) return data;
    std::memcpy(&data, GlobalLock(h), sizeof(data));
    GlobalUnlock(h);
    return data;
}

inline bool MenuGrayed(HMENU menu, UINT item, UINT by = MF_BYCOMMAND) {
    return (GetMenuState(menu, item, by) & MF_GRAYED) != 0;
}

// The ledger holds nothing of the program's any more.
inline void ExpectLedgerClean(const vst::test::Scenario& sc) {
    vst::test::LedgerCounts l = sc.ledger();
    std::string details;
    for (auto& d : l.details)
        details += d + "\n";
    EXPECT_EQ(l.lockedBlocks, 0u) << details;
    EXPECT_EQ(l.globalBlocks, 0u) << details;
    EXPECT_EQ(l.gdiObjects, 0u) << details;
    EXPECT_EQ(l.dcs, 0u) << details;
    EXPECT_EQ(l.procInstances, 0u) << details;
    EXPECT_EQ(l.openFiles, 0u) << details;
    EXPECT_TRUE(sc.badHandles().empty());
}

} // namespace kit

namespace kit {

// A copy of a packed DIB's block.
inline std::string DibBytes(HGLOBAL hDib) {
    BYTE* p = (BYTE*)GlobalLock(hDib);
    std::string s((const char*)p, GlobalSize(hDib));
    GlobalUnlock(hDib);
    return s;
}

// The colour (0xRRGGBB) of pixel (x, y), counted from the top, of an
// uncompressed packed DIB with an info or core header.
inline uint32_t DibPixel(const std::string& dib, int x, int y) {
    bool info = Get32(dib, 0) == 40;
    int w = info ? int(Get32(dib, 4)) : int16_t(Get16(dib, 4));
    int h = info ? int(Get32(dib, 8)) : int16_t(Get16(dib, 6));
    int bits = info ? Get16(dib, 14) : Get16(dib, 10);
    (void)w;
    size_t entry = info ? 4 : 3;
    size_t header = info ? 40 : 12;
    size_t colors = bits <= 8 ? (info && Get32(dib, 32) ? Get32(dib, 32) : (1u << bits)) : 0;
    size_t offBits = header + colors * entry;
    size_t row = ((size_t(w) * bits + 31) & ~size_t(31)) / 8;
    size_t at = offBits + size_t(h - 1 - y) * row;
    uint32_t index;
    switch (bits) {
    case 1: index = (uint8_t(dib[at + x / 8]) >> (7 - x % 8)) & 1; break;
    case 4: index = (uint8_t(dib[at + x / 2]) >> (x % 2 ? 0 : 4)) & 15; break;
    case 8: index = uint8_t(dib[at + x]); break;
    default:
        return uint32_t(uint8_t(dib[at + 3 * x + 2])) << 16 |
               uint32_t(uint8_t(dib[at + 3 * x + 1])) << 8 | uint8_t(dib[at + 3 * x]);
    }
    size_t t = header + index * entry;
    return uint32_t(uint8_t(dib[t + 2])) << 16 | uint32_t(uint8_t(dib[t + 1])) << 8 |
           uint8_t(dib[t]);
}

} // namespace kit
