// Profile strings: WIN.INI (and private .INI files) in the platform's Windows
// directory. The file is read as lines and kept whole: sections and keys match
// without regard to case, a write changes or adds one line and keeps every other
// (comments and lines we do not understand too), and the new file replaces the old
// one atomically. Each line keeps its own end (CR LF, LF or a lone CR); a new
// line takes the file's first. A file that cannot be read (a FIFO or a device
// in its place among them) gives the defaults and is never overwritten; a
// read-only one is never written. A symbolic link is followed and its target
// written. Also the platform's own settings in [vistrel].
#include "kernel/kernel_internal.h"
#include "windows.h"
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vst::kernel {
namespace {

struct IniLine {
    std::string text; // without its line end
    std::string end;  // "\r\n", "\n", "\r", or "" for a last line without one
};

struct IniFile {
    std::vector<IniLine> lines;
    std::string newline = "\n"; // the end of a new line: the file's first
};

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r'))
        --e;
    return s.substr(b, e - b);
}

void MakeDirs(const std::string& path) {
    std::string part;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || (path[i] == '/' && i > 0)) {
            part = path.substr(0, i);
            mkdir(part.c_str(), 0755);
        }
    }
}

std::string PathOf(const char* file) {
    std::string name = file && *file ? file : "WIN.INI";
    if (name.find_first_of("/\\") != std::string::npos) return name;
    return WindowsDirectory() + "/" + name;
}

// The file a name stands for: symbolic links followed to their end, which need
// not exist yet; nullopt for a loop.
std::optional<std::string> FollowLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::vector<char> target(size_t(st.st_size > 0 ? st.st_size : 255) + 1);
        ssize_t n = readlink(path.c_str(), target.data(), target.size());
        if (n < 0 || size_t(n) >= target.size()) return std::nullopt;
        std::string link(target.data(), size_t(n));
        if (link.empty() || link[0] == '/') {
            path = link;
        } else {
            // A relative link counts from the folder that holds it.
            size_t slash = path.rfind('/');
            path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + link;
        }
    }
    return std::nullopt;
}

// Splits text into lines at CR LF, LF or a lone CR, each keeping its end.
IniFile SplitLines(const std::string& text) {
    IniFile ini;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        IniLine line;
        if (end == std::string::npos) {
            line.text = text.substr(start);
            start = text.size();
        } else {
            line.text = text.substr(start, end - start);
            size_t endLen = text.compare(end, 2, "\r\n") == 0 ? 2 : 1;
            line.end = text.substr(end, endLen);
            start = end + endLen;
        }
        ini.lines.push_back(std::move(line));
    }
    for (const IniLine& line : ini.lines)
        if (!line.end.empty()) {
            ini.newline = line.end;
            break;
        }
    return ini;
}

// The file's lines; an empty file when it does not exist; nullopt when it exists
// but cannot be read (then nothing may be written over it). Only a regular file
// is read: a FIFO or a device in its place is never opened.
std::optional<IniFile> ReadIni(const std::string& name) {
    auto path = FollowLinks(name);
    if (!path) return std::nullopt;
    struct stat st;
    if (stat(path->c_str(), &st) != 0) {
        if (errno == ENOENT) return IniFile{};
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) return std::nullopt;
    int fd = open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return std::nullopt;
    }
    std::string text;
    char buf[4096];
    bool failed = false;
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failed = true;
        if (n <= 0) break;
        text.append(buf, size_t(n));
    }
    close(fd);
    if (failed) return std::nullopt;
    return SplitLines(text);
}

