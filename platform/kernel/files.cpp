// Files: OpenFile and the _l/_h file functions over host file descriptors. Each
// open file is a handle in the handle space (its HFILE value), so a stale or
// closed HFILE fails with HFILE_ERROR and is recorded. Sharing modes are kept
// between our own open files. A write budget simulates a full disk for tests.
// Writes go through a write-behind buffer of each file: callers write in small
// pieces (a 16-bit program's 32767 bytes at most), and the host takes them in
// large page-aligned writes; the buffer goes to the host before any other use
// of the file (read, seek, length, close, another open of it), and a failure
// there fails the call that found it and every later write and the close.
// Only regular files open: a FIFO, a device or a socket is refused unopened.
#include "core/handles.h"
#include "kernel/kernel_internal.h"
#include "kernel/kernel_private.h"
#include "windows.h"
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vst::kernel {
namespace {

long long g_writeBudget = -1;
FilePieceLog* g_pieceLog = nullptr; // SetFilePieceLog

// DOS error codes as OFSTRUCT.nErrCode reports them.
constexpr UINT kErrFileNotFound = 2;
constexpr UINT kErrPathNotFound = 3;
constexpr UINT kErrTooManyFiles = 4;
constexpr UINT kErrAccessDenied = 5;
constexpr UINT kErrSharing = 0x20;

UINT DosError(int err) {
    switch (err) {
    case ENOENT: return kErrFileNotFound;
    case ENOTDIR: return kErrPathNotFound;
    case EMFILE:
    case ENFILE: return kErrTooManyFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return kErrAccessDenied;
    default: return kErrAccessDenied;
    }
}

// The write-behind buffer's size: its writes end on multiples of it in the file.
constexpr size_t kWriteBehind = size_t(1) << 20;

// Hands `count` bytes to the host at the descriptor's position; false when
// any of them did not go.
bool HostWrite(int fd, const char* p, size_t count) {
    while (count) {
        ssize_t n = write(fd, p, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return false;
        p += n;
        count -= size_t(n);
    }
    return true;
}

struct HostFile : HandleObject {
    int fd = -1;
    std::string path; // full path
    int access = 0;   // OF_READ, OF_WRITE, OF_READWRITE
    int share = 0;    // OF_SHARE_ ...
    // Bytes written but not yet handed to the host; they belong at the
    // descriptor's position, which stays where they start.
    std::unique_ptr<char[]> pending;
    size_t pendingBytes = 0;
    size_t pendingRoom = 0; // bytes the buffer takes before it goes
    bool failed = false;    // a buffered write did not reach the host

    // Hands the buffered bytes to the host; false when they did not all go
    // (now or at an earlier flush).
    bool Flush() {
        if (pendingBytes) {
            if (!HostWrite(fd, pending.get(), pendingBytes)) failed = true;
            pendingBytes = 0;
        }
        return !failed;
    }
    ~HostFile() override {
        if (fd >= 0) {
            Flush();
            close(fd);
        }
    }
};

HostFile* Find(HFILE f, const char* who) {
    if (f <= 0 || f > 0xFFFF) {
        HandleSpace::Get().recordBad(who, HandleKind::File, uint16_t(f));
        return nullptr;
    }
    return HandleSpace::Get().get<HostFile>(HandleKind::File, uint16_t(f), who);
}

// The absolute, lexically normalised form of a host path.
std::string FullPath(const char* name) {
    std::string in = name;
    if (in.empty() || in[0] != '/') {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd)) in = std::string(cwd) + "/" + in;
    }
    return NormalizeHostPath(in);
}

void FillOf(OFSTRUCT* of, const std::string& path, UINT err) {
    if (!of) return;
    of->cBytes = BYTE(sizeof(OFSTRUCT));
    of->fFixedDisk = 1;
    of->nErrCode = err;
    // A longer host path is cut, never written past the field.
    size_t n = std::min(path.size(), sizeof of->szPathName - 1);
    std::memcpy(of->szPathName, path.data(), n);
    of->szPathName[n] = '\0';
}

bool Writes(int access) {
    return access == OF_WRITE || access == OF_READWRITE;
}

// Whether our own open files let another open of `path` with these modes.
bool ShareAllows(const std::string& path, int access, int share) {
    HandleSpace& hs = HandleSpace::Get();
    for (uint16_t h : hs.live(HandleKind::File)) {
        auto* f = static_cast<HostFile*>(hs.peek(HandleKind::File, h));
        if (f->path != path) continue;
        // What the open file denies to others, and what the new one denies to it.
        if (f->share == OF_SHARE_EXCLUSIVE || share == OF_SHARE_EXCLUSIVE) return false;
        if (f->share == OF_SHARE_DENY_WRITE && Writes(access)) return false;
        if (f->share == OF_SHARE_DENY_READ && access != OF_WRITE) return false;
        if (share == OF_SHARE_DENY_WRITE && Writes(f->access)) return false;
        if (share == OF_SHARE_DENY_READ && f->access != OF_WRITE) return false;
    }
    return true;
}

// Hands every other open file's buffered bytes for `path` to the host, so that
// a new open of it sees them.
void FlushOthers(const std::string& path) {
    HandleSpace& hs = HandleSpace::Get();
    for (uint16_t h : hs.live(HandleKind::File)) {
        auto* f = static_cast<HostFile*>(hs.peek(HandleKind::File, h));
        if (f->path == path) f->Flush();
    }
}

// The error of a path that names nothing: a missing folder is "path not
// found", a missing file in one that is there "file not found".
UINT MissingError(const std::string& path, int e) {
    UINT err = DosError(e);
    if (e == ENOENT) {
        size_t slash = path.rfind('/');
        struct stat dst;
        std::string parent = slash == 0 ? "/" : path.substr(0, slash);
        if (stat(parent.c_str(), &dst) != 0 || !S_ISDIR(dst.st_mode)) err = kErrPathNotFound;
    }
    return err;
}

// Only regular files are files: a folder, a FIFO, a device or a socket is
// refused before anything opens it (opening a FIFO waits for a writer, and
// opening a device can do what the device does), and a name that changes
// kind between the look and the open is caught on the descriptor.
HFILE Open(const std::string& path, int access, int share, bool create, bool probe, UINT& err) {
    err = 0;
    if (!ShareAllows(path, create ? OF_READWRITE : access, share)) {
        err = kErrSharing;
        return HFILE_ERROR;
    }
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            err = kErrAccessDenied;
            return HFILE_ERROR;
        }
    } else if (!create || errno != ENOENT) {
        err = MissingError(path, errno);
        return HFILE_ERROR;
    }
    int fd = -1;
    if (probe) {
        // OF_EXIST asks whether the open would succeed without opening.
        int want = access == OF_WRITE ? W_OK : access == OF_READWRITE ? R_OK | W_OK : R_OK;
        if (faccessat(AT_FDCWD, path.c_str(), want, AT_EACCESS) != 0) {
            err = DosError(errno);
            return HFILE_ERROR;
        }
    } else {
        FlushOthers(path);
        int oflags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
        if (create) {
            oflags |= O_CREAT | (access == OF_WRITE ? O_WRONLY : O_RDWR);
        } else {
            oflags |= access == OF_WRITE ? O_WRONLY : access == OF_READWRITE ? O_RDWR : O_RDONLY;
        }
        fd = open(path.c_str(), oflags, 0666);
        if (fd < 0) {
            err = MissingError(path, errno);
            return HFILE_ERROR;
        }
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 ||
            (create && ftruncate(fd, 0) != 0)) {
            close(fd);
            err = kErrAccessDenied;
            return HFILE_ERROR;
        }
    }
    auto file = std::make_unique<HostFile>();
    file->fd = fd;
    file->path = path;
    file->access = create && access == OF_READ ? OF_READWRITE : access;
    file->share = share;
    uint16_t h = HandleSpace::Get().add(HandleKind::File, std::move(file));
    if (!h) {
        err = kErrTooManyFiles;
        return HFILE_ERROR;
    }
    if (probe) HandleSpace::Get().remove(HandleKind::File, h, "OpenFile");
    return HFILE(h);
}

