// The vistrel executable's grab options (see grab_options.h).
#include "hostmain/grab_options.h"
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace vst {

namespace {

// Turns argv into a GrabOptions, then that structure into the switch line WinMain receives, and
// WinMain's numeric status into a sentence for the user. ParseGrabOptions walks the arguments
// once, checking each value as it arrives, and tests how the options combine only after the loop,
// so their order does not matter. The first failure fills the error string and stops, leaving what
// was already parsed in the output.
struct FormatName {
    const char* name;
    int format;
    int bits;
};

// The forms the Save dialog offers, by the names --format takes.
constexpr FormatName kFormats[] = {
    {"rgb24", 0, 24}, {"rgb8", 0, 8},    {"rgb4", 0, 4},  {"rgb1", 0, 1},  {"rle8", 1, 8},
    {"rle4", 2, 4},   {"os2-24", 3, 24}, {"os2-8", 3, 8}, {"os2-4", 3, 4}, {"os2-1", 3, 1},
};

constexpr const char* kGrabKinds[] = {"desktop", "area", "window", "client"};

// A file the grab may be written to: an existing file we may write, or a new
// name in a folder we may write.
bool Writable(const std::string& path, std::string& error) {
    if (path.empty()) {
        error = "--save needs a file name";
        return false;
    }
    if (path.find('\n') != std::string::npos || path.size() > 255) {
        error = "--save: the file name is too long or holds a line break";
        return false;
    }
    if (access(path.c_str(), F_OK) == 0) {
        if (access(path.c_str(), W_OK) == 0) return true;
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    auto slash = path.rfind('/');
    // "shot.bmp" gives ".", "/shot.bmp" gives "/" and "out/shot.bmp" gives "out"; the root needs
    // its own case because cutting before its slash would leave an empty name.
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (access(dir.c_str(), W_OK) == 0) return true;
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
}

bool ParseDelay(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    // The end pointer must sit on the terminator, so "2.5" passes and "2s" fails. NaN fails the
    // comparisons, and out is overwritten even when the text is rejected.
    return end && *end == 0 && out >= 0 && out <= 3600;
}

} // namespace

bool ParseGrabOptions(int argc, char** argv, GrabOptions& out, std::string& error) {
    bool haveFormat = false, haveDelay = false, haveSave = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // A single dash does not make an option: "-x" is taken as a file name, while a bare "--"
        // goes on and is refused as unknown.
        if (arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            out.files.push_back(arg);
            continue;
        }
        std::string name = arg, value;
        bool inlineValue = false;
        // Only the first '=' splits, so "--save=a=b.bmp" gives the value "a=b.bmp".
        if (auto eq = arg.find('='); eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            inlineValue = true;
        }
        bool takesValue =
            name == "--grab" || name == "--save" || name == "--format" || name == "--delay";
        if (name == "--clipboard" && !inlineValue) {
            out.clipboard = true;
            continue;
        }
        if (!takesValue) {
            error = "unknown option " + name + " (see vistrel --help)";
            return false;
        }
        if (!inlineValue) {
            if (i + 1 >= argc) {
                error = name + " needs a value (see vistrel --help)";
                return false;
            }
            // The next argument is taken whatever it looks like: "--save --clipboard" names a file
            // "--clipboard". Advancing i keeps the loop from reading it again.
            value = argv[++i];
        }
        if (name == "--grab") {
            bool known = false;
            for (const char* k : kGrabKinds)
                known = known || value == k;
            if (!known) {
                error = "--grab takes desktop, area, window or client, not '" + value + "'";
                return false;
            }
            out.grab = value;
        } else if (name == "--save") {
            out.save = value;
            haveSave = true;
        } else if (name == "--format") {
            bool known = false;
            for (const FormatName& f : kFormats)
                if (value == f.name) {
                    out.format = f.format;
                    out.bits = f.bits;
                    known = true;
                }
            if (!known) {
                error = "--format takes rgb24, rgb8, rgb4, rgb1, rle8, rle4, os2-24, os2-8, "
                        "os2-4 or os2-1, not '" +
                        value + "'";
                return false;
            }
            haveFormat = true;
        } else if (!ParseDelay(value, out.delay)) {
            error = "--delay takes a number of seconds from 0 to 3600, not '" + value + "'";
            return false;
        } else {
            haveDelay = true;
        }
    }
    // The flags record that an option was given, which the fields cannot show: format 0 with 24
    // bits is both the default and an explicit rgb24.
    if (out.grab.empty() && (haveSave || haveFormat || haveDelay || out.clipboard)) {
        error = "--save, --format, --clipboard and --delay go with --grab";
        return false;
    }
    if (!out.grab.empty() && !out.files.empty()) {
        error = "--grab opens no files ('" + out.files.front() + "')";
        return false;
    }
    if (haveFormat && !haveSave) {
        error = "--format goes with --save";
        return false;
    }
    if (haveSave && out.clipboard) {
        error = "--save and --clipboard do not go together";
        return false;
    }
    // The file system is asked last, once the options are known to fit together; an empty --save
    // value is also refused here.
    if (haveSave && !Writable(out.save, error)) return false;
    return true;
}

std::string GrabCommandLine(const GrabOptions& o) {
    std::string line = "--grab " + o.grab;
    if (o.clipboard) line += " --clipboard";
    // The format goes along even when none was asked for: "--grab area --format 0 24 --save
    // a.bmp".
    if (!o.save.empty())
        line += " --format " + std::to_string(o.format) + " " + std::to_string(o.bits) +
                " --save " + o.save;
    return line;
}

std::string GrabStatusMessage(int status, const GrabOptions& o) {
    switch (status) {
    case kGrabDone: return "";
    case kGrabNone: return "the grab was cancelled or found nothing to grab";
    case kGrabNotWritten: return "cannot write " + o.save;
    case kGrabNoClipboard: return "the grab could not be put on the clipboard";
    }
    // Statuses outside GrabStatus, 2 among them, end here with their number.
    return "the grab ended with status " + std::to_string(status);
}

} // namespace vst
