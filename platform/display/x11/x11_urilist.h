// The text/uri-list a file manager offers when it drags files: its lines
// turned into the local paths they name. Outside bytes, read with limits; no
// Xlib here, so the fuzz target and the tests reach it alone.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace vst::display::x11 {

// The most a drop's list is read of, and the most files taken from it.
constexpr size_t kUriListMaxBytes = 1 << 20;
constexpr size_t kUriListMaxFiles = 1024;
constexpr size_t kUriPathMax = 4095;

// The local files a text/uri-list names, in its order: file: URIs whose host
// is empty, "localhost" or `hostName`, percent-decoded (any bytes but NUL; the
// names of non-ASCII files come as their UTF-8 bytes). Comments (#), blank
// lines, other schemes, other hosts, relative or overlong paths and malformed
// escapes are left out. Lines end in CR LF or LF. At most kUriListMaxFiles,
// from at most the first kUriListMaxBytes bytes.
std::vector<std::string> DecodeUriList(const std::string& bytes, const std::string& hostName);

// The local path one file: URI names ("file:///tmp/a%20b.png" gives "/tmp/a b.png"),
// by the same rules; empty for any other. The portal's reply names its file so.
std::string FileUriPath(const std::string& uri, const std::string& hostName = {});

} // namespace vst::display::x11
