// The compiled resources as the program's code expects them: the menu bar
// item by item, the accelerators, the string table, the dialog templates'
// controls, and the icons and cursor.
#include "kernel/resources.h"
#include "resources/resource.h"
#include "windows.h"
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Takes either a resource's name or a number wrapped in MAKEINTRESOURCE. The result is null when
// there is no such resource, which the string table test uses to prove a gap.
const VstResource* Find(const char* name, LPCSTR type) {
    return vst::kernel::FindResourceEntry(name, type);
}

// Walks a resource's packed bytes from front to back, low byte first. Reading past the end yields
// zeros instead of touching foreign memory, so a resource that is too short shows up as wrong
// values in a comparison. The bytes are not copied and must outlive the reader.
class Reader {
  public:
    explicit Reader(const VstResource* r) : p_(r->data), end_(r->data + r->size) {}
    uint8_t Byte() { return p_ < end_ ? *p_++ : 0; }
    uint16_t Word() {
        // The low byte is read in a statement of its own because the order of two Byte calls
        // within one expression is not fixed. The bytes 64 00 in hex give 100.
        uint16_t lo = Byte();
        return uint16_t(lo | (Byte() << 8));
    }
    uint32_t Dword() {
        uint32_t lo = Word();
        // The cast comes before the shift; a 16-bit value would otherwise be promoted to a signed
        // int and could overflow into its sign bit.
        return lo | (uint32_t(Word()) << 16);
    }
    std::string Str() {
        std::string s;
        while (p_ < end_ && *p_)
            s += char(*p_++);
        // Steps over the terminating null, so the next read starts at the following field. At the
        // end of the data this does nothing.
        Byte();
        return s;
    }
    bool AtEnd() const { return p_ >= end_; }

  private:
    const unsigned char* p_;
    const unsigned char* end_;
};

// One line per item: "P flags text" for a popup, "I flags id text" for a command.
void ReadMenuItems(Reader& r, std::vector<std::string>& out, const std::string& indent) {
    // Handles one level of the menu per call. The flags stay in a local of that level, so a
    // popup's own end mark is tested after its children have been read, and the end mark of the
    // last child closes the inner level alone.
    for (;;) {
        uint16_t flags = r.Word();
        // A popup has no id word: its text follows the flags at once, and then come its children.
        if (flags & MF_POPUP) {
            std::string text = r.Str();
            out.push_back(indent + "P " + std::to_string(flags & ~(MF_POPUP | MF_END)) + " " +
                          text);
            ReadMenuItems(r, out, indent + "  ");
        } else {
            uint16_t id = r.Word();
            std::string text = r.Str();
            // The end mark is masked out because it tells of position, not state. What remains is
            // the state, such as 8 for a checked item. A separator has zero flags, a zero id and
            // no text, and prints as "I 0 0 " with its trailing blank.
            out.push_back(indent + "I " + std::to_string(flags & ~MF_END) + " " +
                          std::to_string(id) + " " + text);
        }
        // The test for the end of data stops the loop on a template without a final end mark,
        // where the zeros from the reader would otherwise produce items forever.
        if ((flags & MF_END) || r.AtEnd()) return;
    }
}

