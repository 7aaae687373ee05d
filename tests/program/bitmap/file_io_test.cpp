// Reading and writing bitmap files at the file layer: the piece sizes of
// ReadHuge and WriteHuge (KERNEL's piece log records every _lread and _lwrite), the file header
// WriteDibFile puts in front of a block, and a failing save that must leave the old file alone.
#include "bitmap/dib.h"
#include "bitmap/dibfile.h"
#include "kernel/kernel_internal.h"
#include "program_kit.h"
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>
#include <tuple>
#include <vector>

// The recorded calls: the byte count asked of each _lread and _lwrite.
static vst::kernel::FilePieceLog gPieces;
// References into the log, so clearing them in a test clears what the kernel layer appends to.
// gPieces must stay defined above them, as they bind to its members during start-up.
static std::vector<UINT>& gReads = gPieces.reads;
static std::vector<UINT>& gWrites = gPieces.writes;

namespace fs = std::filesystem;

namespace {

// Gives each test a folder of its own and an empty piece log. The log pointer and the write budget
// belong to the kernel layer and outlive a test, so TearDown resets both even when an assertion
// ended the test early.
class FileIo : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/vstbmpioXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        setenv("VISTREL_WINDIR", dir_.c_str(), 1);
        gReads.clear();
        gWrites.clear();
        vst::kernel::SetFilePieceLog(&gPieces);
    }
    void TearDown() override {
        vst::kernel::SetFilePieceLog(nullptr);
        vst::kernel::SetWriteBudget(-1);
        std::error_code ec;
        // Entries can't be removed from a folder its owner may not write, so the rights come back
        // before the removal. The error_code overloads keep a failed clean-up from throwing.
        fs::permissions(dir_, fs::perms::owner_all, ec);
        fs::remove_all(dir_, ec);
    }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    // A file that can't be opened gives an empty string and no error; the listing from Names()
    // tells a missing file from an empty one.
    static std::string Slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static void Put(const std::string& path, const std::string& bytes) {
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before the next call opens it.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // Lists whatever the folder holds, so a temporary file left by a save makes the comparison
    // fail. The names are sorted because the iteration order is unspecified.
    std::vector<std::string> Names() const {
        std::vector<std::string> v;
        for (auto& e : fs::directory_iterator(dir_))
            v.push_back(e.path().filename().string());
        std::sort(v.begin(), v.end());
        return v;
    }
    std::string dir_;
};

// A block of `size` bytes starting with a 24-bit info header, the rest a pattern.
HGLOBAL MakeBlock(DWORD size) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    BYTE* p = (BYTE*)GlobalLock(h);
    for (DWORD i = 0; i < size; ++i)
        p[i] = (BYTE)(i * 7 + 3);
    // Comes after the pattern because it overwrites the first 40 bytes, so `size` must be at least
    // 40. A 10 x 10 image needs 320 bytes of bits, while the tests ask for larger blocks: the
    // expected file sizes follow the block and not the image.
    DibInitInfoHeader(p, 10, 10, 24);
    GlobalUnlock(h);
    return h;
}

// Copies the block by its GlobalSize, which makes it comparable with everything a saved file holds
// after its first 14 bytes.
std::string BlockBytes(HGLOBAL h) {
    BYTE* p = (BYTE*)GlobalLock(h);
    std::string s((const char*)p, GlobalSize(h));
    GlobalUnlock(h);
    return s;
}

// Three full pieces make 98301 bytes and leave 1699 for the last. The pattern repeats every 251
// bytes, which does not divide 32767, so a piece stored in another piece's place would show in the
// final comparison.
TEST_F(FileIo, ReadHugeReadsInPiecesOf32767) {
    std::string bytes(100000, 0);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = (char)(i % 251);
    Put(Path("a.bin"), bytes);
    OFSTRUCT of;
    HFILE f = OpenFile(Path("a.bin").c_str(), &of, OF_READ);
    ASSERT_NE(f, HFILE_ERROR);
    std::vector<char> buf(100000);
    EXPECT_EQ(ReadHuge(f, buf.data(), 100000), 1);
    _lclose(f);
    EXPECT_EQ(gReads, (std::vector<UINT>{32767, 32767, 32767, 1699}));
    EXPECT_EQ(std::string(buf.data(), buf.size()), bytes);
}

