// Windows-1252, the platform's text, and UTF-8, the host's: window titles,
// PDF titles and print job names go out as UTF-8, titles come back.
#pragma once
#include <cstdint>
#include <string>

namespace vst {

// A character 0x80-0x9F that Windows-1252 leaves undefined becomes '?'.
std::string Cp1252ToUtf8(const std::string& s);
// A character Windows-1252 has no code for becomes '?'.
std::string Utf8ToCp1252(const std::string& s);
// The Windows-1252 code of a Unicode character, 0 if it has none.
uint32_t Cp1252OfUnicode(uint32_t u);

} // namespace vst
