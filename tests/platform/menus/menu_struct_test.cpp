// Menu structures, ChangeMenu and the item state calls, accelerator matching and
// the help file format: everything of the menu room that needs no window.
#include "user/menus/accel_internal.h"
#include "user/menus/menu_internal.h"
#include "user/help/winhelp_internal.h"
#include "kernel/resources.h"
#include "windows.h"
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Writes a 16-bit menu template.
struct Tmpl {
    // Four zero bytes form the template header, two 16-bit words, so the first item starts at byte
    // 4.
    std::vector<uint8_t> b{0, 0, 0, 0};
    // Low byte first, the byte order of the template: word(0x0190) pushes 0x90, then 0x01.
    void word(unsigned w) {
        b.push_back(uint8_t(w));
        b.push_back(uint8_t(w >> 8));
    }
    // The closing zero byte is what ends a text in the template. An empty string therefore still
    // takes one byte, which sep() relies on.
    void str(const char* s) {
        while (*s)
            b.push_back(uint8_t(*s++));
        b.push_back(0);
    }
    // A popup entry has no id word, so its text follows the flags directly. The entries written
    // next are its children, up to and including the first at that level with MF_END.
    Tmpl& popup(unsigned flags, const char* text) {
        word(flags | MF_POPUP);
        str(text);
        return *this;
    }
    Tmpl& item(unsigned flags, unsigned id, const char* text) {
        word(flags);
        word(id);
        str(text);
        return *this;
    }
    // A separator is written as a plain item with id 0 and an empty text. MF_SEPARATOR is not set
    // here; the loading test checks that the loaded item reports it.
    Tmpl& sep(unsigned flags = 0) { return item(flags, 0, ""); }
};

// File: Open(100) Save(101) - Exit(103); Window (grayed): Tile(300); Grab: Hide(379, checked).
Tmpl SampleMenu() {
    // MF_END closes a level, not the whole template. On 103, 300 and 379 it ends the popup they
    // are in, and on the Grab popup itself it ends the bar. Drop one and the entries that follow
    // are read into the wrong level.
    Tmpl t;
    t.popup(0, "&File");
    t.item(0, 100, "&Open...\tCtrl + O").item(0, 101, "&Save...\tCtrl + S").sep();
    t.item(MF_END, 103, "E&xit");
    t.popup(MF_GRAYED, "&Window").item(MF_END, 300, "&Tile\tShift + F4");
    t.popup(MF_END, "&Grab...").item(MF_CHECKED | MF_END, 379, "&Hide Window on Grab");
    return t;
}

std::string Text(HMENU m, UINT id, UINT flags) {
    // Zeroed first, so a lookup that writes nothing gives an empty string instead of stray stack
    // bytes.
    char buf[80] = {};
    GetMenuString(m, id, buf, sizeof buf, flags);
    return buf;
}

TEST(MenuTemplate, LoadsPopupsItemsSeparatorsAndStates) {
    Tmpl t = SampleMenu();
    // Only a pointer is passed, no length, so the template must be complete: its MF_END flags
    // alone say where it stops.
    HMENU bar = LoadMenuIndirect(t.b.data());
    ASSERT_NE(bar, 0);
    ASSERT_EQ(GetMenuItemCount(bar), 3);
    HMENU file = GetSubMenu(bar, 0);
    ASSERT_NE(file, 0);
    EXPECT_EQ(GetMenuItemCount(file), 4);
    EXPECT_EQ(GetMenuItemID(file, 0), 100);
    EXPECT_EQ(GetMenuItemID(file, 3), 103);
    EXPECT_TRUE(GetMenuState(file, 2, MF_BYPOSITION) & MF_SEPARATOR);
    // The tab and the shortcut text after it are part of the stored string.
    EXPECT_EQ(Text(file, 100, MF_BYCOMMAND), "&Open...\tCtrl + O");
    EXPECT_EQ(Text(bar, 1, MF_BYPOSITION), "&Window");
    // A popup's state carries its item count in the high byte.
    UINT st = GetMenuState(bar, 1, MF_BYPOSITION);
    EXPECT_TRUE(st & MF_GRAYED);
    EXPECT_TRUE(st & MF_POPUP);
    // The count is 1 because Window holds only Tile.
    EXPECT_EQ(HIBYTE(st), 1);
    // Item 379 sits in the Grab popup, yet it is asked of the bar: a lookup by command goes down
    // into popups, while one by position sees only the menu it is given.
    EXPECT_EQ(GetMenuState(bar, 379, MF_BYCOMMAND) & MF_CHECKED, UINT(MF_CHECKED));
    EXPECT_EQ(GetMenuItemID(bar, 0), UINT(-1)); // a popup has no command id
    EXPECT_EQ(GetSubMenu(file, 0), 0);
    // The popups are not destroyed one by one; they go with the bar.
    EXPECT_TRUE(DestroyMenu(bar));
}