// The file holds 40000 bytes: the first piece is full, the second asks for 32767 and gets 7233.
// That ends the read with 0 and no third call. The log keeps the count asked for, hence 32767
// twice.
TEST_F(FileIo, ReadHugeFailsOnAShortPiece) {
    Put(Path("short.bin"), std::string(40000, 'x'));
    OFSTRUCT of;
    HFILE f = OpenFile(Path("short.bin").c_str(), &of, OF_READ);
    std::vector<char> buf(100000);
    EXPECT_EQ(ReadHuge(f, buf.data(), 100000), 0);
    _lclose(f);
    EXPECT_EQ(gReads, (std::vector<UINT>{32767, 32767}));
}

TEST_F(FileIo, ReadDibFileReadsThePictureInPieces) {
    // A 200 x 200 24-bit picture, 120,000 bytes of bits, then a tail that is
    // no part of it: the header, then the bits in pieces, nothing after.
    std::string file = kit::MakeBmp(200, 200, 24, {}, kit::Pattern);
    Put(Path("big.bmp"), file + std::string(300000, 'T'));
    OFSTRUCT of;
    HFILE f = OpenFile(Path("big.bmp").c_str(), &of, OF_READ);
    HGLOBAL hDib = ReadDibFile(f);
    _lclose(f);
    ASSERT_NE(hDib, 0);
    EXPECT_EQ(gReads, (std::vector<UINT>{14, 40, 32767, 32767, 32767, 21699}));
    EXPECT_EQ(BlockBytes(hDib), file.substr(14));
    GlobalFree(hDib);
}

// What a file holds beyond its picture stays in the file: a tiny picture with
// a long tail keeps a block of its own size, an RLE stream no more than the
// most its picture can take, and a gap before the bits is skipped unread.
struct TailCase {
    const char* name;
    std::string file;
    size_t block; // bytes of the packed DIB
    size_t read;  // bytes read, the file header's 14 included
};

void PrintTo(const TailCase& c, std::ostream* os) {
    *os << c.name;
}

class Tails : public FileIo, public ::testing::WithParamInterface<TailCase> {};

TEST_P(Tails, StayInTheFile) {
    Put(Path("t.bmp"), GetParam().file);
    OFSTRUCT of;
    HFILE f = OpenFile(Path("t.bmp").c_str(), &of, OF_READ);
    HGLOBAL hDib = ReadDibFile(f);
    _lclose(f);
    ASSERT_NE(hDib, 0);
    EXPECT_EQ(GlobalSize(hDib), GetParam().block);
    size_t read = 0;
    for (UINT n : gReads)
        read += n;
    EXPECT_EQ(read, GetParam().read);
    GlobalFree(hDib);
}

std::string Tiny8() {
    return kit::MakeBmp(16, 4, 8, kit::Grays(256), [](int x, int) { return uint32_t(x); });
}

// Tiny8 with its bits moved `gap` bytes on, bfOffBits with them.
std::string Tiny8WithGap(size_t gap) {
    vst::test::BmpFields f = kit::MakeBmpFields(16, 4, 8, kit::Grays(256));
    f.bfOffBits = uint32_t(14 + 40 + 1024 + gap);
    return kit::BmpFile(f, std::string(gap, 'G') +
                               kit::MakeBmpBits(16, 4, 8, [](int x, int) { return uint32_t(x); }));
}

// The same bytes under a header that calls them an RLE8 stream.
std::string Tiny8AsRle8() {
    return kit::MakeBmp(
        16, 4, 8, kit::Grays(256), [](int x, int) { return uint32_t(x); }, false,
        [](vst::test::BmpFields& f) { f.biCompression = 1; });
}

