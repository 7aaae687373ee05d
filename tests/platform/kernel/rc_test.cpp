// The resource compiler and the registry: rc/ktest.rc is compiled at build time
// into this binary; the tests read its resources back through FindResource and
// LoadString and check each binary layout, then run vstrc on broken scripts.
#include "kernel/kernel_internal.h"
#include "kernel/resources.h"
#include "kernel_fixture.h"
#include "windows.h"
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Reads compiled resources back the way a program does and compares them with bytes built by hand.
// Load goes from name and type to a copy of the data, and Builder writes the expected layout field
// by field, low byte first. The lookup tests use FindResourceEntry where they need to see the
// entry itself. The last test leaves the linked resources aside and runs the compiler as a
// separate process on faulty scripts.
class Resources : public KernelTest {
  protected:
    Bytes Load(const char* name, LPCSTR type) {
        HRSRC r = FindResource(vst::kernel::ProgramInstance(), name, type);
        EXPECT_NE(r, 0) << name;
        // EXPECT_NE does not end the function, so a missing resource returns an empty block here
        // and never reaches the lock.
        if (!r) return {};
        HGLOBAL h = LoadResource(vst::kernel::ProgramInstance(), r);
        auto* p = static_cast<const uint8_t*>(LockResource(h));
        DWORD n = SizeofResource(vst::kernel::ProgramInstance(), r);
        // The size known from the locked pointer must agree with the size of the resource, so that
        // a reader holding only the pointer knows where the data ends.
        EXPECT_EQ(vst::kernel::BytesAvailable(p), n);
        // The bytes are copied while the resource is locked; the result stays valid after the
        // unlock.
        Bytes out(p, p + n);
        UnlockResource(h);
        // FALSE is the success value of FreeResource.
        EXPECT_EQ(FreeResource(h), FALSE);
        return out;
    }
};

// Bytes of a layout, written as the test expects them.
struct Builder {
    Bytes b;
    Builder& byte(uint8_t v) {
        b.push_back(v);
        return *this;
    }
    // Low byte first: word(0x200) appends 00 02.
    Builder& word(uint16_t v) { return byte(uint8_t(v)).byte(uint8_t(v >> 8)); }
    Builder& dword(uint32_t v) { return word(uint16_t(v)).word(uint16_t(v >> 16)); }
    // Text ends with a zero byte, so str("") appends just that byte, which is how the layouts
    // write an empty text.
    Builder& str(const std::string& s) {
        b.insert(b.end(), s.begin(), s.end());
        return byte(0);
    }
};

