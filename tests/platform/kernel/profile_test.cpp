// Profile strings: entries missing, empty and present; case-blind matching; writes
// that keep every other line; malformed and unreadable files; key lists.
#include "kernel/kernel_internal.h"
#include "kernel_fixture.h"
#include "windows.h"
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

// Runs the profile calls against a WIN.INI that the tests write themselves. PutIni replaces the
// whole file, Get reads one entry back through GetProfileString, and Ini returns the raw bytes, so
// that a test can see both the value a program gets and what a write did to the lines around it.
// The file is opened in binary mode both ways, which lets line ends be compared byte for byte.
// Tests that never call PutIni start from a directory without the file.
class Profile : public KernelTest {
  protected:
    void PutIni(const std::string& text) {
        // The stream is a temporary, so the text is flushed and the file closed when this
        // statement ends, before any profile call opens it.
        std::ofstream(Path("WIN.INI"), std::ios::binary) << text;
    }
    std::string Ini() {
        std::ifstream in(Path("WIN.INI"), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::string Get(const char* section, const char* key, const char* def = "dflt") {
        char buf[128];
        // The returned count leaves out the terminator. The check below holds only for a single
        // value: a key list has zeros inside it, so the null-key test calls GetProfileString
        // itself.
        int n = GetProfileString(section, key, def, buf, sizeof buf);
        EXPECT_EQ(n, int(std::strlen(buf)));
        return buf;
    }
};

TEST_F(Profile, MissingEmptyAndPresentEntries) {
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
    // An empty entry copies nothing and returns 0. With the default "dflt" in the loop above, an
    // empty result also proves that the entry was found.
    EXPECT_EQ(GetProfileString("extensions", "bmp", "", buf, sizeof buf), 0);
}

TEST_F(Profile, NoFileGivesDefaultsAndTheFirstWriteCreatesIt) {
    EXPECT_EQ(Get("extensions", "bmp", ""), "");
    EXPECT_EQ(Get("extensions", "bmp", "def  "), "def"); // trailing blanks of the default go
    ASSERT_TRUE(WriteProfileString("extensions", "bmp", "vistrel.exe ^.bmp"));
    EXPECT_EQ(Get("extensions", "bmp"), "vistrel.exe ^.bmp");
    // A section written into a new file starts on the first line, without the blank line that goes
    // before a section appended to existing text.
    EXPECT_EQ(Ini(), "[extensions]\nbmp=vistrel.exe ^.bmp\n");
}

TEST_F(Profile, WritingKeepsEveryOtherLine) {
    PutIni(
        "; my settings\n[windows]\nload=\n\n[Extensions]\n; associations\ntxt=notepad.exe ^.txt\n"
        "BMP=old.exe ^.bmp\n\n[ports]\nLPT1:=\n");
    // The file spells the key "BMP". The line is replaced where it stands and takes the caller's
    // spelling, while the header keeps the file's own "[Extensions]".
    ASSERT_TRUE(WriteProfileString("extensions", "bmp", "vistrel.exe ^.bmp"));
    // A new key goes after the last entry of its section, ahead of the blank line that separates
    // it from [ports].
    ASSERT_TRUE(WriteProfileString("extensions", "pcx", "pbrush.exe ^.pcx"));
    ASSERT_TRUE(WriteProfileString("Desktop", "Wallpaper", "(None)"));
    EXPECT_EQ(Ini(), "; my settings\n[windows]\nload=\n\n[Extensions]\n; associations\n"
                     "txt=notepad.exe ^.txt\nbmp=vistrel.exe ^.bmp\npcx=pbrush.exe ^.pcx\n\n"
                     "[ports]\nLPT1:=\n\n[Desktop]\nWallpaper=(None)\n");
    // Deleting a key, then a section.
    ASSERT_TRUE(WriteProfileString("extensions", "txt", nullptr));
    // A null value deletes one key; a null key deletes the section with everything in it.
    ASSERT_TRUE(WriteProfileString("ports", nullptr, nullptr));
    EXPECT_EQ(Get("extensions", "txt"), "dflt");
    EXPECT_EQ(Get("ports", "LPT1:"), "dflt");
    // "load=" is present but empty, so the default "x" must not come back.
    EXPECT_EQ(Get("windows", "load", "x"), "");
    EXPECT_NE(Ini().find("; associations"), std::string::npos);
}

TEST_F(Profile, CrLfFilesStayCrLf) {
    PutIni("[a]\r\nk=1\r\n");
    // The added line takes its line end from the file, "\r\n" here, not from a fixed choice of the
    // writer.
    ASSERT_TRUE(WriteProfileString("a", "j", "2"));
    EXPECT_EQ(Ini(), "[a]\r\nk=1\r\nj=2\r\n");
    EXPECT_EQ(Get("a", "k"), "1");
}

TEST_F(Profile, MalformedFileKeepsItsOtherSections) {
    std::string junk = "garbage line\n[broken\n=novalue\n\x01\x02\xff\n[good]\nkey=value\n"
                       "[extensions\nbmp=x\n";
    PutIni(junk);
    EXPECT_EQ(Get("good", "key"), "value");
    EXPECT_EQ(Get("extensions", "bmp", ""), ""); // "[extensions" is no header
    ASSERT_TRUE(WriteProfileString("extensions", "bmp", "vistrel.exe ^.bmp"));
    // The unreadable lines come through unchanged, and because the broken header does not count as
    // a section, a proper one is appended.
    EXPECT_EQ(Ini(), junk + "\n[extensions]\nbmp=vistrel.exe ^.bmp\n");
    EXPECT_EQ(Get("good", "key"), "value");
}

TEST_F(Profile, UnreadableFileGivesDefaultsAndIsNotOverwritten) {
    // A WIN.INI that cannot be read as a file (here a folder of that name) ...
    ASSERT_EQ(mkdir(Path("WIN.INI").c_str(), 0755), 0);
    EXPECT_EQ(Get("keep", "a"), "dflt");
    // Reading falls back to defaults, but writing must fail: unlike a missing file, one that
    // cannot be read may hold settings that a fresh copy would lose.
    EXPECT_FALSE(WriteProfileString("extensions", "bmp", "vistrel.exe ^.bmp"));
    // The folder has to go first, or PutIni could not create a file of the same name.
    rmdir(Path("WIN.INI").c_str());
    // ... and one without read permission (root reads it all the same).
    PutIni("[keep]\na=1\n");
    if (geteuid() != 0) {
        chmod(Path("WIN.INI").c_str(), 0);
        EXPECT_EQ(Get("keep", "a"), "dflt");
        EXPECT_FALSE(WriteProfileString("extensions", "bmp", "vistrel.exe ^.bmp"));
        // Read permission comes back before Ini() checks that the refused write left the text
        // whole.
        chmod(Path("WIN.INI").c_str(), 0644);
    }
    EXPECT_EQ(Ini(), "[keep]\na=1\n");
}

TEST_F(Profile, CopiesAreCutToTheBuffer) {
    PutIni("[s]\nlong=abcdefghij\n");
    char buf[5];
    // Five bytes hold four characters and the terminator. The result is the count copied, not the
    // ten characters of the entry.
    EXPECT_EQ(GetProfileString("s", "long", "", buf, sizeof buf), 4);
    EXPECT_STREQ(buf, "abcd");
}

TEST_F(Profile, NullKeyListsTheKeys) {
    PutIni("[s]\none=1\n; note\nTwo=2\n[t]\nx=y\n");
    char buf[64];
    int n = GetProfileString("S", nullptr, "", buf, sizeof buf);
    // "one" and "Two" with a zero each make 4 + 4 = 8. The extra zero that ends the list is not
    // counted, and the note line is no key.
    EXPECT_EQ(n, 8);
    // The explicit length of 9 keeps the zeros inside both strings; without it the comparison
    // would stop after "one".
    EXPECT_EQ(std::string(buf, 9), std::string("one\0Two\0\0", 9));
    char small[6];
    n = GetProfileString("s", nullptr, "", small, sizeof small);
    EXPECT_EQ(n, 4);                                               // size - 2: the list did not fit
    EXPECT_EQ(std::string(small, 6), std::string("one\0\0\0", 6)); // still doubly ended
}

TEST_F(Profile, IntegersAndPrivateFiles) {
    PutIni("[n]\na=42\nb=7x\nc=x\nd=\n");
    EXPECT_EQ(GetProfileInt("n", "a", 5), 42u);
    // Digits are read up to the first other character, so "7x" gives 7 and "x" gives 0. The
    // default 5 is used only when the key is missing.
    EXPECT_EQ(GetProfileInt("n", "b", 5), 7u);
    EXPECT_EQ(GetProfileInt("n", "c", 5), 0u);
    EXPECT_EQ(GetProfileInt("n", "missing", 5), 5u);

    ASSERT_TRUE(WritePrivateProfileString("app", "size", "12", "APP.INI"));
    EXPECT_EQ(GetPrivateProfileInt("APP", "SIZE", 0, "APP.INI"), 12u);
    std::string other = Path("sub/other.ini");
    ASSERT_TRUE(WritePrivateProfileString("x", "y", "z", other.c_str()));
    char buf[8];
    EXPECT_EQ(GetPrivateProfileString("x", "y", "", buf, sizeof buf, other.c_str()), 1);
    EXPECT_STREQ(buf, "z");
}

TEST_F(Profile, PlatformSettingsLiveInTheVistrelSection) {
    EXPECT_EQ(vst::kernel::PlatformSetting("gdiversion", "3.1"), "3.1");
    PutIni("[Vistrel]\nGDIVersion=3.0\n");
    // The same call gave the caller's fallback a moment ago, so the setting follows the file and
    // is not fixed by the first question.
    EXPECT_EQ(vst::kernel::PlatformSetting("gdiversion", "3.1"), "3.0");
    EXPECT_EQ(vst::kernel::WindowsDirectory(), dir_);
    char buf[256];
    EXPECT_EQ(GetWindowsDirectory(buf, sizeof buf), dir_.size());
    EXPECT_EQ(buf, dir_);
}

} // namespace
