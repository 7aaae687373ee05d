// Path arithmetic of the file dialogs (host paths, '/' separated).
#include "commdlg/filepath.h"
#include "kernel/kernel_internal.h"

namespace vst::commdlg {

// Turns typed text into absolute paths, cuts and joins paths at the last '/', and tells which
// drive root a directory lies under. ResolvePath passes its result through NormalizePath, and so
// does DriveRoots with the home folder, so the kernel's rules decide the final form; the other
// functions work on the string just as it comes. DriveOf compares text only, so its roots and
// directory must be in the same normalised form.
std::string NormalizePath(const std::string& abs) {
    return vst::kernel::NormalizeHostPath(abs);
}

std::string ResolvePath(const std::string& cwd, const std::string& typed, const std::string& home) {
    if (typed.empty()) return NormalizePath(cwd);
    if (typed[0] == '/') return NormalizePath(typed);
    // Only "~" and "~/..." mean home; "~bob" stays an ordinary name below cwd. substr(1) keeps the
    // slash, so "~/x" with home "/home/u" gives "/home/u/x".
    if (!home.empty() && (typed == "~" || typed.rfind("~/", 0) == 0))
        return NormalizePath(home + typed.substr(1));
    return NormalizePath(cwd + "/" + typed);
}

void SplitPath(const std::string& path, std::string& dir, std::string& name) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        dir.clear();
        name = path;
        return;
    }
    // For "/c.bmp" the slash is at 0 and substr would give an empty directory, which JoinPath
    // takes as no directory at all.
    dir = slash == 0 ? "/" : path.substr(0, slash);
    name = path.substr(slash + 1);
}

std::string JoinPath(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

unsigned NameOffset(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? 0 : unsigned(slash + 1);
}

unsigned ExtensionOffset(const std::string& path) {
    unsigned name = NameOffset(path);
    size_t dot = path.rfind('.');
    // A dot before the name belongs to a directory: in "/a.b/c" the dot is at 2 and the name at 5,
    // so the result is the size, 6.
    if (dot == std::string::npos || dot < name) return unsigned(path.size());
    if (dot + 1 == path.size()) return 0;
    return unsigned(dot + 1);
}

std::string ShortenPath(const std::string& path,
                        const std::function<bool(const std::string&)>& fits) {
    if (fits(path)) return path;
    // The components after the root.
    std::vector<std::string> parts;
    size_t i = 1;
    while (i < path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        parts.push_back(path.substr(i, j - i));
        i = j + 1;
    }
    // "/home/user/a" is tried as "/.../user/a", then "/.../a". When even that does not fit, it is
    // returned all the same.
    for (size_t drop = 1; drop < parts.size(); ++drop) {
        std::string s = "/...";
        for (size_t k = drop; k < parts.size(); ++k)
            s += "/" + parts[k];
        if (fits(s)) return s;
    }
    return parts.empty() ? path : "/.../" + parts.back();
}

std::vector<std::string> DriveRoots(const std::string& home) {
    std::vector<std::string> roots{"/"};
    if (!home.empty()) {
        std::string h = NormalizePath(home);
        if (h != "/") roots.push_back(h);
    }
    return roots;
}

int DriveOf(const std::vector<std::string>& roots, const std::string& dir) {
    int best = -1;
    size_t bestLen = 0;
    for (size_t i = 0; i < roots.size(); ++i) {
        const std::string& r = roots[i];
        // The added "/" keeps "/home/al" from claiming "/home/alice". The root needs its own test
        // because "//" would match no normalised path.
        bool under = r == "/" || dir == r || dir.rfind(r + "/", 0) == 0;
        if (under && (best < 0 || r.size() > bestLen)) {
            best = int(i);
            bestLen = r.size();
        }
    }
    return best;
}

} // namespace vst::commdlg
