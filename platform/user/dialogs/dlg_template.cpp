// Reading and writing the 16-bit dialog template, and dialog-unit helpers.
#include "user/dialogs/dlg_template.h"
#include "kernel/kernel_internal.h"
#include <cstring>
#include <strings.h>

namespace vst::user {
namespace {

// Converts dialog templates between their packed bytes and a DialogTemplate. Reader takes
// little-endian fields one after another from a bounded buffer and remembers a failure, so
// ParseDialogTemplate can read on and judge the result at the end. BuildDialogTemplate appends the
// fields through Writer. The layout has no field markers, so both sides must keep the same order
// and the same condition for the font fields.
class Reader {
  public:
    Reader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
    bool ok() const { return ok_; }
    uint8_t byte() {
        if (pos_ + 1 > n_) return fail();
        return p_[pos_++];
    }
    uint16_t word() {
        if (pos_ + 2 > n_) return fail();
        uint16_t v = uint16_t(p_[pos_] | (p_[pos_ + 1] << 8));
        pos_ += 2;
        return v;
    }
    uint32_t dword() {
        // Two statements fix the order of the reads; inside one expression C++ would leave open
        // which word is read first.
        uint32_t lo = word();
        uint32_t hi = word();
        return lo | (hi << 16);
    }
    std::string str() {
        std::string s;
        for (;;) {
            if (pos_ >= n_) {
                fail();
                return s;
            }
            char c = char(p_[pos_++]);
            if (!c) return s;
            s.push_back(c);
        }
    }
    // A string or 0xFF followed by an ordinal ("#n").
    std::string strOrOrdinal() {
        if (pos_ < n_ && p_[pos_] == 0xFF) {
            ++pos_;
            return "#" + std::to_string(word());
        }
        return str();
    }
    std::vector<uint8_t> bytes(size_t count) {
        if (pos_ + count > n_) {
            fail();
            return {};
        }
        std::vector<uint8_t> v(p_ + pos_, p_ + pos_ + count);
        pos_ += count;
        return v;
    }

