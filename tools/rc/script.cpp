// vstrc's statements: parses the resource script's tokens and lays each resource
// out in the binary form platform/kernel/resources.h describes. Styles follow the
// classic compiler: each control statement starts from its standard style
// (WS_CHILD | WS_VISIBLE and its own bits), "| X" adds to it and "NOT X" takes away.
#include "script.h"
#include <map>
#include <set>

namespace rc {
namespace {

// The few window-style values the compiler itself supplies as defaults.
constexpr uint32_t kWsPopup = 0x80000000, kWsChild = 0x40000000, kWsVisible = 0x10000000,
                   kWsCaption = 0x00C00000, kWsBorder = 0x00800000, kWsVscroll = 0x00200000,
                   kWsSysmenu = 0x00080000, kWsGroup = 0x00020000, kWsTabstop = 0x00010000;
// Also decides the layout of a dialog: dialog() writes the point size and face only when this bit
// is set.
constexpr uint32_t kDsSetfont = 0x40;
constexpr uint16_t kRtCursor = 1, kRtBitmap = 2, kRtIcon = 3, kRtMenu = 4, kRtDialog = 5,
                   kRtString = 6, kRtAccelerator = 9, kRtRcdata = 10;
// Menu flags.
constexpr uint16_t kMfGrayed = 0x0001, kMfDisabled = 0x0002, kMfChecked = 0x0008, kMfPopup = 0x0010,
                   kMfMenubarbreak = 0x0020, kMfMenubreak = 0x0040, kMfEnd = 0x0080,
                   kMfHelp = 0x4000;
// Accelerator flags.
constexpr uint8_t kFVirtkey = 0x01, kFNoinvert = 0x02, kFShift = 0x04, kFControl = 0x08,
                  kFAlt = 0x10, kFLast = 0x80;

// Changes ASCII letters only, whatever the locale; other bytes stay as they are. Keywords,
// resource names and predefined class names are compared in this form.
std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

// Low byte first; bits above 16 are dropped, so a caller that needs a range check makes it
// earlier, as word16() does.
void PutWord(std::vector<uint8_t>& d, uint32_t v) {
    d.push_back(uint8_t(v));
    d.push_back(uint8_t(v >> 8));
}

// Low word first, which makes the whole value little-endian: 0x12345678 is stored as 78 56 34 12.
void PutDword(std::vector<uint8_t>& d, uint32_t v) {
    PutWord(d, v & 0xFFFF);
    PutWord(d, v >> 16);
}

// Writes the bytes and a closing zero, so an empty string still takes one byte. rcdata() does not
// use this, since raw data gets no terminator.
void PutString(std::vector<uint8_t>& d, const std::string& s) {
    d.insert(d.end(), s.begin(), s.end());
    d.push_back(0);
}

// A name in a template: a string, or 0xFF and a WORD.
struct NameOrOrdinal {
    // When false, text is what put() writes. A default object is therefore an empty string, a
    // single zero byte, which is how a dialog without a menu and a control without text are
    // stored. Ordinal 5 is stored as FF 05 00.
    bool isOrdinal = false;
    uint16_t ordinal = 0;
    std::string text;
    void put(std::vector<uint8_t>& d) const {
        if (isOrdinal) {
            d.push_back(0xFF);
            PutWord(d, ordinal);
        } else {
            PutString(d, text);
        }
    }
};

// One line of a menu. kMfPopup in flags decides which other fields count: a popup has children and
// no id in the output, any other item has an id and no children. A separator keeps every default:
// no flags, id 0 and empty text.
struct MenuItem {
    uint16_t flags = 0;
    uint16_t id = 0;
    std::string text;
    std::vector<MenuItem> children;
};

// A control as parsed, before dialog() writes it out. Coordinates are signed, since a control may
// start left of or above the dialog's origin.
struct Control {
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    uint16_t id = 0;
    uint32_t style = 0;
    uint8_t classCode = 0; // 0x80 ... 0x85, or 0 with className
    std::string className;
    NameOrOrdinal text;
};

// A recursive-descent parser over the finished token list. run() calls statement() until the End
// token; each statement reads its own tokens, builds the bytes of its resource and hands them to
// add(), which collects them in out_. The cursor p_ is the only parsing state and moves forward
// only, through next(). The first error throws, so no partial result is returned.
class Parser {
  public:
    // Keeps references only, so the tokens and the preprocessor must outlive the parser. The token
    // list must hold at least the End token, because peek() falls back to its last element.
    Parser(const std::vector<Token>& t, Preprocessor& pp) : t_(t), pp_(pp) {}