const std::string kTail(2000000, 'T');

INSTANTIATE_TEST_SUITE_P(
    Files, Tails,
    ::testing::Values(TailCase{"TinyPictureLongTail", Tiny8() + kTail, 40 + 1024 + 64,
                               14 + 40 + 1024 + 64},
                      TailCase{"Rle8StreamLongTail", Tiny8AsRle8() + kTail,
                               40 + 1024 + (4 * 64 + 2 * 4 + 2), 14 + 40 + 1024 + 266},
                      TailCase{"AGapBeforeTheBits", Tiny8WithGap(3000000) + kTail, 40 + 1024 + 64,
                               14 + 40 + 1024 + 64}),
    [](const auto& info) { return std::string(info.param.name); });

// 65536 is twice 32767 and 2 more. A count of exactly 32767 must not be followed by an empty
// piece. On success the result is the byte count, where ReadHuge answers 1.
TEST_F(FileIo, WriteHugeWritesInPiecesOf32767) {
    struct {
        DWORD count;
        std::vector<UINT> pieces;
    } cases[] = {{65536, {32767, 32767, 2}}, {32767, {32767}}, {32768, {32767, 1}}, {1, {1}}};
    for (auto& c : cases) {
        // The log only grows, so it is emptied before each case.
        gWrites.clear();
        std::vector<char> buf(c.count, 'a');
        OFSTRUCT of;
        HFILE f = OpenFile(Path("w.bin").c_str(), &of, OF_CREATE | OF_READWRITE);
        ASSERT_NE(f, HFILE_ERROR);
        EXPECT_EQ(WriteHuge(f, buf.data(), c.count), c.count);
        _lclose(f);
        EXPECT_EQ(gWrites, c.pieces) << c.count;
        EXPECT_EQ(fs::file_size(Path("w.bin")), c.count);
    }
}

TEST_F(FileIo, WriteDibFilePutsTheFileHeaderInFront) {
    HGLOBAL hDib = MakeBlock(65536);
    ASSERT_EQ(WriteDibFile(Path("out.bmp").c_str(), hDib), 1);
    EXPECT_EQ(gWrites, (std::vector<UINT>{14, 32767, 32767, 2}));
    std::string file = Slurp(Path("out.bmp"));
    ASSERT_EQ(file.size(), 65536u + 14);
    BITMAPFILEHEADER bf;
    std::memcpy(&bf, file.data(), 14);
    // The letters "BM" read as a little-endian word: 0x42 is the low byte and 0x4D the high one.
    EXPECT_EQ(bf.bfType, 0x4D42);
    EXPECT_EQ(DWORD(bf.bfSize), 65536u + 14);
    EXPECT_EQ(bf.bfReserved1, 0);
    EXPECT_EQ(bf.bfReserved2, 0);
    // 14 bytes of file header and 40 of info header; at 24 bits there is no colour table.
    EXPECT_EQ(DWORD(bf.bfOffBits), 54u);
    EXPECT_EQ(file.substr(14), BlockBytes(hDib));
    EXPECT_EQ(Names(), (std::vector<std::string>{"out.bmp"}));
    GlobalFree(hDib);
}

// The new file reaches the disk before it takes the old one's name: a crash
// right after the rename must find the new bytes there, not an empty file. Seen
// from outside, with strace, on a save over an existing file.
TEST_F(FileIo, TheNewFileIsSyncedBeforeItReplacesTheOld) {
    if (getenv("VST_TRACED")) GTEST_SKIP() << "already traced";
    if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed";
    std::string log = Path("trace.log");
    // The leak checker of a sanitizer build cannot run under a tracer.
    std::string cmd = "VST_TRACED=1 ASAN_OPTIONS=detect_leaks=0 /usr/bin/strace -f -y -qq -o " +
                      log + " -e trace=fsync,fdatasync,rename,renameat,renameat2 " +
                      fs::read_symlink("/proc/self/exe").string() +
                      " --gtest_filter=FileIo.WriteDibFileReplacesAnOldFile >/dev/null 2>&1";
    int rc = std::system(cmd.c_str());
    std::string trace = Slurp(log);
    if (rc != 0 && trace.empty()) GTEST_SKIP() << "strace cannot trace here";
    ASSERT_EQ(rc, 0) << trace;
    size_t rename = trace.find("rename");
    ASSERT_NE(rename, std::string::npos) << trace;
    size_t sync = trace.find("sync(");
    EXPECT_LT(sync, rename) << trace;
    EXPECT_NE(trace.substr(0, rename).find("/.new.bmp."), std::string::npos) << trace;
}

