// vstrc's image files: icons and cursors in our text pixel format (README.md)
// turned into the RT_ICON and RT_CURSOR layouts, and .bmp files into packed DIBs.
#include "lexer.h"
#include "script.h"
#include <fstream>
#include <sstream>

namespace rc {
namespace {

// Turns image sources into the bytes of resources, and reports bad input by throwing Error. Icons
// and cursors share one path: ReadLines trims the text, ReadPicture checks it against its header
// line, and PutWord and PutMask then append to a byte vector in layout order. Bitmaps are binary
// already, so PackedDibFromBmp only measures their header and colour table and copies the parts it
// needs. The functions share no state, and the order of the appends is the format itself.
std::vector<std::string> ReadLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Error("cannot read \"" + path + "\"");
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        lines.push_back(line);
    }
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}

// Appends the low 16 bits, low byte first whatever the host's byte order: 32 becomes 20 00 in hex.
// Higher bits are dropped.
void PutWord(std::vector<uint8_t>& d, uint32_t v) {
    d.push_back(uint8_t(v));
    d.push_back(uint8_t(v >> 8));
}

// Once ReadPicture returns it, rows holds exactly height strings of width characters each, so the
// writers index it without checks. The hot spot stays 0, 0 for icons.
struct Picture {
    int width = 0, height = 0, hotX = 0, hotY = 0;
    std::vector<std::string> rows;
};

Picture ReadPicture(const std::string& path, bool cursor, const char* allowed) {
    std::vector<std::string> lines = ReadLines(path);
    Picture pic;
    if (lines.empty()) throw Error(Where{path, 1}, "empty image file");
    std::istringstream head(lines[0]);
    head >> pic.width >> pic.height;
    if (cursor) head >> pic.hotX >> pic.hotY;
    // A successful read into extra means the line holds too much, so "32 32 1" is refused for an
    // icon just as "32" is.
    std::string extra;
    if (head.fail() || (head >> extra))
        throw Error(Where{path, 1}, cursor ? "first line must be: width height hotX hotY"
                                           : "first line must be: width height");
    if (pic.width < 1 || pic.width > 256 || pic.height < 1 || pic.height > 256)
        throw Error(Where{path, 1}, "width and height must be 1 to 256");
    if (cursor && (pic.hotX < 0 || pic.hotX >= pic.width || pic.hotY < 0 || pic.hotY >= pic.height))
        throw Error(Where{path, 1}, "the hot spot lies outside the cursor");
    // ReadLines has dropped blank lines at the end, so they do not count here: a picture headed
    // "32 32" needs 33 lines in all.
    if (int(lines.size()) - 1 != pic.height)
        throw Error(Where{path, int(lines.size())}, "expected " + std::to_string(pic.height) +
                                                        " rows of pixels, found " +
                                                        std::to_string(lines.size() - 1));
    for (int y = 0; y < pic.height; ++y) {
        const std::string& row = lines[size_t(y) + 1];
        Where at{path, y + 2};
        if (int(row.size()) != pic.width)
            throw Error(at, "expected " + std::to_string(pic.width) + " characters, found " +
                                std::to_string(row.size()));
        for (char c : row)
            if (std::string(allowed).find(c) == std::string::npos)
                throw Error(at, std::string("unexpected pixel '") + c + "'");
        pic.rows.push_back(row);
    }
    return pic;
}

// Rows of 1-bit values, high bit leftmost, (width + 7) / 8 bytes each.
void PutMask(std::vector<uint8_t>& d, const Picture& pic, bool (*bit)(char)) {
    // Rows are padded to whole bytes only. At width 10 a row takes 2 bytes, and pixel 9 sets 0x80
    // >> 1 = 0x40 in the second.
    size_t stride = size_t(pic.width + 7) / 8;
    for (const std::string& row : pic.rows) {
        std::vector<uint8_t> line(stride, 0);
        for (int x = 0; x < pic.width; ++x)
            if (bit(row[size_t(x)])) line[size_t(x) / 8] |= uint8_t(0x80 >> (x % 8));
        d.insert(d.end(), line.begin(), line.end());
    }
}

// The final 0 is not an error signal: ReadPicture has already refused any character that is
// neither a hex digit nor '.'.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

// Each byte goes through uint8_t first, since a signed char of 0x80 or more would spread its sign
// over the higher bits. The caller must make sure that four bytes exist at this offset.
uint32_t Le32(const std::string& s, size_t at) {
    return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 |
           uint32_t(uint8_t(s[at + 2])) << 16 | uint32_t(uint8_t(s[at + 3])) << 24;
}
uint16_t Le16(const std::string& s, size_t at) {
    return uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8);
}

} // namespace