    std::vector<Resource> run() {
        while (peek().kind != Token::End)
            statement();
        // Moves the result out, so run() is meant to be called once for each parser.
        return std::move(out_);
    }

  private:
    // Looking past the end gives the last token, End, instead of reading outside the vector.
    const Token& peek(size_t ahead = 0) const {
        size_t i = p_ + ahead;
        return i < t_.size() ? t_[i] : t_.back();
    }
    // Returns the token that was current. The cursor stops on the last token, so End is never
    // passed: the loops that look for END reach it again and fail with an error instead of running
    // on. The reference points into t_ and stays valid after later calls.
    const Token& next() {
        const Token& t = peek();
        if (p_ < t_.size() - 1) ++p_;
        return t;
    }
    // Upper-cases the token but not w, so w must be given in capitals. A quoted string never
    // matches, even when its text is a keyword.
    bool isWord(const char* w, size_t ahead = 0) const {
        const Token& t = peek(ahead);
        return t.kind == Token::Word && Upper(t.text) == w;
    }
    bool isPunct(const char* s) const { return peek().kind == Token::Punct && peek().text == s; }
    // Reports the position of the current token, so call it before next(). Code that has already
    // moved on throws Error with the saved token's position instead.
    [[noreturn]] void fail(const std::string& msg) const { throw Error(peek().at, msg); }
    std::string describe(const Token& t) const {
        switch (t.kind) {
        case Token::End: return "the end of the file";
        case Token::String: return "\"" + t.text + "\"";
        default: return "'" + t.text + "'";
        }
    }
    void expectComma() {
        if (!isPunct(",")) fail("expected ',' but found " + describe(peek()));
        next();
    }
    // For places where the comma is optional, such as between a string id and its text or between
    // menu options.
    void skipComma() {
        if (isPunct(",")) next();
    }
    // BEGIN and { are equal, as are END and }, and the two forms need not be paired with their own
    // kind.
    bool isBegin() const { return isWord("BEGIN") || isPunct("{"); }
    bool isEnd() const { return isWord("END") || isPunct("}"); }
    void expectBegin() {
        if (!isBegin()) fail("expected BEGIN but found " + describe(peek()));
        next();
    }
    void expectEnd() {
        if (!isEnd()) fail("expected END but found " + describe(peek()));
        next();
    }
    std::string expectString() {
        if (peek().kind != Token::String) fail("expected a string but found " + describe(peek()));
        return next().text;
    }
    void skipMemoryOptions() {
        static const std::set<std::string> opts = {"PRELOAD", "LOADONCALL",  "MOVEABLE",
                                                   "FIXED",   "DISCARDABLE", "PURE",
                                                   "IMPURE",  "SHARED",      "NONSHARED"};
        while (peek().kind == Token::Word && opts.count(Upper(peek().text)))
            next();
    }