  private:
    // Moving to the end makes later field reads fail too, and ok_ is never set again, so one check
    // after many reads is enough. The 0 returned also serves word().
    uint8_t fail() {
        ok_ = false;
        pos_ = n_;
        return 0;
    }
    const uint8_t* p_;
    size_t n_;
    size_t pos_ = 0;
    bool ok_ = true;
};

const char* AtomClass(uint8_t atom) {
    switch (atom) {
    case 0x80: return "button";
    case 0x81: return "edit";
    case 0x82: return "static";
    case 0x83: return "listbox";
    case 0x84: return "scrollbar";
    case 0x85: return "combobox";
    default: return nullptr;
    }
}

int ClassAtom(const std::string& name) {
    // The position in this list gives the atom, so it must match AtomClass: "static" at index 2
    // becomes 0x82. The comparison ignores case, and 0 means a class without an atom.
    static const char* const names[] = {"button",  "edit",      "static",
                                        "listbox", "scrollbar", "combobox"};
    for (int i = 0; i < 6; ++i)
        if (strcasecmp(name.c_str(), names[i]) == 0) return 0x80 + i;
    return 0;
}

class Writer {
  public:
    void byte(uint8_t b) { out.push_back(b); }
    void word(uint16_t w) {
        byte(uint8_t(w));
        byte(uint8_t(w >> 8));
    }
    void dword(uint32_t d) {
        word(uint16_t(d));
        word(uint16_t(d >> 16));
    }
    void str(const std::string& s) {
        out.insert(out.end(), s.begin(), s.end());
        byte(0);
    }
    void strOrOrdinal(const std::string& s) {
        // "#12" becomes 0xFF and the word 12, while "#" alone or "#1a" is written as plain text.
        if (s.size() > 1 && s[0] == '#' &&
            s.find_first_not_of("0123456789", 1) == std::string::npos) {
            byte(0xFF);
            word(uint16_t(std::stoul(s.substr(1))));
        } else {
            str(s);
        }
    }
    std::vector<uint8_t> out;
};

} // namespace

std::optional<DialogTemplate> ParseDialogTemplate(const uint8_t* data, size_t size) {
    if (!data) return std::nullopt;
    Reader r(data, size);
    DialogTemplate t;
    t.style = r.dword();
    int count = r.byte();
    t.x = int16_t(r.word());
    t.y = int16_t(r.word());
    t.cx = int16_t(r.word());
    t.cy = int16_t(r.word());
    t.menu = r.strOrOrdinal();
    t.className = r.strOrOrdinal();
    t.caption = r.str();
    // The font fields exist only with this style bit. Reading them without it would eat the start
    // of the first item.
    if (t.style & DS_SETFONT) {
        t.pointSize = r.word();
        t.faceName = r.str();
    }
    // Stops at the first failed item, so a large count on short data does not pile up empty items.
    for (int i = 0; i < count && r.ok(); ++i) {
        DialogItem it;
        it.x = int16_t(r.word());
        it.y = int16_t(r.word());
        it.cx = int16_t(r.word());
        it.cy = int16_t(r.word());
        it.id = r.word();
        it.style = r.dword();
        uint8_t first = r.byte();
        // The high bit marks a predefined class given as one byte; an unknown one rejects the
        // whole template.
        if (first & 0x80) {
            const char* name = AtomClass(first);
            if (!name) return std::nullopt;
            it.className = name;
        } else if (first) {
            // This byte was already taken from the stream and is the first letter of the class
            // name, so it goes back in front of the rest.
            it.className = std::string(1, char(first)) + r.str();
        } else {
            return std::nullopt; // an item needs a class
        }
        it.text = r.strOrOrdinal();
        uint8_t extra = r.byte();
        it.extra = r.bytes(extra);
        t.items.push_back(std::move(it));
    }
    if (!r.ok()) return std::nullopt;
    return t;
}

std::optional<DialogTemplate> ParseDialogTemplateUnbounded(const void* data) {
    if (!data) return std::nullopt;
    size_t avail = vst::kernel::BytesAvailable(data);
    // Static data of the program carries no size; a template is far smaller.
    if (!avail) avail = 65535;
    return ParseDialogTemplate(static_cast<const uint8_t*>(data), avail);
}

std::vector<uint8_t> BuildDialogTemplate(const DialogTemplate& t) {
    Writer w;
    DWORD style = t.style;
    // A face name forces the bit on, because a reader looks for the font fields only when it is
    // set. The test further down must therefore use this local style, not t.style.
    if (!t.faceName.empty()) style |= DS_SETFONT;
    w.dword(style);
    // The count is a single byte, so a template can hold at most 255 items.
    w.byte(uint8_t(t.items.size()));
    w.word(uint16_t(t.x));
    w.word(uint16_t(t.y));
    w.word(uint16_t(t.cx));
    w.word(uint16_t(t.cy));
    w.strOrOrdinal(t.menu);
    w.str(t.className);
    w.str(t.caption);
    if (style & DS_SETFONT) {
        w.word(t.pointSize);
        w.str(t.faceName);
    }
    for (const DialogItem& it : t.items) {
        w.word(uint16_t(it.x));
        w.word(uint16_t(it.y));
        w.word(uint16_t(it.cx));
        w.word(uint16_t(it.cy));
        w.word(it.id);
        w.dword(it.style);
        if (int atom = ClassAtom(it.className))
            w.byte(uint8_t(atom));
        else
            w.str(it.className);
        w.strOrOrdinal(it.text);
        w.byte(uint8_t(it.extra.size()));
        w.out.insert(w.out.end(), it.extra.begin(), it.extra.end());
    }
    // The vector is a member of w, which a plain return would copy; the move hands its buffer
    // over.
    return std::move(w.out);
}

int PointsToFontHeight(int points, int dpi) {
    long v = long(points) * dpi;
    // Adding half of 72 rounds to the nearest pixel: 10 points at 96 dpi is 960, and 996 / 72
    // gives 13, returned as -13.
    int h = int((v + 36) / 72);
    return -h;
}

} // namespace vst::user
