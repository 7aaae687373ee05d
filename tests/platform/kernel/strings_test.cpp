// Strings and run-time helpers: wsprintf formats, the 1024-byte limit, lstr and
// Ansi functions, _splitpath with cut parts, _getcwd.
#include "kernel_fixture.h"
#include "windows.h"
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// Compares the string and path helpers with results written out in full. Fmt sends its arguments
// through wvsprintf, checks that the returned length matches the text and hands back a string, so
// the format tests are plain comparisons. The limit test calls wsprintf itself because it has to
// look at the bytes behind the end of the output. The path tests pass buffers of the standard
// sizes and then much smaller ones.
std::string Fmt(const char* format, ...) {
    char buf[1100];
    va_list args;
    va_start(args, format);
    int n = wvsprintf(buf, format, args);
    va_end(args);
    EXPECT_EQ(n, int(std::strlen(buf)));
    return buf;
}

TEST(Wsprintf, Formats) {
    // The LONG casts matter: arguments after the format are not converted, so their type has to be
    // the one that %ld reads.
    EXPECT_EQ(Fmt("%s (%ld x %ld Pixels)", "ScrnGrab", LONG(640), LONG(480)),
              "ScrnGrab (640 x 480 Pixels)");
    EXPECT_EQ(Fmt("%3d%% done", 7), "  7% done");
    EXPECT_EQ(Fmt("%3d%% done", 100), "100% done");
    // The sign counts towards the width: -42 in %05d becomes -0042. A precision on %s limits how
    // much text is taken.
    EXPECT_EQ(Fmt("[%-5d|%05d|%5s|%-5s|%.2s]", 42, -42, "ab", "ab", "abcdef"),
              "[42   |-0042|   ab|ab   |ab]");
    EXPECT_EQ(Fmt("%x %X %#x %08lX %lx", 255, 255, 255, LONG(0xBEEF), LONG(-1)),
              "ff FF 0xff 0000BEEF ffffffff");
    EXPECT_EQ(Fmt("%u %lu %i %li %c", 65535, LONG(4000000000u), -5, LONG(-70000), 'Q'),
              "65535 4000000000 -5 -70000 Q");
    EXPECT_EQ(Fmt("%.3d|%5.3d", 7, 7), "007|  007");
    EXPECT_EQ(Fmt("%s", static_cast<const char*>(nullptr)), "(null)");
    // A lone percent sign at the end is printed as it is; before an unknown letter it is dropped
    // and the letter stays.
    EXPECT_EQ(Fmt("100%"), "100%");
    EXPECT_EQ(Fmt("%q"), "q");
}

// The values wrap at 65536: 40000 - 65536 = -25536, 70000 - 65536 = 4464, and 0x12345 keeps
// 0x2345. The l prefix takes the whole value.
TEST(Wsprintf, PlainIntsAreSixteenBits) {
    // An int of the era is 16 bits: %d shows the value a 16-bit push would carry.
    EXPECT_EQ(Fmt("%d %u %x", 40000, 70000, 0x12345), "-25536 4464 2345");
    EXPECT_EQ(Fmt("%ld", LONG(40000)), "40000");
}

TEST(Wsprintf, OutputStopsAt1024Bytes) {
    std::string big(2000, 'x');
    char buf[1100];
    std::memset(buf, '#', sizeof buf);
    // 1023 characters and the terminator fill the 1024 bytes. The '#' at index 1024 shows that
    // nothing was written past them.
    EXPECT_EQ(wsprintf(buf, "%s", big.c_str()), 1023);
    EXPECT_EQ(buf[1023], '\0');
    EXPECT_EQ(buf[1024], '#');
    // Padding from a field width counts against the same limit.
    EXPECT_EQ(wsprintf(buf, "%2000d", 1), 1023);
}