TEST(MenuTemplate, TruncatedResourcesAreRefused) {
    // LoadMenu knows the resource's size: a template cut anywhere fails cleanly.
    static Tmpl full = SampleMenu();
    static std::vector<std::vector<uint8_t>> cuts;
    static std::vector<std::string> names;
    static std::vector<VstResource> table;
    // The cuts fall in different fields. The File entry takes bytes 4 to 11, so 5 splits its flags
    // word, 7 leaves one character of its text, and 12 ends right after it with no children.
    // Open's text starts at byte 16, so 20 leaves four characters of it, and the last cut loses
    // only the final zero byte.
    for (size_t cut : {size_t(5), size_t(7), size_t(12), size_t(20), full.b.size() - 1}) {
        cuts.emplace_back(full.b.begin(), full.b.begin() + long(cut));
        names.push_back("CUT" + std::to_string(cut));
    }
    cuts.push_back(full.b);
    names.push_back("WHOLE");
    // The table is filled only once names is complete. A push_back that grows the vector may move
    // its strings, and a c_str() taken earlier would then dangle.
    for (size_t i = 0; i < cuts.size(); ++i)
        table.push_back(
            VstResource{4 /* RT_MENU */, names[i].c_str(), 0, cuts[i].data(), cuts[i].size()});
    VstRegisterResources(table.data(), table.size());
    // The bound i + 1 leaves out the last entry, WHOLE, which must load.
    for (size_t i = 0; i + 1 < names.size(); ++i)
        EXPECT_EQ(LoadMenu(0, names[i].c_str()), 0) << names[i];
    // Registered as WHOLE and asked for in lower case: resource names match whatever their case.
    HMENU whole = LoadMenu(0, "whole");
    EXPECT_NE(whole, 0);
    EXPECT_EQ(GetMenuItemCount(whole), 3);
    DestroyMenu(whole);
    EXPECT_EQ(LoadMenu(0, "NoSuchMenu"), 0);
}

TEST(MenuEdit, ChangeMenuModes) {
    HMENU sys = CreatePopupMenu();
    // With MF_APPEND the second argument, the item to act on, plays no part. The fourth is the new
    // item's id, and a separator keeps it too, as the check for 999 shows.
    ASSERT_TRUE(ChangeMenu(sys, 0, nullptr, 999, MF_APPEND | MF_SEPARATOR));
    ASSERT_TRUE(ChangeMenu(sys, 0, "&Selected Area", 378, MF_APPEND));
    ASSERT_TRUE(ChangeMenu(sys, 0, "&Desktop", 377, MF_APPEND));
    ASSERT_EQ(GetMenuItemCount(sys), 3);
    EXPECT_EQ(GetMenuItemID(sys, 0), 999);
    EXPECT_TRUE(GetMenuState(sys, 0, MF_BYPOSITION) & MF_SEPARATOR);
    EXPECT_EQ(GetMenuItemID(sys, 2), 377);
    // Insert (no mode bit) before the item with command 377.
    ASSERT_TRUE(ChangeMenu(sys, 377, "Entire &Window", 375, MF_BYCOMMAND));
    // The order is now 999, 378, 375, 377: the new item took position 2 and pushed 377 to 3.
    EXPECT_EQ(GetMenuItemID(sys, 2), 375);
    EXPECT_EQ(GetMenuItemID(sys, 3), 377);
    // Change the text and id of one item.
    ASSERT_TRUE(ChangeMenu(sys, 375, "&Client Area", 376, MF_CHANGE | MF_BYCOMMAND));
    EXPECT_EQ(GetMenuItemID(sys, 2), 376);
    EXPECT_EQ(Text(sys, 376, MF_BYCOMMAND), "&Client Area");
    // Delete by position, remove by command.
    ASSERT_TRUE(ChangeMenu(sys, 0, nullptr, 0, MF_DELETE | MF_BYPOSITION));
    // After the delete the menu holds 378, 376, 377, so removing 378 leaves 376 at position 0.
    ASSERT_TRUE(ChangeMenu(sys, 378, nullptr, 0, MF_REMOVE | MF_BYCOMMAND));
    ASSERT_EQ(GetMenuItemCount(sys), 2);
    EXPECT_EQ(GetMenuItemID(sys, 0), 376);
    // Deleting an unknown command fails, whereas inserting before one appends.
    EXPECT_FALSE(ChangeMenu(sys, 12345, nullptr, 0, MF_DELETE | MF_BYCOMMAND));
    DestroyMenu(sys);
}