TEST(Resources, TheMenuBarItemByItem) {
    const VstResource* res = Find("MainMenu", RT_MENU);
    ASSERT_NE(res, nullptr);
    Reader r(res);
    // Two header words come before the first item, and both are zero in this template.
    EXPECT_EQ(r.Word(), 0);
    EXPECT_EQ(r.Word(), 0);
    std::vector<std::string> items;
    ReadMenuItems(r, items, "");
    // Two entries carry a starting state: "P 1" is the Window popup, grayed until there is an
    // image window, and "I 8 379" is Hide Window on Grab, checked from the start. The whole list
    // is compared, so a moved, missing or additional item fails the test.
    std::vector<std::string> want = {
        "P 0 &File",
        "  I 0 100 &Open...\tCtrl + O",
        "  I 0 101 &Save...\tCtrl + S",
        "  I 0 102 &Print\tCtrl + P",
        "  I 0 0 ",
        "  I 0 105 &Run Clipboard",
        "  I 0 0 ",
        "  I 0 103 E&xit",
        "P 0 &Edit",
        "  I 0 250 &Copy To Clipboard\tCtrl + Ins",
        "  I 0 251 &Paste From Clipboard\tShift + Ins",
        "P 0 &Grab...",
        "  I 0 378 &Selected Area\tCtrl + M",
        "  I 0 375 &Entire Window\tCtrl + W",
        "  I 0 376 &Client Area\tCtrl + C",
        "  I 0 377 &Desktop\tCtrl + D",
        "  I 0 0 ",
        "  I 8 379 &Hide Window on Grab\tCtrl + H",
        "P 1 &Window",
        "  I 0 300 &Tile\tShift + F4",
        "  I 0 301 &Cascade\tShift + F5",
        "  I 0 302 Arrange &Icons",
        "  I 0 303 Close &All",
        "P 0 &Help",
        "  I 0 500 &Index",
        "  I 0 0 ",
        "  I 0 503 &Obtaining Tech Support...",
        "  I 0 0 ",
        "  I 0 104 &About...",
    };
    EXPECT_EQ(items, want);
}

TEST(Resources, TheAcceleratorsAreVirtualKeys) {
    const VstResource* res = Find("MAINACC", RT_ACCELERATOR);
    ASSERT_NE(res, nullptr);
    struct Acc {
        uint8_t flags;
        uint16_t key, cmd;
        bool operator==(const Acc&) const = default;
    };
    std::vector<Acc> got;
    Reader r(res);
    // An entry takes five bytes: flags, then key and command as words. Ctrl+O is stored as 09 4F
    // 00 64 00 in hex, which is FVIRTKEY with FCONTROL, the letter O and command 100.
    while (!r.AtEnd()) {
        Acc a;
        a.flags = r.Byte();
        a.key = r.Word();
        a.cmd = r.Word();
        // The high bit marks the last entry. It is remembered and then removed, so that the last
        // entry compares equal to plain flags, and the loop stops there even if more bytes follow.
        bool last = a.flags & 0x80;
        a.flags &= 0x7F;
        got.push_back(a);
        if (last) break;
    }
    // With FVIRTKEY a letter stands for its key, not for a character, so the shortcut works
    // whatever the state of Caps Lock. The commands are the same numbers the menu items carry, and
    // the keys must match the shortcuts printed in the menu texts.
    const uint8_t C = FVIRTKEY | FCONTROL, S = FVIRTKEY | FSHIFT;
    std::vector<Acc> want = {{C, 'O', 100},       {C, 'S', 101},       {C, 'P', 102},
                             {C, VK_INSERT, 250}, {S, VK_INSERT, 251}, {C, 'M', 378},
                             {C, 'W', 375},       {C, 'C', 376},       {C, 'D', 377},
                             {C, 'H', 379},       {S, VK_F4, 300},     {S, VK_F5, 301}};
    EXPECT_EQ(got, want);
}