long long ReadAll(HostFile* f, void* buf, long long count) {
    if (!f->Flush()) return -1;
    auto* p = static_cast<char*>(buf);
    long long done = 0;
    while (done < count) {
        ssize_t n = read(f->fd, p + done, size_t(count - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return done > 0 ? done : -1;
        }
        if (n == 0) break; // end of file: a short read
        done += n;
    }
    return done;
}

// Takes `count` bytes into the file's write-behind buffer, handing full
// buffers (and, past an empty one, whole buffers' worth straight from the
// caller's bytes) to the host; false when the host refused some.
bool BufferedWrite(HostFile* f, const char* p, size_t count) {
    if (f->failed) return false;
    if (!f->pending) {
        f->pending = std::make_unique_for_overwrite<char[]>(kWriteBehind);
        f->pendingBytes = 0;
    }
    while (count) {
        if (f->pendingBytes == 0) {
            // A fresh buffer ends where the file's next multiple of its size does
            // (anywhere on a pipe, which has no position).
            off_t pos = lseek(f->fd, 0, SEEK_CUR);
            if (pos < 0) pos = 0;
            f->pendingRoom = kWriteBehind - size_t(pos) % kWriteBehind;
            if (count >= f->pendingRoom + kWriteBehind) {
                size_t direct =
                    f->pendingRoom + (count - f->pendingRoom) / kWriteBehind * kWriteBehind;
                if (!HostWrite(f->fd, p, direct)) {
                    f->failed = true;
                    return false;
                }
                p += direct;
                count -= direct;
                continue;
            }
        }
        size_t take = std::min(count, f->pendingRoom - f->pendingBytes);
        std::memcpy(f->pending.get() + f->pendingBytes, p, take);
        f->pendingBytes += take;
        p += take;
        count -= take;
        if (f->pendingBytes == f->pendingRoom && !f->Flush()) return false;
    }
    return true;
}

long long WriteAll(HostFile* f, const void* buf, long long count) {
    if (count == 0) {
        // A write of no bytes sets the file's end at the current position.
        if (!f->Flush()) return -1;
        off_t pos = lseek(f->fd, 0, SEEK_CUR);
        if (pos < 0 || ftruncate(f->fd, pos) != 0) return -1;
        return 0;
    }
    long long allowed = count;
    if (g_writeBudget >= 0) {
        if (g_writeBudget == 0) return -1; // the disk is full
        allowed = std::min(count, g_writeBudget);
    }
    if (!Writes(f->access)) return -1; // not open for writing: the host would refuse it
    if (!BufferedWrite(f, static_cast<const char*>(buf), size_t(allowed))) return -1;
    if (g_writeBudget >= 0) g_writeBudget -= allowed;
    return allowed;
}

} // namespace