TEST(MenuEdit, InsertByPositionAppendsPastTheEnd) {
    HMENU m = CreatePopupMenu();
    AppendMenu(m, MF_STRING, 1, "one");
    InsertMenu(m, 0, MF_BYPOSITION, 2, "two");
    // The menu grows as 1, then 2 1, then 2 1 3, then 2 1 3 4. Position 0xFFFF lies past the end,
    // so the item goes last.
    InsertMenu(m, 0xFFFF, MF_BYPOSITION, 3, "three");
    InsertMenu(m, 4242, MF_BYCOMMAND, 4, "four"); // unknown command: appended
    ASSERT_EQ(GetMenuItemCount(m), 4);
    EXPECT_EQ(GetMenuItemID(m, 0), 2);
    EXPECT_EQ(GetMenuItemID(m, 1), 1);
    EXPECT_EQ(GetMenuItemID(m, 2), 3);
    EXPECT_EQ(GetMenuItemID(m, 3), 4);
    DestroyMenu(m);
}

TEST(MenuState, EnableAndCheckByCommandAndPosition) {
    Tmpl t = SampleMenu();
    HMENU bar = LoadMenuIndirect(t.b.data());
    HMENU file = GetSubMenu(bar, 0);
    // The rows run in order on one menu, and each leaves the state the next expects: the first
    // grays 101, so the second gets MF_GRAYED back as the previous state. Reordering them breaks
    // the expected values.
    struct Case {
        UINT id, flags, set;
        // Signed, since -1 reports that no item was found. MF_ENABLED is 0, so zero is a valid
        // previous state and not a failure.
        int prev;
    } cases[] = {
        {101, MF_BYCOMMAND | MF_GRAYED, MF_GRAYED, MF_ENABLED}, // found in a popup
        {101, MF_BYCOMMAND | MF_ENABLED, 0, MF_GRAYED},         // previous state back
        {1, MF_BYPOSITION | MF_ENABLED, 0, MF_GRAYED},          // the grayed Window popup
        {1, MF_BYPOSITION | MF_GRAYED, MF_GRAYED, MF_ENABLED},
        {300, MF_BYCOMMAND | MF_DISABLED, MF_DISABLED, MF_ENABLED}, // inside the grayed popup
        {4321, MF_BYCOMMAND | MF_GRAYED, 0, -1},                    // no such command
        {9, MF_BYPOSITION | MF_GRAYED, 0, -1},                      // no such position
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EnableMenuItem(bar, c.id, c.flags), c.prev) << c.id;
        // A missing item has no state to read back, so only the call's result is checked for it.
        if (c.prev >= 0) {
            // Only the MF_BYPOSITION bit of the flags goes into the lookup; the rest is the state
            // that was set. The result is masked as well, because a popup's state also holds
            // MF_POPUP and its item count.
            EXPECT_EQ(GetMenuState(bar, c.id, c.flags & MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED),
                      c.set);
        }
    }
    EXPECT_EQ(GetMenuState(file, 101, MF_BYCOMMAND) & MF_GRAYED, 0u);
    // The template loads 379 checked, so the first call returns MF_CHECKED. Each call returns the
    // state before it, not the one it sets.
    EXPECT_EQ(CheckMenuItem(bar, 379, MF_UNCHECKED), MF_CHECKED);
    EXPECT_EQ(CheckMenuItem(bar, 379, MF_CHECKED), MF_UNCHECKED);
    EXPECT_EQ(CheckMenuItem(bar, 4321, MF_CHECKED), -1);
    EXPECT_EQ(EnableMenuItem(0, 1, MF_GRAYED), -1);
    DestroyMenu(bar);
}