TEST_F(FileIo, WriteDibFileReplacesAnOldFile) {
    Put(Path("new.bmp"), std::string(100, 'x'));
    HGLOBAL hDib = MakeBlock(4096);
    ASSERT_EQ(WriteDibFile(Path("new.bmp").c_str(), hDib), 1);
    EXPECT_EQ(Slurp(Path("new.bmp")).substr(14), BlockBytes(hDib));
    EXPECT_EQ(Names(), (std::vector<std::string>{"new.bmp"}));
    GlobalFree(hDib);
}

// A null handle must be turned down before the target is opened for writing, or the old contents
// would be gone; no _lwrite at all may be logged.
TEST_F(FileIo, WriteDibFileWithoutABlockTouchesNothing) {
    Put(Path("keep.bmp"), "OLD");
    EXPECT_EQ(WriteDibFile(Path("keep.bmp").c_str(), 0), 0);
    EXPECT_EQ(Slurp(Path("keep.bmp")), "OLD");
    EXPECT_TRUE(gWrites.empty());
}

// bfOffBits is the header's size, its colour table and the 14 bytes of the file header.
TEST_F(FileIo, OffBitsForEveryHeaderAndDepth) {
    // Worked values: an info header at 8 bits gives 14 + 40 + 256 * 4 = 1078, a core header at 4
    // bits gives 14 + 12 + 16 * 3 = 74.
    struct {
        bool core;
        WORD bits;
        DWORD offBits;
    } cases[] = {{false, 1, 62}, {false, 4, 118}, {false, 8, 1078}, {false, 24, 54},
                 {true, 1, 32},  {true, 4, 74},   {true, 8, 794},   {true, 24, 26}};
    for (auto& c : cases) {
        // Big enough for either kind of header. It is built outside the block because the block's
        // size depends on the colour table size read from it.
        BYTE header[40] = {};
        if (c.core) {
            BITMAPCOREHEADER bc = {12, 4, 4, 1, c.bits};
            std::memcpy(header, &bc, sizeof(bc));
        } else {
            DibInitInfoHeader(header, 4, 4, (int16_t)c.bits);
        }
        DWORD size = (c.core ? 12 : 40) + DibColorTableSize(header) + DibRowSize(4, c.bits) * 4;
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
        std::memcpy(GlobalLock(h), header, c.core ? 12 : 40);
        GlobalUnlock(h);
        ASSERT_EQ(WriteDibFile(Path("t.bmp").c_str(), h), 1);
        std::string file = Slurp(Path("t.bmp"));
        BITMAPFILEHEADER bf;
        std::memcpy(&bf, file.data(), 14);
        EXPECT_EQ(DWORD(bf.bfOffBits), c.offBits) << (c.core ? "core " : "info ") << c.bits;
        EXPECT_EQ(DWORD(bf.bfSize), size + 14);
        EXPECT_EQ(file.size(), size + 14);
        GlobalFree(h);
    }
}

