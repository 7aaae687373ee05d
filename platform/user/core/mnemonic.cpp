// Mnemonics shared by menus and dialog controls.
#include "user/core/mnemonic.h"
#include <cctype>

namespace vst::user {

char MnemonicOf(const std::string& text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return char(std::toupper(static_cast<unsigned char>(text[i + 1])));
    }
    return 0;
}

} // namespace vst::user