TEST(MenuHandles, DestroyMenuTakesItsPopups) {
    Tmpl t = SampleMenu();
    HMENU bar = LoadMenuIndirect(t.b.data());
    HMENU file = GetSubMenu(bar, 0);
    ASSERT_TRUE(DestroyMenu(bar));
    // The popup's handle died with the bar. A count of -1 marks a dead handle, where a live empty
    // menu gives 0.
    EXPECT_EQ(GetMenuItemCount(file), -1);
    EXPECT_FALSE(DestroyMenu(bar));
    // DeleteMenu destroys a popup; RemoveMenu leaves it alive.
    HMENU top = CreateMenu(), a = CreatePopupMenu(), b = CreatePopupMenu();
    AppendMenu(top, MF_POPUP, a, "&A");
    AppendMenu(top, MF_POPUP, b, "&B");
    RemoveMenu(top, 0, MF_BYPOSITION);
    // Position 0 again, but now it is the second popup, which moved up when the first was removed.
    DeleteMenu(top, 0, MF_BYPOSITION);
    EXPECT_EQ(GetMenuItemCount(a), 0);
    EXPECT_EQ(GetMenuItemCount(b), -1);
    // The removed popup no longer belongs to top, so destroying top would not free it.
    DestroyMenu(a);
    DestroyMenu(top);
}

TEST(MenuText, Mnemonics) {
    using vst::user::MnemonicOf;
    EXPECT_EQ(MnemonicOf("&File"), 'F');
    EXPECT_EQ(MnemonicOf("E&xit"), 'X');
    EXPECT_EQ(MnemonicOf("Arrange &Icons"), 'I');
    // A doubled ampersand stands for a literal one and is skipped as a pair, so the mnemonic comes
    // from the single one before Chips.
    EXPECT_EQ(MnemonicOf("Fish && &Chips"), 'C');
    EXPECT_EQ(MnemonicOf("No mnemonic"), 0);
    // Nothing follows the ampersand, so there is no character to return.
    EXPECT_EQ(MnemonicOf("Trailing&"), 0);
}

// ---- Accelerators ----------------------------------------------------------------

std::vector<uint8_t> AccelBytes(const std::vector<vst::user::AccelEntry>& es) {
    std::vector<uint8_t> b;
    // Each entry takes five bytes: flags, then key and command as 16-bit words, low byte first.
    // The 0x80 bit in the flags marks the last entry and is the table's only end mark; an empty
    // list yields no bytes at all.
    for (size_t i = 0; i < es.size(); ++i) {
        b.push_back(uint8_t(es[i].flags | (i + 1 == es.size() ? 0x80 : 0)));
        b.push_back(uint8_t(es[i].key));
        b.push_back(uint8_t(es[i].key >> 8));
        b.push_back(uint8_t(es[i].cmd));
        b.push_back(uint8_t(es[i].cmd >> 8));
    }
    return b;
}

TEST(Accelerators, ParseStopsAtTheLastEntry) {
    std::vector<uint8_t> b = AccelBytes({{FVIRTKEY | FCONTROL, 'O', 100}, {FVIRTKEY, VK_F1, 500}});
    b.insert(b.end(), {FVIRTKEY, 'Z', 0, 1, 0}); // after the last: not read
    auto es = vst::user::ParseAccelerators(b.data(), b.size());
    ASSERT_EQ(es.size(), 2u);
    // 500 is 0x01F4, so this holds only if both command bytes are read, and in the right order.
    EXPECT_EQ(es[1].cmd, 500);
    // Four bytes are one short of an entry, so nothing is parsed.
    EXPECT_EQ(vst::user::ParseAccelerators(b.data(), 4).size(), 0u); // short entry
}

