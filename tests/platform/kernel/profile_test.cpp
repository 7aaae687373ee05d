// Profile strings: entries missing, empty and present; case-blind matching; writes
// that keep every other line; malformed and unreadable files; key lists.
#include "kernel/kernel_internal.h"
#include "kernel_fixture.h"
#include "windows.h"
#include <cstring>
#include <fstream>
#include <sstream>
#include <functional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// PutIni and Ini handle the raw bytes of WIN.INI, while Get reads through the profile call. A test
// can thus check both what a program sees and what is left on disk.
class Profile : public KernelTest {
  protected:
    // Binary mode here and in Ini keeps line ends exactly as given, which the line-end cases
    // depend on.
    void PutIni(const std::string& text) {
        std::ofstream(Path("WIN.INI"), std::ios::binary) << text;
    }
    // Gives an empty string if the file cannot be opened.
    std::string Ini() {
        std::ifstream in(Path("WIN.INI"), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // The default "dflt" lets a test tell a missing entry from one that is present but empty.
    std::string Get(const char* section, const char* key, const char* def = "dflt") {
        char buf[128];
        int n = GetProfileString(section, key, def, buf, sizeof buf);
        // The count returned must leave out the terminator.
        EXPECT_EQ(n, int(std::strlen(buf)));
        return buf;
    }
};

TEST_F(Profile, MissingEmptyAndPresentEntries) {
    // Quotes are dropped only as a matching pair: q1 keeps its inner blanks, while q3 has no
    // closing quote and keeps the one it has.
    PutIni("[Extensions]\nbmp=\ntxt = notepad.exe ^.txt  \n[windows]\ndevice=PDF,vstpdf,FILE:\n"
           "q1=\" spaced \"\nq2='x'\nq3=\"half\n");
    struct Case {
        const char* section;
        const char* key;
        std::string want;
    } cases[] = {
        {"extensions", "bmp", ""},                  // present but empty
        {"EXTENSIONS", "TXT", "notepad.exe ^.txt"}, // case-blind, blanks trimmed
        {"extensions", "pcx", "dflt"},              // missing key
        {"nosuch", "bmp", "dflt"},                  // missing section
        {"windows", "device", "PDF,vstpdf,FILE:"},
        {"windows", "q1", " spaced "}, // quotes go, what they hold stays
        {"windows", "q2", "x"},
        {"windows", "q3", "\"half"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Get(c.section, c.key), c.want) << c.key;
    char buf[40];
    // With an empty default the length is 0 whether the key is empty or missing, so a caller who
    // must know needs another default.
    EXPECT_EQ(GetProfileString("extensions", "bmp", "", buf, sizeof buf), 0);
}

TEST_F(Profile, NoFileGivesDefaultsAndTheFirstWriteCreatesIt) {
    EXPECT_EQ(Get("extensions", "bmp", ""), "");
    EXPECT_EQ(Get("extensions", "bmp", "def  "), "def"); // trailing blanks of the default go
    ASSERT_TRUE(WriteProfileString("extensions", "bmp", "vistrel.exe ^.bmp"));
    EXPECT_EQ(Get("extensions", "bmp"), "vistrel.exe ^.bmp");
    // A new section and key are written in the caller's spelling, with plain LF ends.
    EXPECT_EQ(Ini(), "[extensions]\nbmp=vistrel.exe ^.bmp\n");
}

TEST_F(Profile, WritingKeepsEveryOtherLine) {
    PutIni(
        "; my settings\n[windows]\nload=\n\n[Extensions]\n; associations\ntxt=notepad.exe ^.txt\n"
        "BMP=old.exe ^.bmp\n\n[ports]\nLPT1:=\n");
    // An existing key is replaced on its own line and takes the caller's spelling, so BMP= becomes
    // bmp=. The section header keeps the user's spelling.
    ASSERT_TRUE(WriteProfileString("extensions", "bmp", "vistrel.exe ^.bmp"));
    // A new key goes after the last filled line of its section, ahead of the blank line that parts
    // it from [ports].
    ASSERT_TRUE(WriteProfileString("extensions", "pcx", "pbrush.exe ^.pcx"));
    // An unknown section is added at the end of the file, after a blank line.
    ASSERT_TRUE(WriteProfileString("Desktop", "Wallpaper", "(None)"));
    EXPECT_EQ(Ini(), "; my settings\n[windows]\nload=\n\n[Extensions]\n; associations\n"
                     "txt=notepad.exe ^.txt\nbmp=vistrel.exe ^.bmp\npcx=pbrush.exe ^.pcx\n\n"
                     "[ports]\nLPT1:=\n\n[Desktop]\nWallpaper=(None)\n");
    // Deleting a key, then a section.
    ASSERT_TRUE(WriteProfileString("extensions", "txt", nullptr));
    // A null value deletes one key; a null key deletes the whole section.
    ASSERT_TRUE(WriteProfileString("ports", nullptr, nullptr));
    EXPECT_EQ(Get("extensions", "txt"), "dflt");
    EXPECT_EQ(Get("ports", "LPT1:"), "dflt");
    // load= is still there with nothing after it, so the answer is empty and not "x".
    EXPECT_EQ(Get("windows", "load", "x"), "");
    EXPECT_NE(Ini().find("; associations"), std::string::npos);
}

// One write to WIN.INI as the user left it: whether it is taken, and the
// bytes of the file WIN.INI stands for afterwards (links followed).
struct WriteCase {
    // Also becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* what;
    std::function<bool(const std::string& dir)> setup; // false: cannot be set up here
    // Always written to [a] with the value 2: "k" replaces the existing line, "j" adds a new one.
    const char* key;
    bool written;
    std::string after;    // the file's bytes; unread for special files
    const char* readable; // [a] k as read before the write
};

// GoogleTest finds this by argument lookup and prints the case's name in place of its raw bytes.
void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.what;
}

class ProfileWrites : public Profile, public ::testing::WithParamInterface<WriteCase> {};

// The mode is set with chmod after writing, because the umask would cut the mode of a newly
// created file, and a file made read-only first could not be filled.
bool PutFile(const std::string& path, const std::string& text, mode_t mode = 0644) {
    std::ofstream(path, std::ios::binary) << text;
    return chmod(path.c_str(), mode) == 0;
}

TEST_P(ProfileWrites, KeepWhatTheUserHas) {
    const WriteCase& c = GetParam();
    if (!c.setup(dir_)) GTEST_SKIP() << "device nodes need root";
    // WIN.INI itself stays what it was: a link, a FIFO, a device, read-only.
    struct stat before {};
    // lstat looks at the link and not at its target, so a write that replaced the link with a
    // plain file would show in st_mode.
    lstat(Path("WIN.INI").c_str(), &before);
    // Opening a FIFO that has no other end blocks. The signal's default action then kills the
    // whole test program.
    alarm(30); // a hang ends the test
    EXPECT_EQ(Get("a", "k"), c.readable);
    EXPECT_EQ(bool(WriteProfileString("a", c.key, "2")), c.written);
    alarm(0);
    struct stat after {};
    lstat(Path("WIN.INI").c_str(), &after);
    // st_mode holds both the file type and the permissions, so either one changing fails the test.
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_rdev, before.st_rdev);
    // Empty for the FIFO and device cases, where reading the file back could itself block.
    if (!c.after.empty()) {
        EXPECT_EQ(Ini(), c.after);
    }
}

// The line-end cases differ in which end a line gets. A replaced line keeps its own, LF for k even
// under a CR LF header. An added line takes the file's first end: with "[a]\r\nk=1\nm=3", j=2 ends
// in CR LF, and m=3, which had no end, gets CR LF too.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileWrites,
    ::testing::Values(
        WriteCase{"CrLfStaysCrLf",
                  [](const std::string& d) { return PutFile(d + "/WIN.INI", "[a]\r\nk=1\r\n"); },
                  "j", true, "[a]\r\nk=1\r\nj=2\r\n", "1"},
        WriteCase{"EachLineKeepsItsEnd",
                  [](const std::string& d) {
                      // The last line has no end, and a write elsewhere in the file must not give
                      // it one.
                      return PutFile(d + "/WIN.INI", "[a]\r\nk=1\nm=3\r\n[b]\nx=1");
                  },
                  "k", true, "[a]\r\nk=2\nm=3\r\n[b]\nx=1", "1"},
        WriteCase{"ANewLineTakesTheFirstEnd",
                  [](const std::string& d) { return PutFile(d + "/WIN.INI", "[a]\r\nk=1\nm=3"); },
                  "j", true, "[a]\r\nk=1\nm=3\r\nj=2\r\n", "1"},
        WriteCase{
            "CrOnlyLinesAreLines",
            [](const std::string& d) { return PutFile(d + "/WIN.INI", "[b]\rx=1\r[a]\rk=1\r"); },
            "k", true, "[b]\rx=1\r[a]\rk=2\r", "1"},
        WriteCase{"AReadOnlyFileIsLeftAlone",
                  [](const std::string& d) { return PutFile(d + "/WIN.INI", "[a]\nk=1\n", 0444); },
                  "k", false, "[a]\nk=1\n", "1"},
        WriteCase{"ALinkWritesItsTarget",
                  [](const std::string& d) {
                      // The target is relative to the link's own folder. Ini follows the link and
                      // must see the new value there, while the lstat check makes sure WIN.INI is
                      // still a link.
                      return mkdir((d + "/dot").c_str(), 0700) == 0 &&
                             PutFile(d + "/dot/vistrel.ini", "[a]\nk=1\n", 0640) &&
                             symlink("dot/vistrel.ini", (d + "/WIN.INI").c_str()) == 0;
                  },
                  "k", true, "[a]\nk=2\n", "1"},
        WriteCase{"AFifoIsUnreadable",
                  [](const std::string& d) { return mkfifo((d + "/WIN.INI").c_str(), 0644) == 0; },
                  "k", false, "", "dflt"},
        WriteCase{"ALinkToAFifoIsUnreadable",
                  [](const std::string& d) {
                      // The link itself looks harmless, so the type that counts is that of the
                      // file it leads to.
                      return mkfifo((d + "/fifo").c_str(), 0644) == 0 &&
                             symlink("fifo", (d + "/WIN.INI").c_str()) == 0;
                  },
                  "k", false, "", "dflt"},
        WriteCase{"ADeviceIsUnreadable",
                  [](const std::string& d) {
                      // Where the node may not be created, mknod fails, setup returns false and
                      // the case is skipped.
                      return mknod((d + "/WIN.INI").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
                  },
                  "k", false, "", "dflt"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(Profile, ANewFileTakesTheUmask) {
    // The umask belongs to the whole process, so it is put back before any ASSERT can leave the
    // test.
    mode_t old = umask(077);
    EXPECT_TRUE(WriteProfileString("a", "k", "1"));
    umask(old);
    struct stat st {};
    ASSERT_EQ(stat(Path("WIN.INI").c_str(), &st), 0);
    // A plain new file asks for 0666; less 077 that leaves 0600.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(Ini(), "[a]\nk=1\n");
}

TEST_F(Profile, MalformedFileKeepsItsOtherSections) {
    // As "[extensions" opens no section, the bmp=x below it still counts as a line of [good].
    std::string junk = "garbage line\n[broken\n=novalue\n\x01\x02\xff\n[good]\nkey=value\n"
                       "[extensions\nbmp=x\n";
    PutIni(junk);
    EXPECT_EQ(Get("good", "key"), "value");
    EXPECT_EQ(Get("extensions", "bmp", ""), ""); // "[extensions" is no header
    ASSERT_TRUE(WriteProfileString("extensions", "bmp", "vistrel.exe ^.bmp"));
    // The junk must come through byte for byte, with the new section added after it and a blank
    // line.
    EXPECT_EQ(Ini(), junk + "\n[extensions]\nbmp=vistrel.exe ^.bmp\n");
    EXPECT_EQ(Get("good", "key"), "value");
}

TEST_F(Profile, UnreadableFileGivesDefaultsAndIsNotOverwritten) {
    // A WIN.INI that cannot be read as a file (here a folder of that name) ...
    ASSERT_EQ(mkdir(Path("WIN.INI").c_str(), 0755), 0);
    EXPECT_EQ(Get("keep", "a"), "dflt");
    EXPECT_FALSE(WriteProfileString("extensions", "bmp", "vistrel.exe ^.bmp"));
    // The folder has to go before PutIni can create a file of the same name.
    rmdir(Path("WIN.INI").c_str());
    // ... and one without read permission (root reads it all the same).
    PutIni("[keep]\na=1\n");
    if (geteuid() != 0) {
        chmod(Path("WIN.INI").c_str(), 0);
        EXPECT_EQ(Get("keep", "a"), "dflt");
        EXPECT_FALSE(WriteProfileString("extensions", "bmp", "vistrel.exe ^.bmp"));
        // Read permission comes back first, or Ini below could not show that the refused write
        // changed nothing.
        chmod(Path("WIN.INI").c_str(), 0644);
    }
    EXPECT_EQ(Ini(), "[keep]\na=1\n");
}

TEST_F(Profile, CopiesAreCutToTheBuffer) {
    PutIni("[s]\nlong=abcdefghij\n");
    char buf[5];
    // Five bytes hold four characters and the terminator; the count is of what was copied, not of
    // the whole value.
    EXPECT_EQ(GetProfileString("s", "long", "", buf, sizeof buf), 4);
    EXPECT_STREQ(buf, "abcd");
}

TEST_F(Profile, NullKeyListsTheKeys) {
    PutIni("[s]\none=1\n; note\nTwo=2\n[t]\nx=y\n");
    char buf[64];
    int n = GetProfileString("S", nullptr, "", buf, sizeof buf);
    // Each name counts with its terminator, 4 + 4, but the extra one that closes the list does
    // not. The note line is no key, and Two keeps its spelling from the file.
    EXPECT_EQ(n, 8);
    // The length is passed because the string would otherwise stop at the first zero byte.
    EXPECT_EQ(std::string(buf, 9), std::string("one\0Two\0\0", 9));
    char small[6];
    n = GetProfileString("s", nullptr, "", small, sizeof small);
    EXPECT_EQ(n, 4);                                               // size - 2: the list did not fit
    // Two of the six bytes are kept for the closing zeros. The other four hold "one" and its
    // terminator, so nothing of Two gets in.
    EXPECT_EQ(std::string(small, 6), std::string("one\0\0\0", 6)); // still doubly ended
}

TEST_F(Profile, IntegersAndPrivateFiles) {
    PutIni("[n]\na=42\nb=7x\nc=x\nd=\n");
    EXPECT_EQ(GetProfileInt("n", "a", 5), 42u);
    // Digits are read up to the first other character, so 7x gives 7.
    EXPECT_EQ(GetProfileInt("n", "b", 5), 7u);
    // A key that is present but has no number gives 0; the default is only for a missing key.
    EXPECT_EQ(GetProfileInt("n", "c", 5), 0u);
    EXPECT_EQ(GetProfileInt("n", "missing", 5), 5u);

    // A bare file name has to lead to the same file in the write and in the read below, which also
    // matches section and key without regard to case.
    ASSERT_TRUE(WritePrivateProfileString("app", "size", "12", "APP.INI"));
    EXPECT_EQ(GetPrivateProfileInt("APP", "SIZE", 0, "APP.INI"), 12u);
    std::string other = Path("sub/other.ini");
    ASSERT_TRUE(WritePrivateProfileString("x", "y", "z", other.c_str()));
    char buf[8];
    // The result is the length of "z", read back through a full path.
    EXPECT_EQ(GetPrivateProfileString("x", "y", "", buf, sizeof buf, other.c_str()), 1);
    EXPECT_STREQ(buf, "z");
}

TEST_F(Profile, PlatformSettingsLiveInTheVistrelSection) {
    // With no WIN.INI yet, the caller's fallback comes back.
    EXPECT_EQ(vst::kernel::PlatformSetting("gdiversion", "3.1"), "3.1");
    // Section and key are spelt differently from the request, so platform settings must match
    // without regard to case as well.
    PutIni("[Vistrel]\nGDIVersion=3.0\n");
    EXPECT_EQ(vst::kernel::PlatformSetting("gdiversion", "3.1"), "3.0");
    EXPECT_EQ(vst::kernel::WindowsDirectory(), dir_);
    char buf[256];
    // The length returned leaves out the terminator.
    EXPECT_EQ(GetWindowsDirectory(buf, sizeof buf), dir_.size());
    EXPECT_EQ(buf, dir_);
}

} // namespace