TEST(Resources, TheStringTable) {
    struct {
        UINT id;
        const char* text;
    } strings[] = {{22, "Windows Bitmap"},
                   {23, "OS/2 2.0 Bitmap"},
                   {24, "Open A Bitmap"},
                   {25, "Save Bitmap As"},
                   {26, "FILEOPEN"},
                   {27, "FILESAVE"},
                   {28, "RGB"},
                   {30, "RLE4"},
                   {31, "RLE8"},
                   {37, "ScrnGrab"},
                   {800, "Print Job Finished"},
                   {801, "Unable To Find File!"},
                   {802, "Unable To Locate Printer."},
                   {803, "Printer Driver Error!"},
                   {804, "Error Sending File."},
                   {805, "Error Initializing Printer."},
                   {806, "Error Initializing Printer."},
                   {807, "Error Initializing Printer.."},
                   {808, "Error Canceling Print Job."},
                   {809, "Error Sending Next Page."},
                   {810, "Error Sending Page."},
                   {811, "Error Ending Print Job."},
                   {812, "Error Printing Bitmap."},
                   {813, "Error Accessing GDI Function."},
                   {817, "Error Accessing GDI Function."}};
    for (auto& s : strings) {
        // Each string is a resource of its own, found by its number and ended by a null, so the
        // data can be compared directly as C text.
        const VstResource* res = Find(MAKEINTRESOURCE(s.id), RT_STRING);
        ASSERT_NE(res, nullptr) << s.id;
        EXPECT_STREQ((const char*)res->data, s.text) << s.id;
    }
    // The numbers jump from 28 to 30, and asking for the one between must find nothing instead of
    // a neighbor.
    EXPECT_EQ(Find(MAKEINTRESOURCE(29), RT_STRING), nullptr);
}

struct Control {
    int x, y, cx, cy, id;
    uint32_t style;
    std::string cls, text;
};

// The point size and face are filled in when the template's style has DS_SETFONT; without it they
// stay 0 and empty.
struct Dialog {
    uint32_t style;
    int x, y, cx, cy;
    std::string cls, caption, face;
    int points = 0;
    std::vector<Control> controls;
    // Gives the first control with that id, or null. The pointer leads into the vector, so it is
    // valid as long as this dialog lives and its list is unchanged.
    const Control* item(int id) const {
        for (auto& c : controls)
            if (c.id == id) return &c;
        return nullptr;
    }
};

// Reads the fields strictly in the order in which the template stores them. Nothing in the data
// marks where a field begins, so skipping or misreading one would shift all that follow.
Dialog ReadDialog(const char* name) {
    Dialog d;
    const VstResource* res = Find(name, RT_DIALOG);
    // ASSERT_NE would not compile here, since it returns without a value; the failure is recorded
    // and the function leaves by itself on the next line.
    EXPECT_NE(res, nullptr) << name;
    if (!res) return d;
    Reader r(res);
    d.style = r.Dword();
    int n = r.Byte();
    d.x = r.Word();
    d.y = r.Word();
    d.cx = r.Word();
    d.cy = r.Word();
    r.Str(); // menu
    d.cls = r.Str();
    d.caption = r.Str();
    // The two font fields exist just when this style bit is set. Reading them without it would
    // consume the start of the first control.
    if (d.style & DS_SETFONT) {
        d.points = r.Word();
        d.face = r.Str();
    }
    static const char* codes[] = {"BUTTON", "EDIT", "STATIC", "LISTBOX", "SCROLLBAR", "COMBOBOX"};
    for (int i = 0; i < n; ++i) {
        Control c;
        c.x = r.Word();
        c.y = r.Word();
        c.cx = r.Word();
        c.cy = r.Word();
        // The id is signed, so a stored FFFF in hex becomes -1.
        c.id = int16_t(r.Word());
        c.style = r.Dword();
        uint8_t b = r.Byte();
        // A byte from 80 to 85 in hex stands for a predefined class: 82 gives index 2, "STATIC".
        // Any other byte is already the first letter of a class name, so it is put back in front
        // of the rest.
        if (b >= 0x80 && b <= 0x85) {
            c.cls = codes[b - 0x80];
        } else {
            c.cls = std::string(1, char(b)) + r.Str();
        }
        c.text = r.Str();
        // A count of creation data bytes ends each control. They are skipped so that the next
        // control starts at the right place; with a count of 0 the loop does not run.
        int extra = r.Byte();
        while (extra--)
            r.Byte();
        d.controls.push_back(c);
    }
    return d;
}