TEST_F(Resources, LoadStringCopiesCutsAndMisses) {
    char buf[20];
    EXPECT_EQ(LoadString(0, 9001, buf, sizeof buf), 14);
    EXPECT_STREQ(buf, "Windows Bitmap");
    EXPECT_EQ(LoadString(0, 9001, buf, 5), 4);
    EXPECT_STREQ(buf, "Wind");
    EXPECT_EQ(LoadString(0, 9002, buf, sizeof buf), 8);
    EXPECT_STREQ(buf, "Say \"hi\"");
    char fmt[40];
    EXPECT_GT(LoadString(0, 9003, fmt, sizeof fmt), 0);
    EXPECT_STREQ(fmt, "%s (%ld x %ld Pixels)");
    // The old text shows that a miss clears the buffer and does not merely return 0.
    std::strcpy(buf, "junk");
    EXPECT_EQ(LoadString(0, 9999, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");
}

TEST_F(Resources, ConditionalsIncludesAndEscapes) {
    char buf[40];
    EXPECT_EQ(LoadString(0, 9010, buf, sizeof buf), 8);
    EXPECT_STREQ(buf, "if taken");
    EXPECT_EQ(LoadString(0, 9011, buf, sizeof buf), 0);
    EXPECT_GT(LoadString(0, 9012, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "Copy\x08Ins \xA9 A\\");
}

TEST_F(Resources, LookupsByNameNumberAndType) {
    const VstResource* menu = vst::kernel::FindResourceEntry("ktestmenu", RT_MENU);
    ASSERT_NE(menu, nullptr);
    // Names are kept in upper case and looked up without regard to case.
    EXPECT_STREQ(menu->name, "KTESTMENU");
    EXPECT_EQ(vst::kernel::FindResourceEntry("KTestMenu", RT_DIALOG), nullptr);
    // "#9001" in text means the number 9001, so both forms must reach the same entry. A type can
    // be written that way too, while a stray letter after the digits spoils the number.
    EXPECT_EQ(vst::kernel::FindResourceEntry("#9001", RT_STRING),
              vst::kernel::FindResourceEntry(MAKEINTRESOURCE(9001), RT_STRING));
    EXPECT_NE(vst::kernel::FindResourceEntry("#9001", "#6"), nullptr);
    EXPECT_EQ(vst::kernel::FindResourceEntry("#9001x", RT_STRING), nullptr);
    EXPECT_EQ(vst::kernel::FindResourceEntry("NoSuch", RT_MENU), nullptr);
    HRSRC a = FindResource(0, "KTESTICON", RT_ICON);
    EXPECT_EQ(FindResource(0, "ktesticon", RT_ICON), a);
    // The type is part of the key: an icon's name does not find a cursor.
    EXPECT_EQ(FindResource(0, "KTESTICON", RT_CURSOR), 0);
    EXPECT_EQ(LockResource(0x1234), nullptr); // no resource handle
}

TEST_F(Resources, MenuLayout) {
    Builder want;
    want.word(0).word(0);
    // A popup entry has flags and text but no id word; its items follow at once. MF_END marks the
    // last entry of a level, so it appears on "E&xit" for the File popup and again on "&Help" for
    // the bar.
    want.word(MF_POPUP).str("&File");
    want.word(0).word(100).str("&Open...\tCtrl+O");
    // A separator is an item with zero flags, zero id and empty text.
    want.word(0).word(0).str("");
    want.word(MF_GRAYED | MF_CHECKED | MF_END).word(101).str("E&xit");
    want.word(MF_HELP | MF_DISABLED | MF_END).word(0x200).str("&Help");
    EXPECT_EQ(Load("KTESTMENU", RT_MENU), want.b);
}

TEST_F(Resources, AcceleratorLayout) {
    Builder want;
    // "^C" is stored as the control character 3. The id 116 is IDM_KCOPY, worked out from the
    // header as 100 + 0x10.
    want.byte(0).word(3).word(116);                              // "^C"
    want.byte(FVIRTKEY).word(VK_F1).word(0x200);                 // VK_F1, VIRTKEY
    want.byte(FVIRTKEY | FCONTROL | FSHIFT).word('A').word(100); // "a" as a virtual key
    // The bit 0x80 marks the last entry of the table, which has no count of its own.
    want.byte(FVIRTKEY | FALT | FNOINVERT | 0x80).word(VK_INSERT).word(116);
    EXPECT_EQ(Load("KTESTACC", RT_ACCELERATOR), want.b);
}

TEST_F(Resources, DialogLayout) {
    Builder want;
    // The byte after the style counts the controls, seven of them below. A control added here
    // needs this number raised as well.
    want.dword(DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT).byte(7);
    want.word(10).word(20).word(200).word(100);
    // The zero byte stands for no menu; class and caption follow. Font size and name are there
    // only because the style has DS_SETFONT.
    want.byte(0).str("CPDialog").str("Image Info").word(8).str("Helv");
    // Writes the part that all controls share and returns the builder, so that each call can chain
    // its class, its text and the closing zero byte.
    auto item = [&](int x, int y, int cx, int cy, uint16_t id, uint32_t style) -> Builder& {
        return want.word(uint16_t(x))
            .word(uint16_t(y))
            .word(uint16_t(cx))
            .word(uint16_t(cy))
            .word(id)
            .dword(style);
    };
    const uint32_t base = WS_CHILD | WS_VISIBLE;
    // An id of -1 in the script is stored as 0xFFFF. The bytes 0x80 to 0x83 stand for button,
    // edit, static and list box; another class, such as "CPCanvas", is written out as text.
    item(5, 5, 40, 8, 0xFFFF, base | SS_LEFT | WS_GROUP).byte(0x82).str("Name:").byte(0);
    item(50, 5, 100, 12, 300, base | ES_LEFT | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL)
        .byte(0x81)
        .str("")
        .byte(0);
    item(10, 80, 40, 14, IDOK, base | BS_DEFPUSHBUTTON | WS_TABSTOP).byte(0x80).str("OK").byte(0);
    item(5, 20, 60, 40, 301, base | WS_BORDER).str("CPCanvas").str("").byte(0);
    item(70, 20, 50, 10, 302, base | BS_CHECKBOX | WS_GROUP).byte(0x80).str("Hide").byte(0);
    // An icon given by number has 0xFF and the word 7 in place of its text.
    item(150, 30, 0, 0, 0xFFFF, base | SS_ICON).byte(0x82).byte(0xFF).word(7).byte(0);
    item(70, 40, 50, 30, 303, base | LBS_NOTIFY | WS_BORDER | WS_VSCROLL | LBS_SORT | WS_HSCROLL)
        .byte(0x83)
        .str("")
        .byte(0);
    EXPECT_EQ(Load("KTESTDLG", RT_DIALOG), want.b);

    Builder bare; // no STYLE: the standard popup style; a menu by name; no font
    bare.dword(WS_POPUP | WS_BORDER | WS_SYSMENU).byte(0).word(0).word(0).word(50).word(20);
    bare.str("KTESTMENU").str("").str("");
    EXPECT_EQ(Load("KTESTBARE", RT_DIALOG), bare.b);
}

TEST_F(Resources, IconCursorBitmapAndDataLayouts) {
    // Icon ".F0" / "9..": AND mask 1 where transparent, then 4-bit pixels.
    Builder icon;
    // Row ".F0" is transparent only in its first pixel: mask 100, or 0x80. Row "9.." gives 011, or
    // 0x60. The pixels follow as half bytes, 0F 00 and 90 00, each row filled up to whole bytes.
    icon.word(3).word(2).word(4).byte(0x80).byte(0x60).byte(0x0F).byte(0x00).byte(0x90).byte(0x00);
    EXPECT_EQ(Load("KTESTICON", RT_ICON), icon.b);

    // Cursor ".#ox.#ox." / "ooooooooo", hot spot (4, 1).
    Builder cur;
    cur.word(9).word(2).word(4).word(1);
    // ".#ox.#ox." gives the bits 10011001 1, or 99 80. Nine pixels need two bytes a row, and the
    // second row, all 'o', has no AND bits.
    cur.byte(0x99).byte(0x80).byte(0x00).byte(0x00); // AND: '.' and 'x'
    // The same first row gives 00110011 0, or 33 00; nine 'o' give FF 80.
    cur.byte(0x33).byte(0x00).byte(0xFF).byte(0x80); // XOR: 'o' and 'x'
    EXPECT_EQ(Load("KTESTCUR", RT_CURSOR), cur.b);

    // The bitmap file had a gap before its bits; the packed DIB has none.
    Bytes dib = Load("KTESTBMP", RT_BITMAP);
    // A 40-byte header, 16 colours of four bytes and two rows of four bytes: 112 in all. The
    // pixels therefore start at offset 40 + 64 = 104.
    ASSERT_EQ(dib.size(), 40u + 16 * 4 + 8);
    EXPECT_EQ(dib[0], 40);
    EXPECT_EQ(dib[40 + 4], 16); // second colour's blue
    EXPECT_EQ(Bytes(dib.begin() + 104, dib.end()), (Bytes{0x12, 0x30, 0, 0, 0x45, 0x60, 0, 0}));

    // Numbers are stored low byte first, and the text carries no terminator.
    EXPECT_EQ(Load("KTESTDATA", RT_RCDATA), (Bytes{1, 0, 2, 0, 0, 0, 'a', 'b'}));
}

TEST_F(Resources, ProgramResourcesAreLinkedWithoutAReference) {
    EXPECT_NE(vst::kernel::FindResourceEntry("MainMenu", RT_MENU), nullptr);
}

// vstrc on scripts with faults: it fails with the place of the fault and writes
// no output.
TEST_F(Resources, CompilerReportsFaultsWithTheirPlace) {
    // Each message names the file and line of the fault where there is one to name; a fault in a
    // picture file is placed in that file, not in the script.
    struct Case {
        const char* script;
        const char* message; // what stderr must hold
    } cases[] = {
        {"A MENU\nBEGIN\n  MENUITEM \"x\", IDM_NOPE\nEND\n", "t.rc:3: unknown name 'IDM_NOPE'"},
        {"STRINGTABLE\nBEGIN\n 1, \"open\nEND\n", "t.rc:3: string not closed"},
        {"A MENU\nBEGIN\n  MENUITEM \"x\", 1\n", "or END but found the end of the file"},
        {"STRINGTABLE\nBEGIN\n 1, \"a\"\n 1, \"b\"\nEND\n", "t.rc:4: resource 1 is defined twice"},
        {"A ICON bad.ico.txt\n", "bad.ico.txt:3: expected 2 characters, found 3"},
        {"A ICON missing.txt\n", "t.rc:1: cannot find file \"missing.txt\""},
        {"A FROB x\n", "t.rc:1: unknown resource type FROB"},
        {"#include \"nosuch.h\"\n", "t.rc:1: cannot find include file"},
        {"A DIALOG 0, 0, 10\nBEGIN\nEND\n", "t.rc:2: expected ','"},
        {"#if 0\nA MENU\n", "#if without #endif"},
        {"#define F(x) x\nSTRINGTABLE\nBEGIN\n F(1), \"a\"\nEND\n",
         "t.rc:4: macro F takes arguments"},
        {"A CURSOR bad.cur.txt\n", "bad.cur.txt:1: the hot spot lies outside the cursor"},
    };
    // The third line has three characters where the width is 2.
    std::ofstream(Path("bad.ico.txt")) << "2 2\n..\n...\n";
    // The hot spot is (2, 0), one past the last column of a cursor two pixels wide.
    std::ofstream(Path("bad.cur.txt")) << "2 2 2 0\n..\n..\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // Each case overwrites the same script; the temporary stream closes it before the compiler
        // starts.
        std::ofstream(Path("t.rc")) << c.script;
        std::string cmd = std::string(VSTRC_PATH) + " -o " + Path("t.cpp") + " " + Path("t.rc") +
                          " 2>" + Path("err.txt");
        int rc = std::system(cmd.c_str());
        EXPECT_NE(rc, 0);
        std::ifstream in(Path("err.txt"));
        std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        // No case may leave an output file, so one test directory serves the whole loop.
        EXPECT_FALSE(std::ifstream(Path("t.cpp")).good());
    }
}

} // namespace