    // Expressions: | & + - ~ NOT and parentheses over numbers.
    uint32_t primary() {
        const Token& t = peek();
        if (t.kind == Token::Number) {
            next();
            return t.value;
        }
        if (isPunct("(")) {
            next();
            uint32_t v = expr();
            if (!isPunct(")")) fail("expected ')' but found " + describe(peek()));
            next();
            return v;
        }
        if (isPunct("-")) {
            next();
            return 0u - primary();
        }
        // Here NOT means the same as ~. The NOT that starts a term of a style is taken by style()
        // before it gets here.
        if (isPunct("~") || isWord("NOT")) {
            next();
            return ~primary();
        }
        // Macros are already expanded when the parser runs, so a word left where a number belongs
        // has no usable value.
        if (t.kind == Token::Word) fail("unknown name '" + t.text + "' (not #defined)");
        fail("expected a number but found " + describe(t));
    }
    // Works from left to right, so 10 - 3 - 2 is 5. Binds tighter than & and |.
    uint32_t additive() {
        uint32_t v = primary();
        while (isPunct("+") || isPunct("-")) {
            bool plus = next().text == "+";
            uint32_t r = primary();
            v = plus ? v + r : v - r;
        }
        return v;
    }
    uint32_t conj() {
        uint32_t v = additive();
        while (isPunct("&")) {
            next();
            v &= additive();
        }
        return v;
    }
    // The loosest level: + and - bind first, then &, then |. For example 1 | 6 & 3 + 1 is 1 | (6 &
    // 4), which is 5.
    uint32_t expr() {
        uint32_t v = conj();
        while (isPunct("|")) {
            next();
            v |= conj();
        }
        return v;
    }
    // A style: from `def`, "| X" adds bits and "NOT X" removes them.
    uint32_t style(uint32_t def) {
        uint32_t v = def;
        for (;;) {
            if (isWord("NOT")) {
                next();
                // Reads one term with conj(), not expr(): expr() would swallow the following "| X"
                // parts as well and remove their bits too.
                v &= ~conj();
            } else {
                v |= conj();
            }
            if (!isPunct("|")) return v;
            next();
        }
    }
    // Accepts 0 to 65535 and -32768 to -1, the latter as 32-bit values from 0xFFFF8000 up. So -1
    // gives 0xFFFF and 65536 is an error. The first token is remembered because expr() moves on,
    // so the error points at the start of the expression; `what` names the value in the message.
    uint16_t word16(const char* what) {
        const Token& at = peek();
        uint32_t v = expr();
        // Negative values such as -1 are fine as 16-bit words.
        if (v > 0xFFFF && v < 0xFFFF8000u)
            throw Error(at.at, std::string(what) + " does not fit in 16 bits");
        return uint16_t(v);
    }

    // Every resource ends up here. A number token becomes the id; any other kind becomes an
    // upper-case name, so names differing only in case are the same resource. The position is kept
    // with the resource.
    void add(uint16_t type, const Token& nameTok, std::vector<uint8_t> data) {
        Resource r;
        r.type = type;
        r.at = nameTok.at;
        if (nameTok.kind == Token::Number) {
            r.id = uint16_t(nameTok.value);
        } else {
            r.name = Upper(nameTok.text);
        }
        // The type is part of the key, so a menu and a dialog may share an id. The # keeps numbers
        // apart from names: menu 1 gives "4:#1", a menu named by the string "1" gives "4:1".
        std::string key =
            std::to_string(type) + ":" + (r.name.empty() ? "#" + std::to_string(r.id) : r.name);
        if (!seen_.insert(key).second)
            throw Error(nameTok.at, "resource " + (r.name.empty() ? std::to_string(r.id) : r.name) +
                                        " is defined twice");
        r.data = std::move(data);
        out_.push_back(std::move(r));
    }

    // STRINGTABLE and LANGUAGE come first because they have no name in front. Everything else is a
    // name, a type and optional memory options, and then the part that belongs to the type.
    void statement() {
        if (isWord("STRINGTABLE")) {
            next();
            stringTable();
            return;
        }
        if (isWord("LANGUAGE")) { // accepted and ignored
            next();
            expr();
            expectComma();
            expr();
            return;
        }
        // Taken before the type is known and passed on to add() when the body has been read, so
        // errors about the resource point at its name.
        Token name = next();
        if (name.kind == Token::Punct || name.kind == Token::End)
            throw Error(name.at, "expected a resource name but found " + describe(name));
        if (peek().kind != Token::Word) fail("expected a resource type after " + describe(name));
        std::string type = Upper(next().text);
        skipMemoryOptions();
        if (type == "MENU")
            menu(name);
        else if (type == "ACCELERATORS")
            accelerators(name);
        else if (type == "DIALOG")
            dialog(name);
        else if (type == "ICON")
            add(kRtIcon, name, IconFromText(fileName()));
        else if (type == "CURSOR")
            add(kRtCursor, name, CursorFromText(fileName()));
        else if (type == "BITMAP")
            add(kRtBitmap, name, PackedDibFromBmp(fileName()));
        else if (type == "RCDATA")
            rcdata(name);
        else
            throw Error(name.at, "unknown resource type " + type);
    }

