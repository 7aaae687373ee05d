// Mnemonics: the character after a single '&' in a menu item or control text.
#pragma once
#include <string>

namespace vst::user {
// The mnemonic of a text, upper-cased ("&File" gives 'F', "a&&b" none); 0 when none.
char MnemonicOf(const std::string& text);
} // namespace vst::user
