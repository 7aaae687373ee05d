// Dialog templates read and written, dialog units, and file-name patterns.
#include "user/dialogs/dlg_template.h"
#include "user/dialogs/wildcard.h"
#include <gtest/gtest.h>

using namespace vst::user;

namespace {

// Checks three small dialog helpers through their public functions. The template tests share one
// sample: BuildDialogTemplate turns it into bytes, and ParseDialogTemplate must return the same
// fields or refuse bytes that were cut short or altered. The remaining tests are tables of inputs
// and expected results for dialog-unit scaling and for file-name patterns. The byte-level tests
// depend on the sample's exact values and item order, so changing it can break their searches.
DialogTemplate SampleTemplate() {
    DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT;
    t.x = 36;
    t.y = 24;
    t.cx = 264;
    t.cy = 134;
    t.className = "CPDialog";
    t.caption = "Open";
    t.pointSize = 8;
    t.faceName = "Helv";
    DialogItem label{6, 6, 90, 10, 1090, WS_CHILD | WS_VISIBLE, "CPStatic", "File &Name:", {}};
    DialogItem edit{6, 16, 90, 12, 1152, WS_CHILD | WS_BORDER | WS_TABSTOP, "edit", "", {}};
    DialogItem icon{10, 10, 18, 20, 0xFFFF, WS_CHILD | SS_ICON, "static", "#12", {}};
    DialogItem ok{208, 6, 50, 14, 1, WS_CHILD | BS_DEFPUSHBUTTON, "button", "OK", {1, 2, 3}};
    // Order matters: UnknownClassAtomIsRefused keeps just the first item, and the button comes
    // last so that the template ends in its extra bytes, which makes even a cut of one byte lose
    // data.
    t.items = {label, edit, icon, ok};
    return t;
}

} // namespace

TEST(DialogTemplate, WritesAndReadsBackEveryField) {
    DialogTemplate t = SampleTemplate();
    std::vector<uint8_t> bin = BuildDialogTemplate(t);
    auto back = ParseDialogTemplate(bin.data(), bin.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->style, t.style);
    EXPECT_EQ(back->x, 36);
    EXPECT_EQ(back->cy, 134);
    EXPECT_EQ(back->className, "CPDialog");
    EXPECT_EQ(back->caption, "Open");
    EXPECT_EQ(back->pointSize, 8);
    EXPECT_EQ(back->faceName, "Helv");
    // Fatal on mismatch, because the loop below indexes four items.
    ASSERT_EQ(back->items.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(back->items[i].id, t.items[i].id);
        EXPECT_EQ(back->items[i].style, t.items[i].style);
        EXPECT_EQ(back->items[i].className, t.items[i].className);
        EXPECT_EQ(back->items[i].text, t.items[i].text);
        EXPECT_EQ(back->items[i].extra, t.items[i].extra);
        EXPECT_EQ(back->items[i].cx, t.items[i].cx);
    }
}

TEST(DialogTemplate, PredefinedClassesTravelAsAtomsAndOrdinalTextAsFFWord) {
    DialogTemplate t = SampleTemplate();
    std::vector<uint8_t> bin = BuildDialogTemplate(t);
    // The edit item's class byte is the atom 0x81 right after its style.
    const uint8_t editHeader[] = {6, 0, 16, 0, 90, 0, 12, 0, 0x80, 0x04};
    // The pattern is x, y, cx, cy and id as little-endian words; id 1152 is 0x0480, hence 0x80,
    // 0x04. These 10 bytes plus the 4-byte style put the class at offset 14.
    auto at = std::search(bin.begin(), bin.end(), std::begin(editHeader), std::end(editHeader));
    ASSERT_NE(at, bin.end());
    EXPECT_EQ(at[14], 0x81);
    const uint8_t ordinal[] = {0xFF, 12, 0};
    // The icon's text "#12" becomes 0xFF and the word 12. Its id 0xFFFF cannot match by accident,
    // since the style byte after it is 3.
    EXPECT_NE(std::search(bin.begin(), bin.end(), std::begin(ordinal), std::end(ordinal)),
              bin.end());
}

TEST(DialogTemplate, EveryTruncationIsRefused) {
    std::vector<uint8_t> bin = BuildDialogTemplate(SampleTemplate());
    for (size_t n = 0; n < bin.size(); ++n)
        EXPECT_FALSE(ParseDialogTemplate(bin.data(), n)) << "length " << n;
    // The full length must parse, which shows that the refusals above come from the cut alone.
    EXPECT_TRUE(ParseDialogTemplate(bin.data(), bin.size()));
}

