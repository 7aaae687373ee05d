// What other programs' clipboard targets stand for on the platform (a picture
// is CF_DIB, text is CF_TEXT), their text as CF_TEXT and ours as theirs
// (cliptext.cpp).
// Outside bytes, read with the limit of core/limits.h; no Xlib here, so the fuzz
// target and the tests reach it alone.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vst::display::x11 {

// The targets of a picture, PNG first (it keeps every pixel), then the bitmap
// file's names.
inline constexpr const char* kImageTargets[] = {"image/png", "image/bmp", "image/x-bmp",
                                                "image/x-MS-bmp"};
// The targets of text, in the order a paste asks for them: UTF-8 first, then
// ISO 8859-1 (STRING), then TEXT (whose answer names its encoding in its type),
// then text/plain without a charset (taken as UTF-8).
inline constexpr const char* kTextTargets[] = {
    "UTF8_STRING", "text/plain;charset=utf-8", "text/plain;charset=UTF-8", "STRING", "TEXT",
    "text/plain"};

enum class TextEncoding { Unknown, Utf8, Latin1 };

// The encoding a text target's name, or the type of an answer, stands for:
// UTF8_STRING and text/plain (with no charset or charset=utf-8, in any case) are
// UTF-8, STRING is ISO 8859-1; Unknown for anything else (TEXT among them: its
// answer's type says what it is).
TextEncoding EncodingOfTarget(std::string_view name);

// The platform's formats (CF_ numbers) an owner's targets stand for, each once,
// in the order the owner lists them: CF_DIB for a picture, CF_TEXT for text.
// Other targets stand for nothing.
std::vector<uint16_t> FormatsOfTargets(const std::vector<std::string>& names);

// Another program's text as CF_TEXT: Windows-1252 with CR LF line ends (LF, CR
// LF and a lone CR each end a line) and one terminating NUL. A character that
// Windows-1252 has no code for, and every byte of malformed UTF-8, becomes '?';
// a leading byte-order mark goes; the text ends at a NUL in it, as every reader
// of CF_TEXT would end it there. Empty (refused) when it is longer than
// limits::kMaxClipboardTextBytes.
std::vector<uint8_t> TextToCfText(const uint8_t* data, size_t size, TextEncoding encoding);

// Our CF_TEXT for other programs: its text up to its NUL (or its end), each CR
// LF (or lone CR) as LF, as UTF-8 (UTF8_STRING, text/plain;charset=utf-8,
// TEXT) or as ISO 8859-1 (STRING), where the characters Windows-1252 has at
// 0x80-0x9F, and its five holes, are '?'.
std::string CfTextToUtf8(const uint8_t* data, size_t size);
std::string CfTextToLatin1(const uint8_t* data, size_t size);

} // namespace vst::display::x11
