// Windows-1252 text, the platform's, as UTF-8 for the host (window titles,
// PDF titles, print job names) and back.
#include "core/cp1252.h"

namespace vst {

namespace {
// Windows-1252 0x80-0x9F and the Unicode characters they stand for.
constexpr uint16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Writes at most three bytes, enough for values up to 0xFFFF, and the table holds nothing larger.
// The euro sign 0x20AC becomes E2 82 AC.
void PutUtf8(std::string& out, uint32_t u) {
    if (u < 0x80) {
        out += char(u);
    } else if (u < 0x800) {
        out += char(0xC0 | (u >> 6));
        out += char(0x80 | (u & 0x3F));
    } else {
        out += char(0xE0 | (u >> 12));
        out += char(0x80 | ((u >> 6) & 0x3F));
        out += char(0x80 | (u & 0x3F));
    }
}
} // namespace

uint32_t Cp1252OfUnicode(uint32_t u) {
    // Outside 0x80-0x9F the two codes are equal. Unicode's own 0x80-0x9F are control characters,
    // so they go on to the table, match nothing and give 0.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return u;
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] && kHigh[i] == u) return uint32_t(0x80 + i);
    return 0;
}

std::string Cp1252ToUtf8(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        uint32_t u = c;
        // A zero in the table marks an undefined code.
        if (c >= 0x80 && c < 0xA0) u = kHigh[c - 0x80] ? kHigh[c - 0x80] : uint32_t('?');
        PutUtf8(out, u);
    }
    return out;
}

std::string Utf8ToCp1252(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        uint32_t u = c;
        int extra = 0;
        // The lead byte tells how many bytes follow, and the mask keeps its payload bits: E2
        // leaves 2 and asks for two more.
        if (c >= 0xF0) {
            u = c & 0x07;
            extra = 3;
        } else if (c >= 0xE0) {
            u = c & 0x0F;
            extra = 2;
        } else if (c >= 0xC0) {
            u = c & 0x1F;
            extra = 1;
        } else if (c >= 0x80) {
            // A continuation byte without a lead byte counts as one unknown character.
            u = '?';
        }
        ++i;
        // Each further byte adds six bits: 2, then 0x82, then 0x20AC for E2 82 AC, which ends up
        // as byte 0x80. The size check stops a sequence cut off by the end of the string.
        for (int k = 0; k < extra && i < s.size(); ++k, ++i)
            u = (u << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
        uint32_t b = Cp1252OfUnicode(u);
        out += char(b ? b : '?');
    }
    return out;
}

} // namespace vst
