// The printers' reading of names: WIN.INI's device= value, the documents
// folder of user-dirs.dirs, and a document's file name.
#include "printer/printnames.h"
#include <sstream>

namespace vst::printer {

// Fields are written before the check, so a false result can leave out partly filled: "HP,,LPT1:"
// sets device and port.
bool ParseDeviceLine(const std::string& line, PrinterName& out) {
    auto trim = [](const std::string& s) {
        size_t x = s.find_first_not_of(' '), y = s.find_last_not_of(' ');
        return x == std::string::npos ? std::string() : s.substr(x, y - x + 1);
    };
    size_t a = line.find(',');
    if (a == std::string::npos) return false;
    // Only the first two commas split; "A,B,C,D" gives port "C,D".
    size_t b = line.find(',', a + 1);
    out.device = trim(line.substr(0, a));
    out.driver = trim(line.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1));
    out.port = b == std::string::npos ? std::string() : trim(line.substr(b + 1));
    return !out.device.empty() && !out.driver.empty();
}

std::string DocumentsDirOf(const std::string& userDirs, const std::string& home) {
    std::istringstream in(userDirs);
    std::string line;
    const std::string key = "XDG_DOCUMENTS_DIR=";
    while (std::getline(in, line)) {
        size_t at = line.find(key);
        // The key must come first after blanks, which skips commented-out lines.
        if (at == std::string::npos || line.find_first_not_of(" \t") != at) continue;
        std::string v = line.substr(at + key.size());
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        if (v.rfind("$HOME", 0) == 0) v = home + v.substr(5);
        // An empty value does not end the search; a later line may still supply one.
        if (!v.empty()) return v;
    }
    return "";
}

std::string DocumentFileBase(const std::string& docName) {
    // Cutting at the last separator keeps the file inside the printer's folder: "C:\DOCS\A.DOC"
    // gives "A.DOC".
    size_t cut = docName.find_last_of("/\\:");
    std::string b = docName.substr(cut == std::string::npos ? 0 : cut + 1);
    size_t dot = b.rfind('.');
    // A leading dot starts no extension, so ".profile" stays whole and becomes "_profile" below.
    if (dot != std::string::npos && dot > 0) b = b.substr(0, dot);
    for (char& c : b)
        if ((unsigned char)c < 0x20) c = '_';
    if (!b.empty() && b[0] == '.') b[0] = '_';
    while (!b.empty() && b.back() == ' ')
        b.pop_back();
    // Leaves room for the suffix PdfFileOutput appends, at longest " (9999).pdf".
    if (b.size() > 200) b.resize(200);
    return b.empty() ? "Untitled" : b;
}

} // namespace vst::printer