    // Accepts a quoted name or a bare word and returns the path locate() finds. The lookup uses
    // the token's own position, and it also puts the file on the dependency list.
    std::string fileName() {
        const Token& t = peek();
        if (t.kind != Token::String && t.kind != Token::Word) fail("expected a file name");
        next();
        return pp_.locate(t.text, t.at);
    }

    // Each string becomes a resource of its own, with its id as the resource id and its bytes plus
    // a zero as the data. An id used twice, even in different tables, is therefore caught by
    // add().
    void stringTable() {
        skipMemoryOptions();
        expectBegin();
        while (!isEnd()) {
            Token at = peek();
            uint16_t id = word16("a string id");
            skipComma();
            std::string text = expectString();
            // add() takes the id from a token, so this one is made from the evaluated id. It keeps
            // the position of the line, and its kind must be Number because the id may start with
            // another token, such as a parenthesis.
            Token nameTok = at;
            nameTok.kind = Token::Number;
            nameTok.value = id;
            std::vector<uint8_t> d;
            PutString(d, text);
            add(kRtString, nameTok, std::move(d));
        }
        expectEnd();
    }

    // Collects options in any order, with or without commas between them, and stops at the first
    // word that is not one. That word is left for menuItems(), which expects the next item or END.
    uint16_t menuOptions() {
        uint16_t flags = 0;
        for (;;) {
            skipComma();
            if (isWord("GRAYED"))
                flags |= kMfGrayed;
            else if (isWord("INACTIVE"))
                flags |= kMfDisabled;
            else if (isWord("CHECKED"))
                flags |= kMfChecked;
            else if (isWord("MENUBARBREAK"))
                flags |= kMfMenubarbreak;
            else if (isWord("MENUBREAK"))
                flags |= kMfMenubreak;
            else if (isWord("HELP"))
                flags |= kMfHelp;
            else
                return flags;
            next();
        }
    }

    // Reads one BEGIN ... END level and calls itself for each POPUP, so the result is a tree as
    // deep as the script nests. An empty list is allowed here; the caller rejects it for a popup.
    std::vector<MenuItem> menuItems() {
        std::vector<MenuItem> items;
        expectBegin();
        while (!isEnd()) {
            MenuItem item;
            if (isWord("POPUP")) {
                next();
                item.text = expectString();
                item.flags = uint16_t(kMfPopup | menuOptions());
                item.children = menuItems();
                // The end of a level is marked on its last item, so a popup without items would
                // have nothing to carry the mark.
                if (item.children.empty()) fail("a POPUP needs items");
            } else if (isWord("MENUITEM")) {
                next();
                if (isWord("SEPARATOR")) {
                    next();
                } else {
                    item.text = expectString();
                    expectComma();
                    item.id = word16("a menu id");
                    item.flags = menuOptions();
                }
            } else {
                fail("expected POPUP, MENUITEM or END but found " + describe(peek()));
            }
            items.push_back(std::move(item));
        }
        expectEnd();
        return items;
    }

    // Writes the tree depth first: flags, the id unless it is a popup, the text, then a popup's
    // own items directly after it.
    static void putMenuItems(std::vector<uint8_t>& d, const std::vector<MenuItem>& items) {
        for (size_t i = 0; i < items.size(); ++i) {
            const MenuItem& m = items[i];
            // No counts are stored, so kMfEnd on the last item is what closes a level. A popup
            // that comes last has 0x10 | 0x80 = 0x90 in its flags, and its last child carries its
            // own 0x80.
            uint16_t flags = uint16_t(m.flags | (i + 1 == items.size() ? kMfEnd : 0));
            PutWord(d, flags);
            if (!(m.flags & kMfPopup)) PutWord(d, m.id);
            PutString(d, m.text);
            if (m.flags & kMfPopup) putMenuItems(d, m.children);
        }
    }

    void menu(const Token& name) {
        std::vector<MenuItem> items = menuItems();
        std::vector<uint8_t> d;
        PutWord(d, 0); // version
        PutWord(d, 0); // header size
        putMenuItems(d, items);
        add(kRtMenu, name, std::move(d));
    }

