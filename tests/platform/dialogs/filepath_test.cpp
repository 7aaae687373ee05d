// Path arithmetic of the file dialogs.
#include "commdlg/filepath.h"
#include <gtest/gtest.h>

using namespace vst::commdlg;

// Checks the string functions behind the file dialogs, mostly through tables of inputs and
// expected results: resolving typed names, finding name and extension, choosing a drive and
// shortening a path for display. Home is passed in as an argument, so the expected values do not
// depend on the account running the tests.
TEST(FilePath, ResolvesTypedNamesAgainstTheDialogDirectory) {
    struct Case {
        const char* cwd;
        const char* typed;
        const char* want;
    } cases[] = {
        {"/tmp/a", "x.bmp", "/tmp/a/x.bmp"},
        {"/tmp/a", "sub/x.bmp", "/tmp/a/sub/x.bmp"},
        {"/tmp/a", "../x.bmp", "/tmp/x.bmp"},
        {"/tmp/a", "./x.bmp", "/tmp/a/x.bmp"},
        {"/tmp/a", "/etc//passwd", "/etc/passwd"},
        {"/tmp/a", "..", "/tmp"},
        {"/", "..", "/"},
        {"/", "../../x", "/x"},
        {"/tmp/a", "~", "/home/u"},
        {"/tmp/a", "~/p/q.bmp", "/home/u/p/q.bmp"},
        {"/tmp/a", "~x", "/tmp/a/~x"},
        {"/tmp/a/", "sub/", "/tmp/a/sub"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolvePath(c.cwd, c.typed, "/home/u"), c.want) << c.typed;
}

TEST(FilePath, OffsetsOfNameAndExtension) {
    struct Case {
        const char* path;
        unsigned name, ext;
    } cases[] = {
        {"/tmp/a/file.bmp", 7, 12}, {"/tmp/a/noext", 7, 12}, // no extension: the end
        {"/tmp/a/dot.", 7, 0},                               // a final dot: 0
        {"/tmp/a.d/noext", 9, 14}, // a dot in the directory is no extension
        {"/x.tar.gz", 1, 7},
    };
    // The last dot of the name counts: in "/x.tar.gz" it is at index 6, so the extension starts at
    // 7.
    for (const Case& c : cases) {
        EXPECT_EQ(NameOffset(c.path), c.name) << c.path;
        EXPECT_EQ(ExtensionOffset(c.path), c.ext) << c.path;
    }
    std::string dir, name;
    SplitPath("/a.bmp", dir, name);
    EXPECT_EQ(dir, "/");
    EXPECT_EQ(name, "a.bmp");
    SplitPath("plain", dir, name);
    EXPECT_EQ(dir, "");
    EXPECT_EQ(JoinPath("/", "x"), "/x");
    EXPECT_EQ(JoinPath("/t", "x"), "/t/x");
}

TEST(FilePath, DrivesAreTheRootAndHome) {
    auto roots = DriveRoots("/home/u/");
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(roots[0], "/");
    EXPECT_EQ(roots[1], "/home/u");
    EXPECT_EQ(DriveOf(roots, "/home/u/pics"), 1);
    EXPECT_EQ(DriveOf(roots, "/home/u"), 1);
    // Sharing the text "/home/u" is not enough; the match has to end at a path separator.
    EXPECT_EQ(DriveOf(roots, "/home/user2"), 0);
    EXPECT_EQ(DriveOf(roots, "/tmp"), 0);
    EXPECT_EQ(DriveRoots("/").size(), 1u);
    EXPECT_EQ(DriveRoots("").size(), 1u);
}

TEST(FilePath, LongPathsGiveWayInTheMiddle) {
    // Builds the "does it fit" test that ShortenPath calls, here a plain limit on characters.
    auto upTo = [](size_t n) { return [n](const std::string& s) { return s.size() <= n; }; };
    EXPECT_EQ(ShortenPath("/home/u/pics", upTo(20)), "/home/u/pics");
    // Exactly 22 characters: 4 for "/...", then 9, 5 and 4 for the parts kept. With a limit of 14,
    // "/pictures" goes too and 13 remain.
    EXPECT_EQ(ShortenPath("/home/user/pictures/2026/dec", upTo(22)), "/.../pictures/2026/dec");
    EXPECT_EQ(ShortenPath("/home/user/pictures/2026/dec", upTo(14)), "/.../2026/dec");
    // The last part is never dropped, even when the result exceeds the limit.
    EXPECT_EQ(ShortenPath("/home/user/averyveryverylongname", upTo(10)),
              "/.../averyveryverylongname");
    EXPECT_EQ(ShortenPath("/", upTo(0)), "/");
}