TEST_F(FileIo, AFullDiskLeavesTheOldFileAsItWas) {
    const std::string old = "the picture the user is replacing";
    // The whole file takes 65550 bytes. The budgets stop the save at the first byte, one byte
    // short of the file header, right after it, inside the first piece of the block, and one byte
    // before the end.
    for (long long budget : {0LL, 13LL, 14LL, 20000LL, 65549LL}) {
        Put(Path("pic.bmp"), old);
        HGLOBAL hDib = MakeBlock(65536);
        vst::kernel::SetWriteBudget(budget);
        EXPECT_EQ(WriteDibFile(Path("pic.bmp").c_str(), hDib), 0) << budget;
        vst::kernel::SetWriteBudget(-1);
        EXPECT_EQ(Slurp(Path("pic.bmp")), old) << budget;
        // The old file alone in the folder shows that a failed save also removes whatever
        // temporary file it made.
        EXPECT_EQ(Names(), (std::vector<std::string>{"pic.bmp"})) << budget;
        GlobalFree(hDib);
    }
    // Counted after all the budgets, so a handle left open on any of the failing paths would show
    // here.
    EXPECT_EQ(vst::kernel::OpenFileCount(), 0u);
}

// Uses lstat so that a symbolic link is described itself and not its target. If the call fails the
// structure stays zero, and a mode of 0 is neither a link nor a regular file, so the checks fail
// too.
struct stat StatOf(const std::string& path) {
    struct stat st {};
    lstat(path.c_str(), &st);
    return st;
}

TEST_F(FileIo, AMissingFolderWritesNothing) {
    HGLOBAL hDib = MakeBlock(1000);
    EXPECT_EQ(WriteDibFile((dir_ + "/no/such/dir/x.bmp").c_str(), hDib), 0);
    GlobalFree(hDib);
}

// A writable file in a folder the user may not write: no temporary file can go
// beside it, so the file is written in place (the same file, no other name
// made), and a full disk at any point leaves the old bytes. Root may write
// anything: the saves run as nobody, the owner of the file and its folder.
TEST_F(FileIo, AWritableFileInAReadOnlyFolderIsWrittenInPlace) {
    fs::create_directory(Path("ro"));
    const std::string old(3000, 'o');
    Put(Path("ro/pic.bmp"), old);
    if (geteuid() == 0) {
        ASSERT_EQ(chown(dir_.c_str(), 65534, 65534), 0);
        ASSERT_EQ(chown(Path("ro").c_str(), 65534, 65534), 0);
        ASSERT_EQ(chown(Path("ro/pic.bmp").c_str(), 65534, 65534), 0);
    }
    fs::permissions(Path("ro"), fs::perms::owner_read | fs::perms::owner_exec);
    ino_t ino = StatOf(Path("ro/pic.bmp")).st_ino;
    HGLOBAL hBig = MakeBlock(65536), hSmall = MakeBlock(1000);
    std::string name = Path("ro/pic.bmp");
    int rc = kit::AsUnprivileged([&] {
        // Budgets that fail past the old end, at it, and over the old bytes.
        for (long long budget : {0LL, 13LL, 2999LL, 3000LL, 40000LL}) {
            vst::kernel::SetWriteBudget(budget);
            if (WriteDibFile(name.c_str(), hBig) != 0) return 10;
            vst::kernel::SetWriteBudget(-1);
            if (Slurp(name) != old) return budget == 0 ? 11 : 12;
        }
        if (WriteDibFile(name.c_str(), hSmall) != 1) return 13;
        if (Slurp(name).substr(14) != BlockBytes(hSmall)) return 14;
        if (WriteDibFile(name.c_str(), hBig) != 1) return 15;
        return Slurp(name).substr(14) == BlockBytes(hBig) ? 0 : 16;
    });
    fs::permissions(Path("ro"), fs::perms::owner_all);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(StatOf(Path("ro/pic.bmp")).st_ino, ino);
    EXPECT_EQ(std::distance(fs::directory_iterator(Path("ro")), {}), 1);
    GlobalFree(hBig);
    GlobalFree(hSmall);
}