    // Each entry takes five bytes: flags, a key word and an id word. An empty table gives empty
    // data.
    void accelerators(const Token& name) {
        std::vector<uint8_t> d;
        expectBegin();
        size_t lastFlags = 0;
        while (!isEnd()) {
            const Token& ev = peek();
            uint32_t key = 0;
            bool fromString = false;
            std::string text;
            if (ev.kind == Token::String) {
                text = next().text;
                fromString = true;
                // A caret and a character is a control key: "^A" and "^a" both give 'A' - '@' = 1.
                // The range from @ to _ gives 0 to 31. A caret alone has size 1 and stands for the
                // character itself.
                if (text.size() == 2 && text[0] == '^') {
                    char c = char(Upper(std::string(1, text[1]))[0]);
                    if (c < '@' || c > '_') throw Error(ev.at, "bad control key \"" + text + "\"");
                    key = uint32_t(c - '@');
                } else if (text.size() == 1) {
                    key = uint8_t(text[0]);
                } else {
                    throw Error(ev.at, "an accelerator key is one character or ^ and one");
                }
            } else {
                key = expr();
            }
            expectComma();
            uint16_t id = word16("a command id");
            uint8_t flags = 0;
            // The last of VIRTKEY and ASCII wins, since ASCII clears the other's flag. The first
            // word that is not an option ends the entry.
            for (;;) {
                skipComma();
                if (isWord("VIRTKEY"))
                    flags |= kFVirtkey;
                else if (isWord("ASCII"))
                    flags &= uint8_t(~kFVirtkey);
                else if (isWord("NOINVERT"))
                    flags |= kFNoinvert;
                else if (isWord("SHIFT"))
                    flags |= kFShift;
                else if (isWord("CONTROL"))
                    flags |= kFControl;
                else if (isWord("ALT"))
                    flags |= kFAlt;
                else
                    break;
                next();
            }
            // A virtual key named by a letter is the letter's upper-case code.
            if (fromString && (flags & kFVirtkey) && key >= 'a' && key <= 'z') key -= 'a' - 'A';
            // Offset of this entry's flags byte. After the loop it belongs to the last entry,
            // which gets kFLast; with two entries that is byte 5.
            lastFlags = d.size();
            d.push_back(flags);
            PutWord(d, key);
            PutWord(d, id);
        }
        expectEnd();
        if (!d.empty()) d[lastFlags] |= kFLast;
        add(kRtAccelerator, name, std::move(d));
    }

    // Only ICON passes true, so an unquoted resource name can be its text. Otherwise a bare word
    // goes to word16() and is reported as an unknown name. Numbers become ordinals.
    NameOrOrdinal textOrOrdinal(bool wordIsName) {
        NameOrOrdinal n;
        if (peek().kind == Token::String) {
            n.text = next().text;
        } else if (wordIsName && peek().kind == Token::Word) {
            n.text = next().text;
        } else {
            n.isOrdinal = true;
            n.ordinal = word16("an ordinal");
        }
        return n;
    }

    // Reads x, y, width and height. With sizeOptional the list may stop after y, leaving the size
    // 0; a comma there means both width and height must follow. The casts bring back the sign: -1
    // passes word16() as 0xFFFF and becomes -1 again.
    void rect(Control& c, bool sizeOptional = false) {
        c.x = int16_t(word16("x"));
        expectComma();
        c.y = int16_t(word16("y"));
        if (sizeOptional && !isPunct(",")) return;
        expectComma();
        c.cx = int16_t(word16("a width"));
        expectComma();
        c.cy = int16_t(word16("a height"));
    }

