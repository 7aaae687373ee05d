// The printers' reading of names: WIN.INI's device= value, the documents
// folder in XDG's user-dirs.dirs, and the file name a document's name gives.
// Plain text in, text out: nothing here touches the disk.
#pragma once
#include <string>

namespace vst::printer {

// A printer as WIN.INI's [windows] device= line names it: "name,driver,port".
struct PrinterName {
    std::string device, driver, port;
};

// Splits a device= value; false when it names no device and driver.
bool ParseDeviceLine(const std::string& line, PrinterName& out);

// The XDG_DOCUMENTS_DIR of a user-dirs.dirs text ("$HOME" standing for home),
// or "" when it names none.
std::string DocumentsDirOf(const std::string& userDirs, const std::string& home);

// The base of a document's PDF file: its name without folder or extension, no
// control characters, not hidden, at most 200 bytes; "Untitled" when empty.
std::string DocumentFileBase(const std::string& docName);

} // namespace vst::printer