std::string NormalizeHostPath(const std::string& abs) {
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= abs.size()) {
        size_t j = abs.find('/', i);
        if (j == std::string::npos) j = abs.size();
        std::string part = abs.substr(i, j - i);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::string out;
    for (const std::string& p : parts)
        out += "/" + p;
    return out.empty() ? "/" : out;
}

void SetFilePieceLog(FilePieceLog* log) {
    g_pieceLog = log;
}

void SetWriteBudget(long long bytes) {
    g_writeBudget = bytes < 0 ? -1 : bytes;
}

size_t OpenFileCount() {
    return HandleSpace::Get().liveCount(HandleKind::File);
}

std::vector<std::string> FileLedgerLines() {
    std::vector<std::string> out;
    HandleSpace& hs = HandleSpace::Get();
    for (uint16_t h : hs.live(HandleKind::File)) {
        auto* f = static_cast<HostFile*>(hs.peek(HandleKind::File, h));
        out.push_back("file " + std::to_string(h) + " " + f->path);
    }
    return out;
}

} // namespace vst::kernel

using namespace vst::kernel;

HFILE OpenFile(LPCSTR name, OFSTRUCT* of, UINT mode) {
    std::string path;
    if (mode & OF_REOPEN) {
        if (!of) return HFILE_ERROR;
        path = std::string(of->szPathName, strnlen(of->szPathName, sizeof of->szPathName));
    } else {
        if (!name || !*name) {
            FillOf(of, "", kErrFileNotFound);
            return HFILE_ERROR;
        }
        path = FullPath(name);
    }
    if (mode & OF_PARSE) {
        FillOf(of, path, 0);
        return 0;
    }
    if (mode & OF_DELETE) {
        if (unlink(path.c_str()) != 0) {
            FillOf(of, path, DosError(errno));
            return HFILE_ERROR;
        }
        FillOf(of, path, 0);
        return 1;
    }
    int access = int(mode & 0x3);
    if (access == 3) access = OF_READWRITE;
    int share = int(mode & 0x70);
    UINT err = 0;
    // OF_EXIST is only a test for the file: the value is the handle an open
    // would have had, above 0 as Windows gives it, and nothing is opened.
    HFILE f = Open(path, access, share, (mode & OF_CREATE) != 0, (mode & OF_EXIST) != 0, err);
    FillOf(of, path, err);
    return f;
}