// A small tmpfs that fills up, the folder writable (a temporary file beside the
// target) and read-only (in place): a save too big for what is left fails and
// leaves the old bytes, one that fits succeeds. The mount lives in a mount
// namespace of a child process, so it needs root.
TEST_F(FileIo, AFullFileSystemKeepsTheOldBytes) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    std::string mnt = Path("fs");
    fs::create_directory(mnt);
    HGLOBAL hBig = MakeBlock(200000), hSmall = MakeBlock(20000);
    std::string old(30000, 'o');
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (unshare(CLONE_NEWNS) != 0 ||
            mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) ||
            mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=128k,mode=0755"))
            _exit(90);
        for (const char* folder : {"rw", "ro"}) {
            std::string d = mnt + "/" + folder, name = d + "/pic.bmp";
            mkdir(d.c_str(), 0755);
            Put(name, old);
            if (chown(d.c_str(), 65534, 65534) || chown(name.c_str(), 65534, 65534)) _exit(91);
        }
        chmod((mnt + "/ro").c_str(), 0555);
        if (chown(dir_.c_str(), 65534, 65534) != 0) _exit(93);
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(92);
        int step = 0;
        for (const char* folder : {"rw", "ro"}) {
            std::string d = mnt + "/" + folder, name = d + "/pic.bmp";
            ++step;
            if (WriteDibFile(name.c_str(), hBig) != 0 || Slurp(name) != old) _exit(step);
            if (std::distance(fs::directory_iterator(d), {}) != 1) _exit(10 + step);
            if (WriteDibFile(name.c_str(), hSmall) != 1 ||
                Slurp(name).substr(14) != BlockBytes(hSmall))
                _exit(20 + step);
        }
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    GlobalFree(hBig);
    GlobalFree(hSmall);
}

// An access ACL giving a second user read and write, in the file system's
// binary form: owner rw, user 12345 rw, group r, mask rw, others r.
std::string AclBytes() {
    std::string a;
    auto put = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            a += char((v >> (8 * i)) & 0xFF);
    };
    put(2, 4); // the version
    for (auto [tag, perm, id] :
         {std::tuple{0x01u, 6u, ~0u}, std::tuple{0x02u, 6u, 12345u}, std::tuple{0x04u, 4u, ~0u},
          std::tuple{0x10u, 6u, ~0u}, std::tuple{0x20u, 4u, ~0u}}) {
        put(tag, 2);
        put(perm, 2);
        put(id, 4);
    }
    return a;
}

std::string Xattr(const std::string& path, const char* name) {
    char buf[256];
    ssize_t n = getxattr(path.c_str(), name, buf, sizeof buf);
    return n < 0 ? std::string("(none)") : std::string(buf, size_t(n));
}