// Pixels in iconpng.cpp reads this layout back, so the header, the mask and the row strides must
// change in both places together.
std::vector<uint8_t> IconFromText(const std::string& path) {
    Picture pic = ReadPicture(path, false, ".0123456789ABCDEFabcdef");
    std::vector<uint8_t> d;
    PutWord(d, uint32_t(pic.width));
    PutWord(d, uint32_t(pic.height));
    PutWord(d, 4);
    PutMask(d, pic, [](char c) { return c == '.'; });
    size_t stride = size_t(pic.width + 1) / 2;
    for (const std::string& row : pic.rows) {
        std::vector<uint8_t> line(stride, 0);
        for (int x = 0; x < pic.width; ++x) {
            // Two pixels share a byte, the left one in the high nibble. The row "1A." gives 1A 00,
            // and its mask byte is 0x20 because only the third pixel is transparent.
            int v = row[size_t(x)] == '.' ? 0 : HexValue(row[size_t(x)]);
            line[size_t(x) / 2] |= uint8_t(x % 2 ? v : v << 4);
        }
        d.insert(d.end(), line.begin(), line.end());
    }
    return d;
}

std::vector<uint8_t> CursorFromText(const std::string& path) {
    Picture pic = ReadPicture(path, true, ".#ox");
    std::vector<uint8_t> d;
    PutWord(d, uint32_t(pic.width));
    PutWord(d, uint32_t(pic.height));
    PutWord(d, uint32_t(pic.hotX));
    PutWord(d, uint32_t(pic.hotY));
    // AND keeps the screen ('.' and 'x'); XOR then sets white ('o') or inverts ('x').
    PutMask(d, pic, [](char c) { return c == '.' || c == 'x'; });
    // The row ".#ox" gives 0x90 in the AND mask and 0x30 here; '#' is in neither mask and so comes
    // out black.
    PutMask(d, pic, [](char c) { return c == 'o' || c == 'x'; });
    return d;
}

std::vector<uint8_t> PackedDibFromBmp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Error("cannot read \"" + path + "\"");
    std::stringstream ss;
    ss << in.rdbuf();
    std::string f = ss.str();
    auto bad = [&](const std::string& why) {
        return Error(path + ": not a bitmap file we can store: " + why);
    };
    // 14 bytes of file header and 12 of the smallest info header must be there before the fixed
    // offsets below can be read.
    if (f.size() < 14 + 12 || f[0] != 'B' || f[1] != 'M') throw bad("no BM header");
    uint32_t offBits = Le32(f, 10);
    uint32_t headerSize = Le32(f, 14);
    size_t colours = 0, entry = 4, masks = 0;
    // The old core header has its bit count at offset 10 and three-byte colour entries, where the
    // later headers use four bytes.
    if (headerSize == 12) {
        uint16_t bpp = Le16(f, 14 + 10);
        if (bpp <= 8) colours = size_t(1) << bpp;
        entry = 3;
    } else if (headerSize >= 40 && f.size() >= 14 + size_t(headerSize)) {
        uint16_t bpp = Le16(f, 14 + 14);
        uint32_t compression = Le32(f, 14 + 16);
        uint32_t used = Le32(f, 14 + 32);
        if (used > 256 && bpp <= 8) throw bad("too many colours");
        // A count of 0 means a full table up to 8 bits per pixel and no table above that. A 4-bit
        // picture with a 40-byte header then has 16 colours, and its table ends at 14 + 40 + 64 =
        // 118.
        colours = used ? used : (bpp <= 8 ? size_t(1) << bpp : 0);
        if (headerSize == 40 && compression == 3) masks = 12; // BI_BITFIELDS masks
    } else {
        throw bad("unknown header size " + std::to_string(headerSize));
    }
    size_t tableEnd = 14 + size_t(headerSize) + masks + colours * entry;
    if (tableEnd > f.size()) throw bad("the colour table runs past the end");
    // The bits follow the table in a packed DIB even where the file left a gap.
    size_t bits = offBits >= tableEnd && offBits <= f.size() ? offBits : tableEnd;
    // The copy starts at 14 because a packed DIB has no file header.
    std::vector<uint8_t> d(f.begin() + 14, f.begin() + long(tableEnd));
    d.insert(d.end(), f.begin() + long(bits), f.end());
    return d;
}

} // namespace rc