    // Handles three forms. CONTROL names its class and gives the style before the rectangle. ICON
    // may leave out its size. The other keywords take class and standard style from the table, and
    // their optional style comes last.
    Control control() {
        struct Kind {
            const char* word;
            uint8_t cls;
            uint32_t style;
            bool hasText;
        };
        // Style holds only what the keyword adds to WS_CHILD | WS_VISIBLE. PUSHBUTTON starts from
        // 0x50010000 and LISTBOX from 0x50A00001. Without hasText the statement begins with the
        // id, and the text stays empty.
        static const Kind kinds[] = {
            {"LTEXT", 0x82, 0x0000 | kWsGroup, true},
            {"RTEXT", 0x82, 0x0002 | kWsGroup, true},
            {"CTEXT", 0x82, 0x0001 | kWsGroup, true},
            {"PUSHBUTTON", 0x80, 0x0000 | kWsTabstop, true},
            {"DEFPUSHBUTTON", 0x80, 0x0001 | kWsTabstop, true},
            {"GROUPBOX", 0x80, 0x0007, true},
            {"RADIOBUTTON", 0x80, 0x0004 | kWsTabstop, true},
            {"AUTORADIOBUTTON", 0x80, 0x0009 | kWsTabstop, true},
            {"CHECKBOX", 0x80, 0x0002 | kWsTabstop, true},
            {"AUTOCHECKBOX", 0x80, 0x0003 | kWsTabstop, true},
            {"EDITTEXT", 0x81, 0x0000 | kWsBorder | kWsTabstop, false},
            {"LISTBOX", 0x83, 0x0001 | kWsBorder | kWsVscroll, false},
            {"COMBOBOX", 0x85, 0x0001 | kWsTabstop, false},
            {"SCROLLBAR", 0x84, 0x0000, false},
        };
        Control c;
        if (isWord("CONTROL")) {
            next();
            c.text = textOrOrdinal(false);
            expectComma();
            c.id = word16("a control id");
            expectComma();
            const Token& cls = peek();
            if (cls.kind != Token::String && cls.kind != Token::Word) fail("expected a class name");
            next();
            static const std::map<std::string, uint8_t> predefined = {
                {"BUTTON", 0x80},  {"EDIT", 0x81},      {"STATIC", 0x82},
                {"LISTBOX", 0x83}, {"SCROLLBAR", 0x84}, {"COMBOBOX", 0x85}};
            // The six standard classes match in any case and are stored as one-byte codes. Any
            // other class keeps its name exactly as written.
            auto it = predefined.find(Upper(cls.text));
            if (it != predefined.end())
                c.classCode = it->second;
            else
                c.className = cls.text;
            expectComma();
            // No bits are added for the class here, even a standard one, so a tab stop, for
            // example, has to be written in the script.
            c.style = style(kWsChild | kWsVisible);
            expectComma();
            rect(c);
            return c;
        }
        if (isWord("ICON")) {
            next();
            c.classCode = 0x82;
            c.text = textOrOrdinal(true);
            expectComma();
            c.id = word16("a control id");
            expectComma();
            rect(c, true);
            c.style = kWsChild | kWsVisible | 0x0003; // SS_ICON
            if (isPunct(",")) {
                next();
                // Starts from the standard style, so the script can take away a default bit with
                // NOT as well as add to it.
                c.style = style(c.style);
            }
            return c;
        }
        for (const Kind& k : kinds) {
            if (!isWord(k.word)) continue;
            next();
            c.classCode = k.cls;
            if (k.hasText) {
                c.text = textOrOrdinal(false);
                expectComma();
            }
            c.id = word16("a control id");
            expectComma();
            rect(c);
            c.style = kWsChild | kWsVisible | k.style;
            if (isPunct(",")) {
                next();
                c.style = style(c.style);
            }
            return c;
        }
        fail("expected a control statement or END but found " + describe(peek()));
    }

