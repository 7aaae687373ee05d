// Other programs' clipboard targets as the platform's formats, their text as
// CF_TEXT, and ours as theirs (see cliptext.h).
#include "display/x11/cliptext.h"
#include "core/cp1252.h"
#include "core/limits.h"
#include <algorithm>
#include <cctype>

namespace vst::display::x11 {

namespace {

// Sorts clipboard target names into the two formats handled here and converts text bytes in both
// directions. On the way in, the encoding found by EncodingOfTarget steers TextToCfText, which
// decodes to code points and writes Windows-1252 with CR LF line ends and a closing zero. On the
// way out, CfTextLines cuts the text at its zero and makes the line ends LF before it is
// re-encoded as UTF-8 or Latin-1. No state is kept between calls.
constexpr uint16_t kCfText = 1;
constexpr uint16_t kCfDib = 8;

bool EqualNoCase(std::string_view a, std::string_view b) {
    // The sizes must match first, since std::equal reads b as far as a goes; tolower is undefined
    // for negative chars, hence the casts.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The next character of UTF-8 at `p` (before `end`), and how many bytes it took:
// one byte and U+FFFD for a byte that does not start a well-formed sequence (a
// stray continuation, a sequence cut short, an overlong form, a surrogate, or
// past U+10FFFF).
uint32_t NextUtf8(const uint8_t* p, const uint8_t* end, size_t& used) {
    constexpr uint32_t kBad = 0xFFFD;
    // Stays 1 on every bad path, so the caller resumes at the next byte: E2 82 41 gives U+FFFD
    // twice, then 'A'.
    used = 1;
    uint8_t c = p[0];
    if (c < 0x80) return c;
    int extra;
    uint32_t u, min;
    if (c >= 0xC2 && c <= 0xDF) {
        extra = 1, u = c & 0x1F, min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        extra = 2, u = c & 0x0F, min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        extra = 3, u = c & 0x07, min = 0x10000;
    } else {
        return kBad;
    }
    // end - p counts the lead byte too: with extra 2, three bytes must remain.
    if (end - p <= extra) return kBad;
    for (int k = 1; k <= extra; ++k) {
        if ((p[k] & 0xC0) != 0x80) return kBad;
        u = (u << 6) | (p[k] & 0x3F);
    }
    // E0 80 80 decodes to 0, below its min of 0x800, and so is refused as overlong.
    if (u < min || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return kBad;
    used = size_t(extra) + 1;
    return u;
}

} // namespace

TextEncoding EncodingOfTarget(std::string_view name) {
    if (name == "UTF8_STRING" || EqualNoCase(name, "text/plain") ||
        EqualNoCase(name, "text/plain;charset=utf-8"))
        return TextEncoding::Utf8;
    if (name == "STRING") return TextEncoding::Latin1;
    return TextEncoding::Unknown;
}

// Formats come in the order their first target appears, each once.
std::vector<uint16_t> FormatsOfTargets(const std::vector<std::string>& names) {
    std::vector<uint16_t> formats;
    auto add = [&](uint16_t f) {
        if (std::find(formats.begin(), formats.end(), f) == formats.end()) formats.push_back(f);
    };
    for (const std::string& n : names) {
        if (std::find(std::begin(kImageTargets), std::end(kImageTargets), n) !=
            std::end(kImageTargets))
            add(kCfDib);
        else if (std::find(std::begin(kTextTargets), std::end(kTextTargets), n) !=
                 std::end(kTextTargets))
            add(kCfText);
    }
    return formats;
}

std::vector<uint8_t> TextToCfText(const uint8_t* data, size_t size, TextEncoding encoding) {
    std::vector<uint8_t> out;
    // A refusal gives no bytes at all, while empty text still gives its closing zero.
    if (encoding == TextEncoding::Unknown || size > limits::kMaxClipboardTextBytes) return out;
    const uint8_t* p = data;
    const uint8_t* end = data + size;
    if (encoding == TextEncoding::Utf8 && size >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
        p += 3; // a byte-order mark
    out.reserve(size + size / 16 + 1);
    while (p < end) {
        uint32_t u = *p;
        size_t used = 1;
        if (encoding == TextEncoding::Utf8) u = NextUtf8(p, end, used);
        p += used;
        if (u == 0) break;
        if (u == '\r' || u == '\n') {
            // p is already past the CR, so a CR LF pair makes one line end, not two.
            if (u == '\r' && p < end && *p == '\n') ++p;
            out.push_back('\r');
            out.push_back('\n');
            continue;
        }
        uint32_t b = Cp1252OfUnicode(u);
        // A 0 from the lookup must not be stored: it would end the text early.
        out.push_back(b ? uint8_t(b) : uint8_t('?'));
    }
    out.push_back(0);
    return out;
}

namespace {

// The text of CF_TEXT with LF line ends.
std::string CfTextLines(const uint8_t* data, size_t size) {
    std::string out;
    out.reserve(size);
    // Stops at the first zero or at size, so the terminator may be absent.
    for (size_t i = 0; i < size && data[i]; ++i) {
        if (data[i] == '\r') {
            if (i + 1 < size && data[i + 1] == '\n') ++i;
            out += '\n';
        } else {
            out += char(data[i]);
        }
    }
    return out;
}

} // namespace

std::string CfTextToUtf8(const uint8_t* data, size_t size) {
    return Cp1252ToUtf8(CfTextLines(data, size));
}

std::string CfTextToLatin1(const uint8_t* data, size_t size) {
    std::string out = CfTextLines(data, size);
    // Windows-1252 has printable characters in 0x80 to 0x9F, such as the euro sign at 0x80, where
    // Latin-1 has control codes; the other bytes mean the same in both.
    for (char& c : out)
        if (static_cast<unsigned char>(c) >= 0x80 && static_cast<unsigned char>(c) < 0xA0) c = '?';
    return out;
}

} // namespace vst::display::x11