TEST(Accelerators, ExactModifierMatch) {
    using vst::user::AccelEntry;
    // The entry with flags 0 is matched against a character, the others against a virtual key. No
    // command is 0, which leaves 0 free to mean no match in the cases below.
    std::vector<AccelEntry> table = {
        {FVIRTKEY | FCONTROL, VK_INSERT, 250}, {FVIRTKEY | FSHIFT, VK_INSERT, 251},
        {FVIRTKEY | FSHIFT, VK_F4, 300},       {FVIRTKEY | FSHIFT, VK_F5, 301},
        {FVIRTKEY | FCONTROL, 'C', 376},       {FVIRTKEY | FCONTROL, VK_F4, 377},
        {FVIRTKEY | FALT, VK_F2, 600},         {0, '?', 700},
    };
    struct Case {
        UINT msg;
        WPARAM key;
        bool shift, ctrl, alt;
        int cmd; // 0: no match
    } cases[] = {
        {WM_KEYDOWN, VK_INSERT, false, true, false, 250},
        {WM_KEYDOWN, VK_INSERT, true, false, false, 251},
        {WM_KEYDOWN, VK_INSERT, true, true, false, 0}, // both modifiers: neither entry
        {WM_KEYDOWN, VK_INSERT, false, false, false, 0},
        {WM_KEYDOWN, VK_F4, true, false, false, 300},
        {WM_KEYDOWN, VK_F5, true, false, false, 301},
        {WM_KEYDOWN, VK_F5, false, false, false, 0},
        {WM_KEYDOWN, 'C', false, true, false, 376},
        {WM_KEYDOWN, 'C', true, true, false, 0},
        {WM_KEYDOWN, VK_F4, false, true, false, 377}, // 0x73: not the letter 's'
        {WM_KEYDOWN, 'S', false, true, false, 0},
        {WM_SYSKEYDOWN, VK_F2, false, false, true, 600},
        {WM_KEYUP, VK_INSERT, false, true, false, 0}, // key-up never matches
        {WM_CHAR, '?', false, false, false, 700},
        {WM_KEYDOWN, '?', false, false, false, 0}, // a character entry wants WM_CHAR
        {WM_CHAR, 'C', false, true, false, 0},     // a virtual-key entry wants the key
    };
    for (const Case& c : cases) {
        const AccelEntry* e =
            vst::user::MatchAccelerator(table, c.msg, c.key, c.shift, c.ctrl, c.alt);
        // A null result means no entry matched and is turned into 0 for the comparison.
        EXPECT_EQ(e ? int(e->cmd) : 0, c.cmd) << "msg " << c.msg << " key " << c.key;
    }
}

// ---- Help files -------------------------------------------------------------------

TEST(HelpFile, TopicsParagraphsAndContexts) {
    // Line ends are mixed on purpose of the cases: both CR LF and a bare LF must end a line, with
    // no CR left in the title.
    const char* text = "; comment\r\n"
                       ".TITLE Sample Help\r\n"
                       "ignored before the first topic\n"
                       ".TOPIC Contents\n"
                       "First line\n"
                       "continues here.\n"
                       "\n"
                       " Ctrl+O   Open\n"
                       " Ctrl+S   Save\n"
                       ".TOPIC Grabbing\n"
                       ".CONTEXT 42\n"
                       "See @Contents@.\n";
    vst::user::HelpFile f;
    ASSERT_TRUE(vst::user::ParseHelpText(text, f));
    EXPECT_EQ(f.title, "Sample Help");
    ASSERT_EQ(f.topics.size(), 2u);
    EXPECT_EQ(f.topics[0].title, "Contents");
    // Four paragraphs: the two joined lines, the blank line, and each of the two indented lines by
    // itself.
    ASSERT_EQ(f.topics[0].paragraphs.size(), 4u);
    EXPECT_EQ(f.topics[0].paragraphs[0], "First line continues here.");
    EXPECT_EQ(f.topics[0].paragraphs[1], "");
    EXPECT_EQ(f.topics[0].paragraphs[2], "\tCtrl+O   Open"); // kept as a line, columns too
    // A context number belongs to the topic it stands under.
    EXPECT_EQ(f.topics[1].context, 42);
    // Titles are found whatever their case, and the result is an index into topics, with -1 for
    // none.
    EXPECT_EQ(vst::user::FindHelpTopic(f, "grabbing"), 1);
    EXPECT_EQ(vst::user::FindHelpTopic(f, "nothing"), -1);
    EXPECT_FALSE(vst::user::ParseHelpText("no topics at all\n", f));
}