    // Reads the four coordinates, then the clauses in any order up to BEGIN, where a repeated
    // clause replaces the earlier one, then the controls. The bytes are written only at the end,
    // because the header needs the final style and the number of controls.
    void dialog(const Token& name) {
        int16_t box[4];
        for (int i = 0; i < 4; ++i) {
            if (i) expectComma();
            box[i] = int16_t(word16("a dialog coordinate"));
        }
        bool hasStyle = false, hasCaption = false, hasFont = false;
        uint32_t dlgStyle = 0;
        std::string caption, face, className;
        uint16_t pointSize = 0;
        NameOrOrdinal menuName;
        while (!isBegin()) {
            if (isWord("STYLE")) {
                next();
                // Starts from 0, so a STYLE clause replaces the default style below completely
                // instead of adding to it.
                dlgStyle = style(0);
                hasStyle = true;
            } else if (isWord("CAPTION")) {
                next();
                caption = expectString();
                hasCaption = true;
            } else if (isWord("FONT")) {
                next();
                pointSize = word16("a point size");
                expectComma();
                face = expectString();
                hasFont = true;
            } else if (isWord("CLASS")) {
                next();
                const Token& t = next();
                // next() has already moved on, so the error is thrown with this token's position;
                // fail() would point at the one after it.
                if (t.kind != Token::String && t.kind != Token::Word)
                    throw Error(t.at, "expected a class name");
                className = t.text;
            } else if (isWord("MENU")) {
                next();
                const Token& t = next();
                if (t.kind == Token::Number) {
                    menuName.isOrdinal = true;
                    menuName.ordinal = uint16_t(t.value);
                } else if (t.kind == Token::String || t.kind == Token::Word) {
                    // In capitals, to match the form in which add() stores resource names.
                    menuName.text = Upper(t.text);
                } else {
                    throw Error(t.at, "expected a menu name");
                }
            } else {
                fail("expected STYLE, CAPTION, FONT, CLASS, MENU or BEGIN but found " +
                     describe(peek()));
            }
        }
        // The caption and font bits are added after the clauses are read, so their order does not
        // matter and they apply to an explicit STYLE too. The default 0x80880000 becomes
        // 0x80C80000 with a caption.
        if (!hasStyle) dlgStyle = kWsPopup | kWsBorder | kWsSysmenu;
        if (hasCaption) dlgStyle |= kWsCaption;
        if (hasFont) dlgStyle |= kDsSetfont;

        std::vector<Control> controls;
        expectBegin();
        while (!isEnd())
            controls.push_back(control());
        expectEnd();
        // The count is stored in a single byte, so 256 controls would be written as 0.
        if (controls.size() > 255) throw Error(name.at, "a dialog holds at most 255 controls");

        std::vector<uint8_t> d;
        PutDword(d, dlgStyle);
        d.push_back(uint8_t(controls.size()));
        for (int16_t v : box)
            PutWord(d, uint16_t(v));
        menuName.put(d);
        PutString(d, className);
        PutString(d, caption);
        // Tests the style bit and not hasFont, so the data agrees with the style that is stored. A
        // STYLE that sets the bit without a FONT clause gets point size 0 and an empty face.
        if (dlgStyle & kDsSetfont) {
            PutWord(d, pointSize);
            PutString(d, face);
        }
        for (const Control& c : controls) {
            for (int16_t v : {c.x, c.y, c.cx, c.cy})
                PutWord(d, uint16_t(v));
            PutWord(d, c.id);
            PutDword(d, c.style);
            // A standard class is one byte without a terminator; a named class is a
            // zero-terminated string.
            if (c.classCode)
                d.push_back(c.classCode);
            else
                PutString(d, c.className);
            c.text.put(d);
            d.push_back(0); // no extra bytes
        }
        add(kRtDialog, name, std::move(d));
    }

    // Packs the items one after another with no padding. Strings go in without a closing zero, so
    // a script that wants one has to write it. Commas between items are optional.
    void rcdata(const Token& name) {
        std::vector<uint8_t> d;
        expectBegin();
        while (!isEnd()) {
            if (peek().kind == Token::String) {
                std::string s = next().text;
                d.insert(d.end(), s.begin(), s.end());
            } else {
                // The width follows the first token of the expression, so it is read before expr()
                // moves on: 1L takes four bytes, 1 takes two.
                bool isLong = peek().isLong;
                uint32_t v = expr();
                if (isLong)
                    PutDword(d, v);
                else
                    PutWord(d, v);
            }
            skipComma();
        }
        expectEnd();
        add(kRtRcdata, name, std::move(d));
    }

    const std::vector<Token>& t_;
    Preprocessor& pp_;
    size_t p_ = 0;
    std::vector<Resource> out_;
    // The type and name keys of the resources added so far; add() uses them to find duplicates
    // across the whole script.
    std::set<std::string> seen_;
};

} // namespace

// The temporary parser lives until run() returns, so its references to the arguments hold. Throws
// Error at the first problem in the script.
std::vector<Resource> Compile(const std::vector<Token>& tokens, Preprocessor& pp) {
    return Parser(tokens, pp).run();
}

} // namespace rc
