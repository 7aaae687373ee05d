// The vistrel executable's command-line options: --grab and its companions
// (--save, --format, --clipboard, --delay) read from argv, checked before any
// display is opened, and handed to the program's WinMain as the switches of its
// command line. Also the one-line messages for the statuses WinMain returns
// after a grab started from the command line.
#pragma once
#include <string>
#include <vector>

namespace vst {

struct GrabOptions {
    std::string grab; // "desktop", "area", "window", "client"; empty: no grab asked
    std::string save; // --save FILE
    int format = 0;   // --format: 0 uncompressed, 1 RLE8, 2 RLE4, 3 core header
    int bits = 24;    // with the format: 1, 4, 8 or 24
    bool clipboard = false;
    double delay = 0;               // seconds before the grab starts
    std::vector<std::string> files; // the other arguments: files to open
};

// Reads argv[1..argc-1]. False with a one-line reason in `error` (without the
// program's name) when an option is unknown, lacks its value or does not fit
// with the others.
bool ParseGrabOptions(int argc, char** argv, GrabOptions& out, std::string& error);

// The command line WinMain gets for a grab: the switches of the program's own
// grammar, --save last, its file name the rest of the line.
std::string GrabCommandLine(const GrabOptions& options);

// The status WinMain returns after a command-line grab, and what the user is
// told for each (empty for success).
enum GrabStatus { kGrabDone = 0, kGrabNone = 1, kGrabNotWritten = 3, kGrabNoClipboard = 4 };
std::string GrabStatusMessage(int status, const GrabOptions& options);

} // namespace vst
