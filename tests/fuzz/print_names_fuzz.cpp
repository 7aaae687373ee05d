// The printers' reading of names from outside text: a WIN.INI device= value, a
// user-dirs.dirs file, and a document's name turned into a file name. Whatever
// the bytes, the file name stays one name inside its folder.
#include "printer/printnames.h"
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    vst::printer::PrinterName p;
    if (vst::printer::ParseDeviceLine(text, p) && (p.device.empty() || p.driver.empty()))
        std::abort();
    std::string docs = vst::printer::DocumentsDirOf(text, "/home/user");
    (void)docs;
    std::string base = vst::printer::DocumentFileBase(text);
    if (base.empty() || base.size() > 200 || base[0] == '.' ||
        base.find_first_of("/\\:") != std::string::npos)
        std::abort();
    for (unsigned char c : base)
        if (c < 0x20) std::abort();
    return 0;
}