TEST(DialogTemplate, WithoutSetFontNoFontIsRead) {
    DialogTemplate t = SampleTemplate();
    // pointSize stays 8 in the source, so reading back 0 below shows that the size was not stored.
    t.style &= ~DS_SETFONT;
    t.faceName.clear();
    t.items.clear();
    std::vector<uint8_t> bin = BuildDialogTemplate(t);
    auto back = ParseDialogTemplate(bin.data(), bin.size());
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->faceName.empty());
    EXPECT_EQ(back->pointSize, 0);
    EXPECT_TRUE(back->items.empty());
    EXPECT_EQ(bin.size(),
              size_t(4 + 1 + 8 + 1 + 9 + 5)); // style, count, rect, menu, class, caption
}

TEST(DialogTemplate, UnknownClassAtomIsRefused) {
    DialogTemplate t = SampleTemplate();
    t.items.resize(1);
    t.items[0].className = "button";
    std::vector<uint8_t> bin = BuildDialogTemplate(t);
    // Starting at 20 skips the dialog style, whose top byte is also 0x80 (from WS_POPUP). The next
    // 0x80 is the button's class atom; 0x86 is one past the last predefined class, 0x85.
    auto it = std::find(bin.begin() + 20, bin.end(), uint8_t(0x80));
    ASSERT_NE(it, bin.end());
    *it = 0x86;
    EXPECT_FALSE(ParseDialogTemplate(bin.data(), bin.size()));
}

TEST(DialogUnits, ScaleByBaseUnitsAsWindowsDoes) {
    struct Case {
        int units, baseX, baseY, x, y;
    } cases[] = {
        {4, 8, 16, 8, 8},                               // the system font: 8 x 16
        {264, 8, 16, 528, 528}, {134, 6, 13, 201, 217}, // a small font; both truncate
        {3, 7, 15, 5, 5},       {0, 8, 16, 0, 0},
    };
    // Horizontal units are quarters of the base width and vertical units eighths of the base
    // height, with the fraction dropped: 134 * 13 / 8 = 217.75 gives 217.
    for (const Case& c : cases) {
        EXPECT_EQ(DluToPixelsX(c.units, c.baseX), c.x) << c.units << " " << c.baseX;
        EXPECT_EQ(DluToPixelsY(c.units, c.baseY), c.y) << c.units << " " << c.baseY;
    }
    // Font heights round to nearest, unlike the scaling above: 8 * 96 / 72 = 10.67 gives 11, and
    // 10 points give 13.33, so 13. The minus sign asks Windows for character height rather than
    // cell height.
    EXPECT_EQ(PointsToFontHeight(8, 96), -11);
    EXPECT_EQ(PointsToFontHeight(10, 96), -13);
    EXPECT_EQ(PointsToFontHeight(8, 72), -8);
    // Pixels back to units round up so a layout in pixels still fits.
    EXPECT_GE(DluToPixelsX(PixelsToDluX(203, 8), 8), 203);
    // 77 * 8 / 16 = 38.5 must become 39, which maps back to 78; 38 would give only 76.
    EXPECT_GE(DluToPixelsY(PixelsToDluY(77, 16), 16), 77);
}

// A pattern must cover the whole name, and one match in the list is enough. The special cases are
// "*.*", which also takes names without a dot, "*.", which takes only those, a space after the
// semicolon, which is skipped, and an empty list, which matches nothing.
TEST(Wildcard, PatternsMatchWithoutRegardToCase) {
    struct Case {
        const char* patterns;
        const char* name;
        bool match;
    } cases[] = {
        {"*.BMP;*.RLE", "a.bmp", true},
        {"*.BMP;*.RLE", "B.Rle", true},
        {"*.BMP;*.RLE", "c.BMP", true},
        {"*.BMP;*.RLE", "d.png", false},
        {"*.BMP;*.RLE", "bmp", false},
        {"*.BMP; *.RLE", "x.rle", true},
        {"*.*", "README", true},
        {"*.*", "a.b.c", true},
        {"*", "anything", true},
        {"a?c.bmp", "ABC.BMP", true},
        {"a?c.bmp", "ac.bmp", false},
        {"*.", "noext", true},
        {"*.", "has.ext", false},
        {"*a*b", "xxaxxb", true},
        {"*a*b", "xxaxxbx", false},
        {"", "a.bmp", false},
        {"*.bmp", "archive.bmp.gz", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchPatternList(c.patterns, c.name), c.match) << c.patterns << " / " << c.name;
    EXPECT_TRUE(HasWildcards("*.bmp"));
    EXPECT_TRUE(HasWildcards("a?"));
    EXPECT_FALSE(HasWildcards("/tmp/a.bmp"));
}