TEST(Lstr, CopyCompareAndCase) {
    char buf[16];
    EXPECT_STREQ(lstrcpyn(buf, "ScrnGrab", 5), "Scrn");
    EXPECT_STREQ(lstrcpyn(buf, "ab", 16), "ab");
    buf[0] = 'z';
    // A size of 1 leaves room for the terminator alone.
    lstrcpyn(buf, "abc", 1);
    EXPECT_EQ(buf[0], '\0');
    lstrcpy(buf, "Scrn");
    EXPECT_STREQ(lstrcat(buf, "Grab"), "ScrnGrab");
    EXPECT_EQ(lstrlen(buf), 8);
    EXPECT_EQ(lstrlen(nullptr), 0);
    EXPECT_LT(lstrcmp("abc", "abd"), 0);
    EXPECT_GT(lstrcmp("abc", "ab"), 0);
    EXPECT_NE(lstrcmp("ABC", "abc"), 0);
    EXPECT_EQ(lstrcmpi("MDIChild", "mdichild"), 0);
    // By byte value 'B' (66) comes before 'a' (97); without regard to case the order turns round.
    EXPECT_LT(lstrcmpi("a", "B"), 0);
    // An array, not a pointer to a literal, because both calls change the text in place.
    char s[] = "Bitmap.Bmp \xe9";
    EXPECT_STREQ(AnsiUpper(s), "BITMAP.BMP \xc9");
    EXPECT_STREQ(AnsiLower(s), "bitmap.bmp \xe9");
    // A value that is a character and not an address is converted by itself and returned in the
    // same form.
    EXPECT_EQ(uintptr_t(AnsiUpper(reinterpret_cast<LPSTR>(uintptr_t('q')))), uintptr_t('Q'));
    const char* t = "ab";
    EXPECT_EQ(AnsiNext(t), t + 1);
    // AnsiNext stays on the terminator and AnsiPrev on the start, so a loop cannot step outside
    // the string.
    EXPECT_EQ(AnsiNext(t + 2), t + 2);
    EXPECT_EQ(AnsiPrev(t, t + 1), t);
    EXPECT_EQ(AnsiPrev(t, t), t);
}

TEST(SplitPath, Parts) {
    struct Case {
        const char* path;
        const char* drive;
        const char* dir;
        const char* fname;
        const char* ext;
    } cases[] = {
        {"C:\\IMAGES\\SHOT.BMP", "C:", "\\IMAGES\\", "SHOT", ".BMP"},
        {"/home/u/pics/shot.v2.bmp", "", "/home/u/pics/", "shot.v2", ".bmp"},
        {"mixed/dir\\name", "", "mixed/dir\\", "name", ""},
        {"A:file.bmp", "A:", "", "file", ".bmp"},
        {"dir.d/noext", "", "dir.d/", "noext", ""},
        {"/tmp/.hidden", "", "/tmp/", "", ".hidden"},
        {"", "", "", "", ""},
    };
    // A slash of either kind ends the directory, and the last dot after it starts the extension.
    // So "shot.v2.bmp" splits at its second dot, "dir.d/noext" has no extension, and ".hidden" is
    // all extension.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        char drive[_MAX_DRIVE], dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT];
        _splitpath(c.path, drive, dir, fname, ext);
        EXPECT_STREQ(drive, c.drive);
        EXPECT_STREQ(dir, c.dir);
        EXPECT_STREQ(fname, c.fname);
        EXPECT_STREQ(ext, c.ext);
    }
    char fname[_MAX_FNAME];
    _splitpath("/x/y.bmp", nullptr, nullptr, fname, nullptr); // parts may be left out
    EXPECT_STREQ(fname, "y");
}

TEST(SplitPath, PartsAreCutToTheirBuffers) {
    char dir[6], fname[5], ext[3], guard[4] = "!!!";
    std::string longDir = "/" + std::string(300, 'd') + "/";
    std::string path = longDir + std::string(300, 'f') + ".bmpx";
    _splitpath_n(path.c_str(), nullptr, 0, dir, sizeof dir, fname, sizeof fname, ext, sizeof ext);
    // Each part keeps its first size - 1 characters: five of the 302 in the directory, four of the
    // name and two of the extension.
    EXPECT_STREQ(dir, "/dddd");
    EXPECT_STREQ(fname, "ffff");
    EXPECT_STREQ(ext, ".b");
    EXPECT_STREQ(guard, "!!!");

    char d[_MAX_DIR];
    char f[_MAX_FNAME];
    _splitpath(path.c_str(), nullptr, d, f, nullptr); // the fixed sizes hold too
    EXPECT_EQ(std::strlen(d), size_t(_MAX_DIR - 1));
    EXPECT_EQ(std::strlen(f), size_t(_MAX_FNAME - 1));
}

TEST(GetCwd, FillsOrRefuses) {
    char buf[4096];
    char want[4096];
    ASSERT_NE(getcwd(want, sizeof want), nullptr);
    EXPECT_EQ(_getcwd(buf, sizeof buf), buf);
    EXPECT_STREQ(buf, want);
    char tiny[2];
    // Two bytes can hold no directory but "/", so the test relies on being run somewhere below the
    // root.
    EXPECT_EQ(_getcwd(tiny, sizeof tiny), nullptr);
}

} // namespace