TEST(Resources, TheSimpleBoxes) {
    Dialog about = ReadDialog("AboutDlg");
    EXPECT_EQ(about.cls, "CPDialog");
    EXPECT_EQ(about.caption, "About Vistrel\xAE");
    ASSERT_NE(about.item(IDOK), nullptr);
    EXPECT_EQ(about.item(IDOK)->text, "Ok");
    bool hasIcon = false, hasVersion = false;
    for (auto& c : about.controls) {
        // The low four bits of a static control's style select its kind. For SS_ICON the text is
        // the name of the icon to show, here the same "Vistrel" that is looked up as an icon
        // resource in the last test.
        if (c.cls == "CPStatic" && (c.style & 0xF) == SS_ICON && c.text == "Vistrel")
            hasIcon = true;
        if (c.text == "Version 3.1") hasVersion = true;
    }
    EXPECT_TRUE(hasIcon);
    EXPECT_TRUE(hasVersion);
    Dialog support = ReadDialog("TechSprt");
    EXPECT_EQ(support.cls, "CPDialog");
    EXPECT_EQ(support.caption, "Obtaining Technical Support");
    ASSERT_NE(support.item(IDOK), nullptr);
}

struct ItemCase {
    int id;
    const char* cls;
    const char* text;
};

// Checks class, text and right edge of each listed control; controls not listed are ignored. A
// missing one ends this call, but the calling test goes on with its own checks.
void ExpectItems(const Dialog& d, const std::vector<ItemCase>& items) {
    for (auto& it : items) {
        const Control* c = d.item(it.id);
        ASSERT_NE(c, nullptr) << it.id;
        EXPECT_EQ(c->cls, it.cls) << it.id;
        // A null text means that the control's text is not compared.
        if (it.text) {
            EXPECT_EQ(c->text, it.text) << it.id;
        }
        // Just the width is checked. The save dialog has controls that begin at or below its own
        // height, so a check of the bottom edge would fail there.
        EXPECT_LE(c->x + c->cx, d.cx) << it.id;
    }
}