// The saved file keeps the old one's extended attributes and its ACL, whether
// it replaces the old file (a writable folder) or is written into it.
TEST_F(FileIo, ExtendedAttributesAndAclsAreKept) {
    for (bool fReadOnlyFolder : {false, true}) {
        SCOPED_TRACE(fReadOnlyFolder ? "in place" : "renamed");
        std::string d = Path(fReadOnlyFolder ? "ro" : "rw"), name = d + "/pic.bmp";
        fs::create_directory(d);
        Put(name, "OLD");
        std::string acl = AclBytes();
        if (setxattr(name.c_str(), "user.vistrel.note", "kept", 4, 0) != 0 ||
            setxattr(name.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
            GTEST_SKIP() << "this file system has no extended attributes or ACLs";
        if (geteuid() == 0) {
            ASSERT_EQ(chown(dir_.c_str(), 65534, 65534), 0);
            ASSERT_EQ(chown(d.c_str(), 65534, 65534), 0);
            ASSERT_EQ(chown(name.c_str(), 65534, 65534), 0);
        }
        if (fReadOnlyFolder) chmod(d.c_str(), 0555);
        mode_t mode = StatOf(name).st_mode;
        HGLOBAL hDib = MakeBlock(5000);
        EXPECT_EQ(
            kit::AsUnprivileged([&] { return WriteDibFile(name.c_str(), hDib) == 1 ? 0 : 1; }), 0);
        chmod(d.c_str(), 0755);
        EXPECT_EQ(Slurp(name).substr(14), BlockBytes(hDib));
        EXPECT_EQ(Xattr(name, "user.vistrel.note"), "kept");
        EXPECT_EQ(Xattr(name, "system.posix_acl_access"), acl);
        EXPECT_EQ(StatOf(name).st_mode, mode);
        EXPECT_EQ(std::distance(fs::directory_iterator(d), {}), 1);
        GlobalFree(hDib);
    }
}

// What a save keeps of the file it replaces. Each case lays out the folder,
// saves over `name` and checks what became of it; no temporary file remains.
struct KeepCase {
    const char* what;
    std::function<void(const std::string& dir)> setup;
    const char* name;
    std::function<void(const std::string& dir, const std::string& saved)> check;
    std::vector<std::string> names; // the folder afterwards
};

// Takes the temporary folder and the piece log from FileIo and adds the table of cases.
class SaveKeeps : public FileIo, public ::testing::WithParamInterface<KeepCase> {};

TEST_P(SaveKeeps, WhatTheOldFileWas) {
    const KeepCase& c = GetParam();
    // The case lays out the folder before the save, and `check` runs after it, when the new
    // contents have already been compared through the saved name.
    c.setup(dir_);
    HGLOBAL hDib = MakeBlock(5000);
    ASSERT_EQ(WriteDibFile(Path(c.name).c_str(), hDib), 1);
    std::string saved = Slurp(Path(c.name));
    EXPECT_EQ(saved.substr(14), BlockBytes(hDib));
    c.check(dir_, saved);
    EXPECT_EQ(Names(), c.names);
    GlobalFree(hDib);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveKeeps,
    ::testing::Values(
        KeepCase{"ANewFileHasTheUsualMode",
                 [](const std::string&) {},
                 "new.bmp",
                 [](const std::string& dir, const std::string&) {
                     // The mask can be read only by setting it, so it is set to 0 and put back at
                     // once. With a mask of 022 the expected mode is 0644.
                     mode_t mask = umask(0);
                     umask(mask);
                     EXPECT_EQ(StatOf(dir + "/new.bmp").st_mode & 0777, 0666 & ~mask);
                 },
                 {"new.bmp"}},
        KeepCase{"Mode0600",
                 [](const std::string& dir) {
                     std::ofstream(dir + "/pic.bmp") << "OLD";
                     chmod((dir + "/pic.bmp").c_str(), 0600);
                 },
                 "pic.bmp",
                 [](const std::string& dir, const std::string&) {
                     // The mask 07777 takes in the set-id and sticky bits, so none of those may
                     // appear either.
                     EXPECT_EQ(StatOf(dir + "/pic.bmp").st_mode & 07777, 0600u);
                 },
                 {"pic.bmp"}},
        KeepCase{"ASymbolicLinkAndItsTarget",
                 [](const std::string& dir) {
                     mkdir((dir + "/real").c_str(), 0700);
                     std::ofstream(dir + "/real/pic.bmp") << "OLD";
                     // The target is relative and therefore counts from the link's folder, not
                     // from the current directory.
                     symlink("real/pic.bmp", (dir + "/link.bmp").c_str());
                 },
                 "link.bmp",
                 [](const std::string& dir, const std::string& saved) {
                     EXPECT_TRUE(S_ISLNK(StatOf(dir + "/link.bmp").st_mode));
                     std::ifstream in(dir + "/real/pic.bmp", std::ios::binary);
                     std::string target((std::istreambuf_iterator<char>(in)), {});
                     EXPECT_EQ(target, saved);
                     // The target's folder is looked at separately, as Names() does not descend
                     // into it; a temporary file may not stay there either.
                     EXPECT_EQ(std::distance(fs::directory_iterator(dir + "/real"), {}), 1);
                 },
                 {"link.bmp", "real"}},
        KeepCase{"ALinkToAFileNotThereYet",
                 [](const std::string& dir) { symlink("later.bmp", (dir + "/link.bmp").c_str()); },
                 "link.bmp",
                 [](const std::string& dir, const std::string&) {
                     EXPECT_TRUE(S_ISLNK(StatOf(dir + "/link.bmp").st_mode));
                     EXPECT_TRUE(S_ISREG(StatOf(dir + "/later.bmp").st_mode));
                 },
                 {"later.bmp", "link.bmp"}},
        KeepCase{"HardLinks",
                 [](const std::string& dir) {
                     // 9000 bytes against the 5014 of the new file: the old contents are longer,
                     // so an overwrite in place must also cut the file's end.
                     std::ofstream(dir + "/a.bmp") << std::string(9000, 'x');
                     link((dir + "/a.bmp").c_str(), (dir + "/b.bmp").c_str());
                 },
                 "a.bmp",
                 [](const std::string& dir, const std::string& saved) {
                     // The same inode under both names. Renaming a new file over a.bmp would give
                     // it an inode of its own and leave b.bmp with the old picture.
                     EXPECT_EQ(StatOf(dir + "/a.bmp").st_ino, StatOf(dir + "/b.bmp").st_ino);
                     EXPECT_EQ(StatOf(dir + "/a.bmp").st_nlink, 2u);
                     std::ifstream in(dir + "/b.bmp", std::ios::binary);
                     EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), saved);
                 },
                 {"a.bmp", "b.bmp"}},
        KeepCase{"AUsersFileNamedLikeTheOldTemporary",
                 [](const std::string& dir) {
                     std::ofstream(dir + "/pic.bmp") << "OLD";
                     std::ofstream(dir + "/pic.bmp.$$$") << "mine";
                 },
                 "pic.bmp",
                 [](const std::string& dir, const std::string&) {
                     std::ifstream in(dir + "/pic.bmp.$$$");
                     EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "mine");
                 },
                 {"pic.bmp", "pic.bmp.$$$"}}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(FileIo, AFullDiskLeavesHardLinkedFilesAsTheyWere) {
    const std::string old(9000, 'x');
    Put(Path("a.bmp"), old);
    ASSERT_EQ(link(Path("a.bmp").c_str(), Path("b.bmp").c_str()), 0);
    HGLOBAL hDib = MakeBlock(20000);
    // The new file needs 20014 bytes, so the save breaks off about halfway. HardLinks above
    // requires the inode to survive a save, so here the old bytes must survive under that same
    // inode, which is why b.bmp is read.
    vst::kernel::SetWriteBudget(10000);
    EXPECT_EQ(WriteDibFile(Path("a.bmp").c_str(), hDib), 0);
    vst::kernel::SetWriteBudget(-1);
    EXPECT_EQ(Slurp(Path("b.bmp")), old);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.bmp", "b.bmp"}));
    GlobalFree(hDib);
}

TEST_F(FileIo, AReadOnlyFileIsNotReplaced) {
    // The folder is the user's and writable; the file is the user's, read-only.
    Put(Path("pic.bmp"), "OLD");
    if (geteuid() == 0) {
        ASSERT_EQ(chown(dir_.c_str(), 65534, 65534), 0);
        ASSERT_EQ(chown(Path("pic.bmp").c_str(), 65534, 65534), 0);
    }
    chmod(Path("pic.bmp").c_str(), 0444);
    HGLOBAL hDib = MakeBlock(1000);
    struct timespec before = StatOf(dir_).st_mtim;
    EXPECT_EQ(kit::AsUnprivileged(
                  [&] { return WriteDibFile(Path("pic.bmp").c_str(), hDib) == 0 ? 0 : 1; }),
              0);
    // Refused before anything is made: no temporary file came and went beside it.
    struct timespec after = StatOf(dir_).st_mtim;
    EXPECT_TRUE(before.tv_sec == after.tv_sec && before.tv_nsec == after.tv_nsec)
        << "the folder was written";
    EXPECT_EQ(Slurp(Path("pic.bmp")), "OLD");
    EXPECT_EQ(StatOf(Path("pic.bmp")).st_mode & 0777, 0444u);
    EXPECT_EQ(Names(), (std::vector<std::string>{"pic.bmp"}));
    GlobalFree(hDib);
}

} // namespace