HFILE _lopen(LPCSTR name, int mode) {
    if (!name || !*name) return HFILE_ERROR;
    UINT err = 0;
    int access = mode & 0x3;
    if (access == 3) access = OF_READWRITE;
    return Open(FullPath(name), access, mode & 0x70, false, false, err);
}

HFILE _lcreat(LPCSTR name, int) {
    if (!name || !*name) return HFILE_ERROR;
    UINT err = 0;
    return Open(FullPath(name), OF_READWRITE, 0, true, false, err);
}

UINT _lread(HFILE f, void* buf, UINT count) {
    if (g_pieceLog) g_pieceLog->reads.push_back(count);
    HostFile* file = Find(f, "_lread");
    if (!file || (count && !buf)) return UINT(HFILE_ERROR);
    long long n = ReadAll(file, buf, count);
    return n < 0 ? UINT(HFILE_ERROR) : UINT(n);
}

UINT _lwrite(HFILE f, const void* buf, UINT count) {
    if (g_pieceLog) g_pieceLog->writes.push_back(count);
    HostFile* file = Find(f, "_lwrite");
    if (!file || (count && !buf)) return UINT(HFILE_ERROR);
    long long n = WriteAll(file, buf, count);
    return n < 0 ? UINT(HFILE_ERROR) : UINT(n);
}

LONG _hread(HFILE f, void* buf, LONG count) {
    HostFile* file = Find(f, "_hread");
    if (!file || count < 0 || (count && !buf)) return HFILE_ERROR;
    long long n = ReadAll(file, buf, count);
    return n < 0 ? HFILE_ERROR : LONG(n);
}

LONG _hwrite(HFILE f, const void* buf, LONG count) {
    HostFile* file = Find(f, "_hwrite");
    if (!file || count < 0 || (count && !buf)) return HFILE_ERROR;
    long long n = WriteAll(file, buf, count);
    return n < 0 ? HFILE_ERROR : LONG(n);
}

LONG _llseek(HFILE f, LONG offset, int origin) {
    HostFile* file = Find(f, "_llseek");
    if (!file) return HFILE_ERROR;
    int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : -1;
    if (whence < 0 || !file->Flush()) return HFILE_ERROR;
    off_t pos = lseek(file->fd, off_t(offset), whence);
    if (pos < 0 || pos > 0x7FFFFFFF) return HFILE_ERROR;
    return LONG(pos);
}

HFILE _lclose(HFILE f) {
    HostFile* file = Find(f, "_lclose");
    if (!file) return HFILE_ERROR;
    // The buffered bytes go before the file does; the close reports their failure.
    bool ok = file->Flush();
    vst::HandleSpace::Get().remove(vst::HandleKind::File, uint16_t(f), "_lclose");
    return ok ? 0 : HFILE_ERROR;
}

LONG _filelength(HFILE f) {
    HostFile* file = Find(f, "_filelength");
    if (!file || !file->Flush()) return -1;
    struct stat st;
    if (fstat(file->fd, &st) != 0 || st.st_size > 0x7FFFFFFF) return -1;
    return LONG(st.st_size);
}

LONG _tell(HFILE f) {
    HostFile* file = Find(f, "_tell");
    if (!file || !file->Flush()) return -1;
    off_t pos = lseek(file->fd, 0, SEEK_CUR);
    return pos < 0 || pos > 0x7FFFFFFF ? -1 : LONG(pos);
}