TEST(Resources, TheFileDialogs) {
    Dialog open = ReadDialog("FILEOPEN");
    EXPECT_EQ(open.cls, "CPDialog");
    EXPECT_EQ(open.cx, 264);
    EXPECT_EQ(open.cy, 134);
    EXPECT_EQ(open.points, 8);
    EXPECT_EQ(open.face, "Helv");
    // The ids 1 and 2 are IDOK and IDCANCEL, which the dialog manager also sends for Enter and
    // Escape.
    ExpectItems(open, {{1090, "CPStatic", "File &Name:"},
                       {1152, "EDIT", nullptr},
                       {1120, "LISTBOX", nullptr},
                       {1088, "CPStatic", nullptr},
                       {1121, "LISTBOX", nullptr},
                       {1089, "CPStatic", "Supported File &Types:"},
                       {1136, "COMBOBOX", nullptr},
                       {1091, "CPStatic", "Dri&ves:"},
                       {1137, "COMBOBOX", nullptr},
                       {1, "BUTTON", "OK"},
                       {2, "BUTTON", "Cancel"},
                       {100, "BUTTON", "Image Info ..."}});

    Dialog save = ReadDialog("FILESAVE");
    EXPECT_EQ(save.cls, "CPDialog");
    EXPECT_EQ(save.cx, 265);
    EXPECT_EQ(save.cy, 130);
    ExpectItems(save, {{1089, "CPStatic", "Supported File &Types"},
                       {1038, "BUTTON", "&Help"},
                       {101, "BUTTON", "&Options..."},
                       {110, "CPCanvas", "&Image Types"},
                       {102, "CPRadioButton", "&Windows Bitmap"},
                       {105, "CPRadioButton", "O&S/2 2.0 Bitmap"},
                       {103, "CPRadioButton", "16 Color &RLE"},
                       {104, "CPRadioButton", "256 Color R&LE"},
                       {111, "CPCanvas", "&Bitmap Color Options"},
                       {106, "CPRadioButton", "&Monochrome"},
                       {107, "CPRadioButton", "1&6 Color"},
                       {108, "CPRadioButton", "2&56 Color"},
                       {109, "CPRadioButton", "2&4 Bit Color"}});
    EXPECT_EQ(save.item(1038)->style & WS_VISIBLE, 0u) << "Help stays hidden";
    // The template is 130 units high and both option groups start at 130 or lower, so they lie
    // outside the box at its initial size. The first ends at 130 + 69 = 199, and the second must
    // not reach below that.
    const Control* types = save.item(110);
    EXPECT_EQ(types->x, 6);
    EXPECT_EQ(types->y, 130);
    EXPECT_EQ(types->cx, 91);
    EXPECT_EQ(types->cy, 69);
    EXPECT_TRUE(types->style & WS_GROUP);
    EXPECT_GE(save.item(111)->y, 130);
    EXPECT_LE(save.item(111)->y + save.item(111)->cy, 199);
    // The ids 102 to 109 are the eight radio buttons of both groups. The low four bits hold the
    // button kind, and 9 is BS_AUTORADIOBUTTON.
    for (int id = 102; id <= 109; ++id)
        EXPECT_EQ(save.item(id)->style & 0xF, 9u) << id;

    Dialog info = ReadDialog("INFO");
    EXPECT_EQ(info.caption, "Image Info");
    EXPECT_EQ(info.cx, 159);
    EXPECT_EQ(info.cy, 121);
    ExpectItems(info, {{206, "CPStatic", "Color Format:"},
                       {200, "CPStatic", " "},
                       {205, "CPStatic", " "},
                       {1, "BUTTON", "Ok"}});
    EXPECT_EQ(info.item(1)->style & 0xF, (uint32_t)BS_DEFPUSHBUTTON);
    // These labels are looked for by their text instead of an id. Each match adds one, and six are
    // expected.
    int labels = 0;
    for (auto& c : info.controls)
        for (const char* t : {"Selected Bitmap Properties", "File Name:", "File Format:",
                              "Width In Pixels:", "Height In Pixels:", "# Of Colors:"})
            if (c.text == t) ++labels;
    EXPECT_EQ(labels, 6);
}

TEST(Resources, IconsAndTheSelectionCursor) {
    for (const char* name : {"Vistrel", "MDicon"}) {
        const VstResource* res = Find(name, RT_ICON);
        ASSERT_NE(res, nullptr) << name;
        // Icon data begins with its width and height as two words.
        Reader r(res);
        EXPECT_EQ(r.Word(), 32);
        EXPECT_EQ(r.Word(), 32);
    }
    const VstResource* cur = Find("SelectCur", RT_CURSOR);
    ASSERT_NE(cur, nullptr);
    Reader r(cur);
    EXPECT_EQ(r.Word(), 32);
    EXPECT_EQ(r.Word(), 32);
    // After width and height a cursor has its hot spot, x = 6 and y = 9. These four words make up
    // the 8 bytes skipped to reach the masks below.
    EXPECT_EQ(r.Word(), 6);
    EXPECT_EQ(r.Word(), 9);
    // The hot spot is an inverting pixel: AND 1 and XOR 1 there.
    const unsigned char* andMask = cur->data + 8;
    // A mask row of 32 pixels takes 4 bytes, so the AND mask is 128 bytes long and the XOR mask
    // follows directly.
    const unsigned char* xorMask = andMask + 32 * 4;
    // Rows run from the top and the leftmost pixel is the highest bit. For the hot spot, 9 * 4 + 0
    // gives byte 36, and 7 - 6 gives bit 1.
    int byte = 9 * 4 + 6 / 8, bit = 7 - 6 % 8;
    EXPECT_TRUE(andMask[byte] >> bit & 1);
    EXPECT_TRUE(xorMask[byte] >> bit & 1);
}

} // namespace