TEST(HelpFile, KeywordsAndTitlesMakeOneSortedIndex) {
    const char* text = ".TOPIC Contents\n"
                       ".TOPIC Printing\n"
                       ".KEYWORDS paper;  printer ; ;PAPER\n"
                       ".TOPIC Paper Sizes\n"
                       ".KEYWORDS Paper\n"
                       ".KEYWORDSX not a directive, text\n";
    vst::user::HelpFile f;
    ASSERT_TRUE(vst::user::ParseHelpText(text, f));
    ASSERT_EQ(f.topics.size(), 3u);
    // The list is split at semicolons, blanks around a word are trimmed and empty pieces dropped.
    // Words differing only in case both stay here; they are merged later, in the index.
    EXPECT_EQ(f.topics[1].keywords, (std::vector<std::string>{"paper", "printer", "PAPER"}));
    // A directive must match as a whole word, so a longer word that merely starts with one is
    // ordinary text.
    EXPECT_EQ(f.topics[2].paragraphs, std::vector<std::string>{".KEYWORDSX not a directive, text"});
    auto k = vst::user::HelpKeywords(f);
    std::vector<std::string> words;
    for (const auto& e : k)
        words.push_back(e.word);
    // Each once whatever its case, spelled as first met; titles are keywords too.
    EXPECT_EQ(words, (std::vector<std::string>{"Contents", "paper", "Paper Sizes", "printer",
                                               "Printing"}));
    // Topic 1 lists the word twice, as paper and PAPER, but appears once.
    EXPECT_EQ(k[1].topics, (std::vector<size_t>{1, 2})); // "paper": both topics, in file order
    // The expected index is that of the first keyword that does not sort before the typed text,
    // ignoring case, or the last keyword if there is none. "paper " sorts after "paper", so it
    // gives Paper Sizes at 2, and "q" is past everything, so it gives 4.
    struct Case {
        const char* typed;
        size_t nearest;
    } cases[] = {{"", 0},    {"c", 0},      {"PA", 1}, {"paper ", 2},
                 {"pri", 3}, {"printi", 4}, {"q", 4},  {"Contents and more", 1}};
    for (const Case& c : cases)
        EXPECT_EQ(vst::user::NearestHelpKeyword(k, c.typed), c.nearest) << c.typed;
}

TEST(HelpFile, TheShippedHelpFileReads) {
    vst::user::HelpFile f;
    ASSERT_TRUE(vst::user::LoadHelpFile(VST_SOURCE_DIR "/resources/vistrel.hlp", f));
    EXPECT_GE(f.topics.size(), 4u);
    // Every link names a topic that exists.
    for (const auto& t : f.topics)
        for (const std::string& p : t.paragraphs)
            for (size_t a = p.find('@'); a != std::string::npos; a = p.find('@', a + 1)) {
                size_t b = p.find('@', a + 1);
                // An unpaired mark ends the test here, before npos can be used as a length below.
                ASSERT_NE(b, std::string::npos) << p;
                // In "See @Contents@." the marks are at 4 and 13, so the name is the 8 characters
                // from 5.
                EXPECT_GE(vst::user::FindHelpTopic(f, p.substr(a + 1, b - a - 1)), 0) << p;
                // Continue after the closing mark; otherwise it would be taken as the opening of
                // the next link.
                a = b;
            }
}

} // namespace

namespace {

TEST(MenuTemplate, ATemplateInAMemoryBlockIsReadNoFurtherThanTheBlock) {
    Tmpl full = SampleMenu();
    // The whole template in a block loads; one cut short of its last item fails
    // instead of reading past the block.
    for (size_t cut : {full.b.size(), full.b.size() - 3}) {
        // The block is asked for with just the bytes copied. The shorter cut loses the last two
        // letters and the zero byte of the final text, so that text has no end inside the block.
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, DWORD(cut));
        void* p = GlobalLock(h);
        std::memcpy(p, full.b.data(), cut);
        HMENU m = LoadMenuIndirect(p);
        EXPECT_EQ(m != 0, cut == full.b.size()) << cut;
        if (m) DestroyMenu(m);
        // The pointer is valid only while the block is locked, so the unlock comes after the load
        // and before the free.
        GlobalUnlock(h);
        GlobalFree(h);
    }
}

} // namespace
