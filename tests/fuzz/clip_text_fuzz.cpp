// Fuzzes the clipboard's text import: the bytes another program offers as text
// (UTF-8, or ISO 8859-1 for STRING) become CF_TEXT with the limit the program
// pastes with (core/limits.h). Whatever comes out must be Windows-1252 with CR
// LF line ends and exactly one NUL, its last byte, no longer than twice the
// input; taken out again as UTF-8 and back in, it must not change.
#include "core/cp1252.h"
#include "core/limits.h"
#include "display/x11/cliptext.h"
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace vst;
using namespace vst::display::x11;

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

void CheckCfText(const std::vector<uint8_t>& text, size_t inSize) {
    Check(!text.empty() && text.size() <= 2 * inSize + 1);
    Check(text.back() == 0);
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        uint8_t c = text[i];
        Check(c != 0);
        if (c == '\r') Check(text[i + 1] == '\n');
        if (c == '\n') Check(i > 0 && text[i - 1] == '\r');
        // No code Windows-1252 leaves undefined.
        Check(c != 0x81 && c != 0x8D && c != 0x8F && c != 0x90 && c != 0x9D);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (TextEncoding enc : {TextEncoding::Utf8, TextEncoding::Latin1}) {
        std::vector<uint8_t> text = TextToCfText(data, size, enc);
        if (size > limits::kMaxClipboardTextBytes) {
            Check(text.empty());
            continue;
        }
        CheckCfText(text, size);
        if (enc == TextEncoding::Latin1)
            for (uint8_t c : text)
                Check(c < 0x80 || c >= 0xA0); // ISO 8859-1's controls have no code
        std::string back = Cp1252ToUtf8(std::string(text.begin(), text.end() - 1));
        std::vector<uint8_t> again = TextToCfText(reinterpret_cast<const uint8_t*>(back.data()),
                                                  back.size(), TextEncoding::Utf8);
        Check(again == text);
    }
    return 0;
}
