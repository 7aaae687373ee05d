// Path arithmetic of the file dialogs on host paths: resolving what the user
// typed against the dialog's directory, normalising, splitting, the offsets of
// the file name and extension, and the "drives" (file-system roots) offered.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace vst::commdlg {

// Collapses "//", "." and ".." of an absolute path ("/" stays "/"; ".." above
// the root stays at the root).
std::string NormalizePath(const std::string& abs);
// An absolute path for `typed` seen from the directory `cwd`: "/x" as it is,
// "~" and "~/x" from `home`, anything else relative to cwd.
std::string ResolvePath(const std::string& cwd, const std::string& typed, const std::string& home);
// "/a/b/c.bmp" -> "/a/b" and "c.bmp"; "/c.bmp" -> "/" and "c.bmp".
void SplitPath(const std::string& path, std::string& dir, std::string& name);
// dir + "/" + name without doubling the separator.
std::string JoinPath(const std::string& dir, const std::string& name);
// The offset of the extension (after the dot) in a path: the offset of the
// end when the name has none, 0 when the name ends with a dot.
unsigned ExtensionOffset(const std::string& path);
// The offset of the file name (after the last '/').
unsigned NameOffset(const std::string& path);
// A path shortened to fit a field: leading directories give way to "..."
// ("/home/user/a/b/c" -> "/.../b/c") until `fits` says yes; the last name stays.
std::string ShortenPath(const std::string& path,
                        const std::function<bool(const std::string&)>& fits);
// The roots the drive list offers: "/" and the home folder.
std::vector<std::string> DriveRoots(const std::string& home);
// The root of `roots` that holds `dir` (the longest prefix), or its index -1.
int DriveOf(const std::vector<std::string>& roots, const std::string& dir);

} // namespace vst::commdlg
