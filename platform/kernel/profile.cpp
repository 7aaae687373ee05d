// Profile strings: WIN.INI (and private .INI files) in the platform's Windows
// directory. The file is read as lines and kept whole: sections and keys match
// without regard to case, a write changes or adds one line and keeps every other
// (comments and lines we do not understand too), and the new file replaces the old
// one atomically. A file that cannot be read gives the defaults and is never
// overwritten. Also the platform's own settings in [vistrel].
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

struct IniFile {
    std::vector<std::string> lines; // without their line ends
    bool crlf = false;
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

// The file's lines; an empty file when it does not exist; nullopt when it exists
// but cannot be read (then nothing may be written over it).
std::optional<IniFile> ReadIni(const std::string& path) {
    IniFile ini;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        if (errno == ENOENT) return ini;
        return std::nullopt;
    }
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    bool failed = std::ferror(f);
    std::fclose(f);
    if (failed) return std::nullopt;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
            ini.crlf = true;
        }
        ini.lines.push_back(line);
        start = end + 1;
    }
    return ini;
}

bool WriteIni(const std::string& path, const IniFile& ini) {
    std::string text;
    for (const std::string& line : ini.lines) {
        text += line;
        text += ini.crlf ? "\r\n" : "\n";
    }
    size_t slash = path.rfind('/');
    if (slash != std::string::npos) MakeDirs(path.substr(0, slash));
    std::string tmp = path + ".XXXXXX";
    std::vector<char> tmpl(tmp.begin(), tmp.end());
    tmpl.push_back('\0');
    int fd = mkstemp(tmpl.data());
    if (fd < 0) return false;
    const char* p = text.data();
    size_t left = text.size();
    bool ok = true;
    while (left > 0) {
        ssize_t w = write(fd, p, left);
        if (w <= 0) {
            ok = false;
            break;
        }
        p += w;
        left -= size_t(w);
    }
    struct stat st;
    if (ok && stat(path.c_str(), &st) == 0)
        fchmod(fd, st.st_mode & 07777);
    else if (ok)
        fchmod(fd, 0644);
    if (ok && fsync(fd) != 0) ok = false;
    if (close(fd) != 0) ok = false;
    if (ok && rename(tmpl.data(), path.c_str()) != 0) ok = false;
    if (!ok) unlink(tmpl.data());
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
        auto name = SectionName(ini.lines[i]);
        if (!name || !EqualNoCase(*name, section)) continue;
        size_t j = i + 1;
        while (j < ini.lines.size() && !SectionName(ini.lines[j]))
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
        if (!KeyLine(ini->lines[i], k, v) || !EqualNoCase(k, key)) continue;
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
            for (const std::string& line : ini->lines)
                if (auto name = SectionName(line)) names.push_back(*name);
        return CopyList(names, buf, size);
    }
    if (!key) {
        // All keys of the section.
        std::vector<std::string> keys;
        if (auto ini = ReadIni(path)) {
            if (auto range = FindSection(*ini, section)) {
                std::string k, v;
                for (size_t i = range->header + 1; i < range->end; ++i)
                    if (KeyLine(ini->lines[i], k, v)) keys.push_back(k);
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
        if (!ini->lines.empty() && !Trim(ini->lines.back()).empty()) ini->lines.push_back("");
        std::string header = "[";
        header += section;
        header += ']';
        ini->lines.push_back(header);
        ini->lines.push_back(line);
        return WriteIni(path, *ini);
    }
    std::string k, v;
    for (size_t i = range->header + 1; i < range->end; ++i) {
        if (!KeyLine(ini->lines[i], k, v) || !EqualNoCase(k, key)) continue;
        if (value) {
            ini->lines[i] = line;
        } else {
            ini->lines.erase(ini->lines.begin() + long(i));
        }
        return WriteIni(path, *ini);
    }
    if (!value) return TRUE;
    // After the section's last non-blank line.
    size_t at = range->end;
    while (at > range->header + 1 && Trim(ini->lines[at - 1]).empty())
        --at;
    ini->lines.insert(ini->lines.begin() + long(at), line);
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
