// The run-time library helpers of the era on host paths: the current directory
// and path splitting. '/', '\' and ':' all separate; every part is cut to its
// buffer and nothing is written past it. (_filelength and _tell live with the
// file functions.)
#include "windows.h"
#include <climits>
#include <cstring>
#include <unistd.h>

namespace {

void CopyPart(char* out, int cb, const char* from, size_t n) {
    if (!out || cb <= 0) return;
    size_t m = n < size_t(cb - 1) ? n : size_t(cb - 1);
    std::memcpy(out, from, m);
    out[m] = '\0';
}

bool IsSeparator(char c) {
    return c == '/' || c == '\\' || c == ':';
}

} // namespace

char* _getcwd(char* buf, int size) {
    if (!buf || size <= 0) return nullptr;
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return nullptr;
    if (std::strlen(cwd) >= size_t(size)) return nullptr; // does not fit: nothing is cut
    std::strcpy(buf, cwd);
    return buf;
}

void _splitpath_n(const char* path, char* drive, int cbDrive, char* dir, int cbDir, char* fname,
                  int cbFname, char* ext, int cbExt) {
    if (!path) path = "";
    const char* p = path;
    // A drive letter and its colon.
    size_t driveLen = 0;
    if (p[0] && p[1] == ':') driveLen = 2;
    CopyPart(drive, cbDrive, p, driveLen);
    p += driveLen;

    // The directory runs to the last separator, which it keeps.
    const char* last = nullptr;
    for (const char* q = p; *q; ++q)
        if (IsSeparator(*q)) last = q;
    const char* name = last ? last + 1 : p;
    CopyPart(dir, cbDir, p, size_t(name - p));

    // The extension starts at the name's last dot.
    const char* dot = std::strrchr(name, '.');
    const char* end = name + std::strlen(name);
    if (!dot) dot = end;
    CopyPart(fname, cbFname, name, size_t(dot - name));
    CopyPart(ext, cbExt, dot, size_t(end - dot));
}

void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext) {
    _splitpath_n(path, drive, _MAX_DRIVE, dir, _MAX_DIR, fname, _MAX_FNAME, ext, _MAX_EXT);
}
