// The text/uri-list of a drop into local paths (x11_urilist.h).
#include "display/x11/x11_urilist.h"
#include <cctype>

namespace vst::display::x11 {

namespace {

// Gives -1 for a character that is no hex digit, which FileUriPath uses to refuse a malformed
// escape.
int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool SameText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i])) return false;
    return true;
}

} // namespace

std::string FileUriPath(const std::string& uri, const std::string& hostName) {
    if (uri.size() < 5 || !SameText(uri.substr(0, 5), "file:")) return {};
    std::string rest = uri.substr(5);
    if (rest.compare(0, 2, "//") == 0) {
        // An authority: the host runs to the next slash.
        size_t slash = rest.find('/', 2);
        if (slash == std::string::npos) return {};
        std::string host = rest.substr(2, slash - 2);
        if (!host.empty() && !SameText(host, "localhost") &&
            (hostName.empty() || !SameText(host, hostName)))
            return {};
        rest.erase(0, slash);
    }
    if (rest.empty() || rest[0] != '/') return {};
    std::string path;
    for (size_t i = 0; i < rest.size(); ++i) {
        char c = rest[i];
        // Tested before decoding, so only a literal '?' or '#' ends the path; a file name holding
        // one arrives as %3F or %23 and keeps it.
        if (c == '?' || c == '#') break;
        if (c == '%') {
            // The low digit is read only after the high one proved valid, which also keeps both
            // reads inside the string. "%20" gives 2 * 16 + 0 = 32, a space; "%2" at the very end
            // gives -1 and the whole URI is refused.
            int hi = i + 2 < rest.size() ? Hex(rest[i + 1]) : -1;
            int lo = hi >= 0 ? Hex(rest[i + 2]) : -1;
            if (lo < 0) return {};
            c = char(hi * 16 + lo);
            i += 2;
        }
        // Catches %00 as well, since the test comes after decoding.
        if (c == 0) return {};
        path.push_back(c);
        if (path.size() > kUriPathMax) return {};
    }
    return path;
}

std::vector<std::string> DecodeUriList(const std::string& bytes, const std::string& hostName) {
    std::vector<std::string> paths;
    size_t end = bytes.size() < kUriListMaxBytes ? bytes.size() : kUriListMaxBytes;
    size_t pos = 0;
    while (pos < end && paths.size() < kUriListMaxFiles) {
        size_t eol = bytes.find('\n', pos);
        if (eol == std::string::npos || eol > end) eol = end;
        std::string line = bytes.substr(pos, eol - pos);
        // When the last line has no LF this steps past `end`, which ends the loop.
        pos = eol + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::string path = FileUriPath(line, hostName);
        if (!path.empty()) paths.push_back(std::move(path));
    }
    return paths;
}

} // namespace vst::display::x11