// A fresh file beside `path`, created exclusively with `mode` (as the umask
// leaves it); -1 when none can be made there.
int CreateTempBeside(const std::string& path, mode_t mode, std::string& tmp) {
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int tries = 0; tries < 100; ++tries) {
        tmp = path + ".";
        unsigned r = unsigned(std::rand()) ^ unsigned(getpid()) * 2654435761u ^ unsigned(tries);
        for (int i = 0; i < 6; ++i, r /= 62)
            tmp += kChars[r % 62];
        int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

bool WriteIni(const std::string& name, const IniFile& ini) {
    std::string text;
    for (size_t i = 0; i < ini.lines.size(); ++i) {
        const IniLine& line = ini.lines[i];
        text += line.text;
        text += line.end.empty() && i + 1 < ini.lines.size() ? ini.newline : line.end;
    }
    auto path = FollowLinks(name);
    if (!path) return false;
    struct stat st;
    bool exists = stat(path->c_str(), &st) == 0;
    if (exists) {
        // A read-only file is left alone, as Windows leaves it (root included).
        if (!S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0 ||
            faccessat(AT_FDCWD, path->c_str(), W_OK, AT_EACCESS) != 0)
            return false;
    } else {
        size_t slash = path->rfind('/');
        if (slash != std::string::npos) MakeDirs(path->substr(0, slash));
    }
    std::string tmp;
    int fd = CreateTempBeside(*path, exists ? st.st_mode & 07777 : 0666, tmp);
    if (fd < 0) return false;
    bool ok = !exists || fchmod(fd, st.st_mode & 07777) == 0;
    if (exists && ok) {
        struct stat mine;
        if (fstat(fd, &mine) == 0 && (mine.st_uid != st.st_uid || mine.st_gid != st.st_gid) &&
            fchown(fd, st.st_uid, st.st_gid) != 0) {
            // The file stays its owner's: a rename would hand it to us.
            ok = false;
        }
    }
    const char* p = text.data();
    size_t left = text.size();
    while (ok && left > 0) {
        ssize_t w = write(fd, p, left);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            ok = false;
            break;
        }
        p += w;
        left -= size_t(w);
    }
    if (ok && fsync(fd) != 0) ok = false;
    if (close(fd) != 0) ok = false;
    if (ok && rename(tmp.c_str(), path->c_str()) != 0) ok = false;
    if (!ok) unlink(tmp.c_str());
    return ok;
}

// "[name]" -> name; nullopt for other lines.
std::optional<std::string> SectionName(const std::string& line) {
    std::string t = Trim(line);
    if (t.size() < 2 || t[0] != '[') return std::nullopt;
    size_t close = t.find(']');
    if (close == std::string::npos) return std::nullopt;
    return Trim(t.substr(1, close - 1));
}

// "key=value" -> key and value (both trimmed); false for comments and other lines.
bool KeyLine(const std::string& line, std::string& key, std::string& value) {
    std::string t = Trim(line);
    if (t.empty() || t[0] == ';') return false;
    size_t eq = t.find('=');
    if (eq == std::string::npos) return false;
    key = Trim(t.substr(0, eq));
    value = Trim(t.substr(eq + 1));
    return !key.empty();
}

// The range [begin, end) of a section's body lines; begin is the header's index.
struct SectionRange {
    size_t header;
    size_t end;
};

std::optional<SectionRange> FindSection(const IniFile& ini, const std::string& section) {
    for (size_t i = 0; i < ini.lines.size(); ++i) {
        auto name = SectionName(ini.lines[i].text);
        if (!name || !EqualNoCase(*name, section)) continue;
        size_t j = i + 1;
        while (j < ini.lines.size() && !SectionName(ini.lines[j].text))
            ++j;
        return SectionRange{i, j};
    }
    return std::nullopt;
}

// Copies a list of NUL-terminated strings ending in an extra NUL, cut as Windows
// cuts it: when it does not fit, the last string is cut and doubly terminated and
// the result is size - 2.
int CopyList(const std::vector<std::string>& items, char* buf, int size) {
    if (!buf || size <= 0) return 0;
    if (size == 1) {
        buf[0] = '\0';
        return 0;
    }
    int pos = 0;
    for (const std::string& s : items) {
        for (char c : s) {
            if (pos >= size - 2) {
                buf[size - 2] = '\0';
                buf[size - 1] = '\0';
                return size - 2;
            }
            buf[pos++] = c;
        }
        if (pos >= size - 1) {
            buf[size - 2] = '\0';
            buf[size - 1] = '\0';
            return size - 2;
        }
        buf[pos++] = '\0';
    }
    buf[pos] = '\0';
    return pos;
}

std::optional<std::string> Lookup(const std::string& path, const char* section, const char* key) {
    auto ini = ReadIni(path);
    if (!ini) return std::nullopt;
    auto range = FindSection(*ini, section);
    if (!range) return std::nullopt;
    std::string k, v;
    for (size_t i = range->header + 1; i < range->end; ++i) {
        if (!KeyLine(ini->lines[i].text, k, v) || !EqualNoCase(k, key)) continue;
        // A value in single or double quotes is given without them.
        if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0])
            v = v.substr(1, v.size() - 2);
        return v;
    }
    return std::nullopt;
}

int GetString(const char* section, const char* key, const char* def, char* buf, int size,
              const char* file) {
    std::string path = PathOf(file);
    if (!section) {
        // All section names.
        std::vector<std::string> names;
        if (auto ini = ReadIni(path))
            for (const IniLine& line : ini->lines)
                if (auto name = SectionName(line.text)) names.push_back(*name);
        return CopyList(names, buf, size);
    }
    if (!key) {
        // All keys of the section.
        std::vector<std::string> keys;
        if (auto ini = ReadIni(path)) {
            if (auto range = FindSection(*ini, section)) {
                std::string k, v;
                for (size_t i = range->header + 1; i < range->end; ++i)
                    if (KeyLine(ini->lines[i].text, k, v)) keys.push_back(k);
            }
        }
        return CopyList(keys, buf, size);
    }
    auto value = Lookup(path, section, key);
    if (value) return CopyToBuffer(*value, buf, size);
    // The default, without its trailing blanks.
    std::string d = def ? def : "";
    while (!d.empty() && (d.back() == ' ' || d.back() == '\t'))
        d.pop_back();
    return CopyToBuffer(d, buf, size);
}

UINT GetInt(const char* section, const char* key, int def, const char* file) {
    if (!section || !key) return UINT(def);
    auto value = Lookup(PathOf(file), section, key);
    if (!value) return UINT(def);
    const char* p = value->c_str();
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    }
    long n = 0;
    while (*p >= '0' && *p <= '9' && n < 0x7FFFFFFF / 10)
        n = n * 10 + (*p++ - '0');
    return UINT(negative ? -n : n);
}

BOOL WriteString(const char* section, const char* key, const char* value, const char* file) {
    if (!section) return FALSE;
    std::string path = PathOf(file);
    auto ini = ReadIni(path);
    if (!ini) return FALSE; // never overwrite a file we could not read
    auto range = FindSection(*ini, section);
    if (!key) {
        // Removes the whole section.
        if (!range) return TRUE;
        ini->lines.erase(ini->lines.begin() + long(range->header),
                         ini->lines.begin() + long(range->end));
        return WriteIni(path, *ini);
    }
    std::string line = std::string(key) + "=" + (value ? value : "");
    if (!range) {
        if (!value) return TRUE;
        if (!ini->lines.empty() && !Trim(ini->lines.back().text).empty())
            ini->lines.push_back({"", ini->newline});
        std::string header = "[";
        header += section;
        header += ']';
        ini->lines.push_back({header, ini->newline});
        ini->lines.push_back({line, ini->newline});
        return WriteIni(path, *ini);
    }
    std::string k, v;
    for (size_t i = range->header + 1; i < range->end; ++i) {
        if (!KeyLine(ini->lines[i].text, k, v) || !EqualNoCase(k, key)) continue;
        if (value) {
            ini->lines[i].text = line;
        } else {
            ini->lines.erase(ini->lines.begin() + long(i));
        }
        return WriteIni(path, *ini);
    }
    if (!value) return TRUE;
    // After the section's last non-blank line.
    size_t at = range->end;
    while (at > range->header + 1 && Trim(ini->lines[at - 1].text).empty())
        --at;
    ini->lines.insert(ini->lines.begin() + long(at), IniLine{line, ini->newline});
    return WriteIni(path, *ini);
}

} // namespace

std::string WindowsDirectory() {
    std::string dir;
    if (const char* w = std::getenv("VISTREL_WINDIR"); w && *w) {
        dir = w;
    } else if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) {
        dir = std::string(x) + "/vistrel";
    } else {
        const char* home = std::getenv("HOME");
        dir = std::string(home && *home ? home : ".") + "/.config/vistrel";
    }
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    MakeDirs(dir);
    return dir;
}

std::string PlatformSetting(const char* key, const char* def) {
    char buf[256];
    GetString("vistrel", key, def, buf, sizeof buf, nullptr);
    return buf;
}

} // namespace vst::kernel

using namespace vst::kernel;

int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buf, int size) {
    return GetString(section, key, def, buf, size, nullptr);
}
BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value) {
    return WriteString(section, key, value, nullptr);
}
UINT GetProfileInt(LPCSTR section, LPCSTR key, int def) {
    return GetInt(section, key, def, nullptr);
}
int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buf, int size,
                            LPCSTR file) {
    return GetString(section, key, def, buf, size, file);
}
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
    return WriteString(section, key, value, file);
}
UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int def, LPCSTR file) {
    return GetInt(section, key, def, file);
}

UINT GetWindowsDirectory(LPSTR buf, UINT size) {
    std::string dir = WindowsDirectory();
    if (!buf || size == 0 || dir.size() >= size) return UINT(dir.size() + 1);
    std::memcpy(buf, dir.c_str(), dir.size() + 1);
    return UINT(dir.size());
}
