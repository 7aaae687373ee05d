// Files: open modes, OFSTRUCT, short reads, seeks, HFILE_ERROR paths, sharing,
// the write budget and open files in the ledger.
#include "kernel/kernel_internal.h"
#include "kernel_fixture.h"
#include "windows.h"
#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

class Files : public KernelTest {
  protected:
    void TearDown() override {
        vst::kernel::SetWriteBudget(-1);
        KernelTest::TearDown();
    }
    void Put(const std::string& name, const std::string& bytes) {
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }
    std::string Get(const std::string& name) {
        std::ifstream in(Path(name), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
};

TEST_F(Files, ReadShortReadAndEndOfFile) {
    Put("a.bin", "0123456789");
    OFSTRUCT of{};
    HFILE f = OpenFile(Path("a.bin").c_str(), &of, OF_READ);
    ASSERT_NE(f, HFILE_ERROR);
    EXPECT_GT(f, 0);
    EXPECT_EQ(of.nErrCode, 0u);
    EXPECT_STREQ(of.szPathName, Path("a.bin").c_str());
    EXPECT_EQ(of.cBytes, sizeof(OFSTRUCT));

    char buf[32] = {};
    EXPECT_EQ(_lread(f, buf, 4), 4u);
    EXPECT_EQ(std::string(buf, 4), "0123");
    EXPECT_EQ(_tell(f), 4);
    EXPECT_EQ(_lread(f, buf, 32), 6u); // what is left, not an error
    EXPECT_EQ(std::string(buf, 6), "456789");
    EXPECT_EQ(_lread(f, buf, 32), 0u);
    EXPECT_EQ(_filelength(f), 10);
    EXPECT_EQ(_lwrite(f, "x", 1), UINT(HFILE_ERROR)); // opened for reading only
    EXPECT_EQ(_lclose(f), 0);
}

TEST_F(Files, SeekOrigins) {
    Put("s.bin", "abcdefghij");
    HFILE f = _lopen(Path("s.bin").c_str(), READ);
    ASSERT_NE(f, HFILE_ERROR);
    struct Case {
        LONG offset;
        int origin;
        LONG want;
    } cases[] = {{3, 0, 3},          {2, 1, 5}, {-1, 2, 9}, {0, 2, 10}, {-20, 0, HFILE_ERROR},
                 {0, 7, HFILE_ERROR}};
    for (const Case& c : cases)
        EXPECT_EQ(_llseek(f, c.offset, c.origin), c.want) << c.offset;
    _llseek(f, 9, 0);
    char ch = 0;
    EXPECT_EQ(_lread(f, &ch, 1), 1u);
    EXPECT_EQ(ch, 'j');
    _lclose(f);
}

TEST_F(Files, CreateWriteReadWriteAndTruncate) {
    OFSTRUCT of{};
    HFILE f = OpenFile(Path("new.bin").c_str(), &of, OF_CREATE | OF_WRITE);
    ASSERT_NE(f, HFILE_ERROR);
    EXPECT_EQ(_lwrite(f, "hello world", 11), 11u);
    EXPECT_EQ(_lclose(f), 0);
    EXPECT_EQ(Get("new.bin"), "hello world");

    f = OpenFile(Path("new.bin").c_str(), &of, OF_READWRITE);
    ASSERT_NE(f, HFILE_ERROR);
    _llseek(f, 6, 0);
    EXPECT_EQ(_hwrite(f, "W", 1), 1);
    _llseek(f, 0, 0);
    char buf[16] = {};
    EXPECT_EQ(_hread(f, buf, 16), 11);
    EXPECT_STREQ(buf, "hello World");
    _llseek(f, 5, 0);
    EXPECT_EQ(_lwrite(f, "", 0), 0u); // a write of no bytes ends the file here
    _lclose(f);
    EXPECT_EQ(Get("new.bin"), "hello");

    // OF_CREATE on an existing file empties it; _lcreat too.
    f = OpenFile(Path("new.bin").c_str(), &of, OF_CREATE);
    _lclose(f);
    EXPECT_EQ(Get("new.bin"), "");
    Put("c.bin", "old");
    f = _lcreat(Path("c.bin").c_str(), 0);
    EXPECT_EQ(_lwrite(f, "n", 1), 1u);
    _lclose(f);
    EXPECT_EQ(Get("c.bin"), "n");
}

TEST_F(Files, FailuresGiveHfileErrorAndAnErrorCode) {
    OFSTRUCT of{};
    struct Case {
        std::string name;
        UINT mode;
        UINT err;
    } cases[] = {
        {Path("missing.bmp"), OF_READ, 2},
        {Path("missing.bmp"), OF_EXIST, 2},
        {Path("nodir/x.bmp"), OF_CREATE | OF_WRITE, 3},
        {dir_, OF_READ, 5}, // a directory is no file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(&of, 0, sizeof of);
        EXPECT_EQ(OpenFile(c.name.c_str(), &of, c.mode), HFILE_ERROR);
        EXPECT_EQ(of.nErrCode, c.err);
    }
    EXPECT_EQ(OpenFile("", &of, OF_READ), HFILE_ERROR);
    EXPECT_EQ(_lopen(Path("missing").c_str(), READ), HFILE_ERROR);

    // Closed and never-opened files.
    Put("a", "x");
    HFILE f = _lopen(Path("a").c_str(), READ);
    _lclose(f);
    char buf[4];
    EXPECT_EQ(_lread(f, buf, 1), UINT(HFILE_ERROR));
    EXPECT_EQ(_lclose(f), HFILE_ERROR);
    EXPECT_EQ(_llseek(f, 0, 0), HFILE_ERROR);
    EXPECT_EQ(_lread(HFILE_ERROR, buf, 1), UINT(HFILE_ERROR));
    EXPECT_EQ(Bad().size(), 4u);
}

TEST_F(Files, ExistOpensNothing) {
    Put("e.bmp", "BM");
    int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, Path("e.bmp").c_str(), IN_OPEN), 0);
    size_t before = vst::kernel::OpenFileCount();
    OFSTRUCT of{};
    HFILE f = OpenFile(Path("e.bmp").c_str(), &of, OF_EXIST);
    EXPECT_GT(f, 0);
    EXPECT_STREQ(of.szPathName, Path("e.bmp").c_str());
    EXPECT_EQ(vst::kernel::OpenFileCount(), before);
    char events[256];
    EXPECT_LT(read(watch, events, sizeof events), 0); // no open of the file was seen
    close(watch);
}

// A FIFO (whose open waits for a writer), a device node and links to each:
// every way of opening refuses them at once, and they stay what they were.
TEST_F(Files, OnlyRegularFilesOpen) {
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0666), 0);
    ASSERT_EQ(symlink("fifo", Path("lfifo").c_str()), 0);
    std::vector<std::string> nodes = {"fifo", "lfifo"};
    // Device nodes need root; this one is a copy of /dev/null.
    if (mknod(Path("dev").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        ASSERT_EQ(symlink("dev", Path("ldev").c_str()), 0);
        nodes.insert(nodes.end(), {"dev", "ldev"});
    }
    alarm(30); // a hang ends the test
    struct Way {
        const char* what;
        std::function<HFILE(const char*, OFSTRUCT*)> open;
    } ways[] = {
        {"OF_READ", [](const char* n, OFSTRUCT* of) { return OpenFile(n, of, OF_READ); }},
        {"OF_WRITE", [](const char* n, OFSTRUCT* of) { return OpenFile(n, of, OF_WRITE); }},
        {"OF_READWRITE", [](const char* n, OFSTRUCT* of) { return OpenFile(n, of, OF_READWRITE); }},
        {"OF_CREATE",
         [](const char* n, OFSTRUCT* of) { return OpenFile(n, of, OF_CREATE | OF_WRITE); }},
        {"OF_EXIST", [](const char* n, OFSTRUCT* of) { return OpenFile(n, of, OF_EXIST); }},
        {"_lopen", [](const char* n, OFSTRUCT*) { return _lopen(n, READ); }},
        {"_lcreat", [](const char* n, OFSTRUCT*) { return _lcreat(n, 0); }},
    };
    for (const std::string& node : nodes) {
        struct stat before {};
        ASSERT_EQ(lstat(Path(node).c_str(), &before), 0);
        for (const Way& w : ways) {
            SCOPED_TRACE(node + " " + w.what);
            OFSTRUCT of{};
            EXPECT_EQ(w.open(Path(node).c_str(), &of), HFILE_ERROR);
            if (std::string(w.what)[0] != '_') {
                EXPECT_EQ(of.nErrCode, 5u);
            }
            struct stat after {};
            ASSERT_EQ(lstat(Path(node).c_str(), &after), 0);
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_rdev, before.st_rdev);
        }
    }
    alarm(0);
    EXPECT_EQ(vst::kernel::OpenFileCount(), 0u);
}

TEST_F(Files, ParseAndDelete) {
    OFSTRUCT of{};
    std::string rel = "./sub/../x.bmp";
    EXPECT_EQ(OpenFile(rel.c_str(), &of, OF_PARSE), 0);
    char cwd[512];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(std::string(of.szPathName), std::string(cwd) + "/x.bmp");

    Put("d.bin", "x");
    EXPECT_GT(OpenFile(Path("d.bin").c_str(), &of, OF_DELETE), 0);
    EXPECT_EQ(OpenFile(Path("d.bin").c_str(), &of, OF_EXIST), HFILE_ERROR);
    EXPECT_EQ(OpenFile(Path("d.bin").c_str(), &of, OF_DELETE), HFILE_ERROR);
}

TEST_F(Files, LongPathIsCutInTheOfstruct) {
    std::string name = dir_ + "/" + std::string(200, 'n');
    Put(std::string(200, 'n'), "x");
    OFSTRUCT of;
    std::memset(&of, 0x7E, sizeof of);
    HFILE f = OpenFile(name.c_str(), &of, OF_READ);
    ASSERT_NE(f, HFILE_ERROR); // the open uses the whole name
    EXPECT_EQ(std::strlen(of.szPathName), size_t(OFS_MAXPATHNAME - 1));
    _lclose(f);
}

TEST_F(Files, ShareDenyWriteKeepsWritersOut) {
    Put("sh.bmp", "data");
    OFSTRUCT of{};
    HFILE r = OpenFile(Path("sh.bmp").c_str(), &of, OF_READ | OF_SHARE_DENY_WRITE);
    ASSERT_NE(r, HFILE_ERROR);
    EXPECT_EQ(OpenFile(Path("sh.bmp").c_str(), &of, OF_WRITE), HFILE_ERROR);
    EXPECT_EQ(of.nErrCode, 0x20u);
    HFILE r2 = OpenFile(Path("sh.bmp").c_str(), &of, OF_READ);
    EXPECT_NE(r2, HFILE_ERROR); // readers are welcome
    _lclose(r2);
    _lclose(r);
    HFILE w = OpenFile(Path("sh.bmp").c_str(), &of, OF_WRITE);
    EXPECT_NE(w, HFILE_ERROR);
    // And a writer already there keeps a deny-write open out.
    EXPECT_EQ(OpenFile(Path("sh.bmp").c_str(), &of, OF_READ | OF_SHARE_DENY_WRITE), HFILE_ERROR);
    _lclose(w);
}

// Pieces are gathered before they reach the host: whatever comes next (a read,
// a seek, the length, another open of the file, the close) sees every byte in
// its place, across several gatherings, a write larger than one and a start
// that is not on a page.
TEST_F(Files, PiecesWrittenAreInPlaceForWhateverComesNext) {
    std::string model(5000000, '\0');
    for (size_t i = 0; i < model.size(); ++i)
        model[i] = char(i * 131 + i / 7);
    HFILE f = _lcreat(Path("pieces.bin").c_str(), 0);
    ASSERT_NE(f, HFILE_ERROR);
    size_t at = 0;
    ASSERT_EQ(_lwrite(f, model.data(), 14), 14u); // a file header, then the pieces
    for (at = 14; at < 2500000; at += 32767) {
        UINT n = UINT(std::min<size_t>(32767, 2500000 - at));
        ASSERT_EQ(_lwrite(f, model.data() + at, n), n);
    }
    at = 2500000;
    EXPECT_EQ(_tell(f), 2500000);
    EXPECT_EQ(_filelength(f), 2500000);
    // Another open of the file reads what is written so far.
    HFILE g = _lopen(Path("pieces.bin").c_str(), READ);
    ASSERT_NE(g, HFILE_ERROR);
    std::string seen(2500000, '\0');
    EXPECT_EQ(_hread(g, seen.data(), LONG(seen.size())), LONG(seen.size()));
    EXPECT_TRUE(seen == model.substr(0, 2500000));
    _lclose(g);
    // A write larger than the gathering goes on from an odd place.
    ASSERT_EQ(_hwrite(f, model.data() + at, LONG(model.size() - at - 1000)),
              LONG(model.size() - at - 1000));
    ASSERT_EQ(_lwrite(f, model.data() + model.size() - 1000, 1000), 1000u);
    // Over the middle, then read back past it.
    model.replace(1000000, 3, "abc");
    EXPECT_EQ(_llseek(f, 1000000, 0), 1000000);
    EXPECT_EQ(_lwrite(f, "abc", 3), 3u);
    char back[8] = {};
    EXPECT_EQ(_lread(f, back, 4), 4u); // the read starts after the bytes written
    EXPECT_EQ(std::string(back, 4), model.substr(1000003, 4));
    _lclose(f);
    EXPECT_TRUE(Get("pieces.bin") == model);

    f = OpenFile(Path("pieces.bin").c_str(), nullptr, OF_READWRITE);
    ASSERT_NE(f, HFILE_ERROR);
    _llseek(f, 4999990, 0);
    EXPECT_EQ(_lwrite(f, "XY", 2), 2u);
    EXPECT_EQ(_lread(f, back, 8), 8u);
    EXPECT_TRUE(std::string(back, 8) == model.substr(4999992, 8));
    _llseek(f, 4999995, 0);
    EXPECT_EQ(_lwrite(f, "Z", 1), 1u);
    EXPECT_EQ(_lwrite(f, "", 0), 0u); // the end set after the byte
    EXPECT_EQ(_lclose(f), 0);
    EXPECT_TRUE(Get("pieces.bin") ==
                model.substr(0, 4999990) + "XY" + model.substr(4999992, 3) + "Z");
}

// A host that refuses gathered bytes fails the call that hands them over,
// every later write and the close.
TEST_F(Files, AHostWriteFailureIsReportedAfterTheGathering) {
    HFILE f = OpenFile("/dev/full", nullptr, OF_WRITE);
    if (f == HFILE_ERROR) GTEST_SKIP() << "no /dev/full";
    EXPECT_EQ(_lwrite(f, "0123456789", 10), 10u);
    EXPECT_EQ(_tell(f), -1);
    EXPECT_EQ(_lwrite(f, "A", 1), UINT(HFILE_ERROR));
    EXPECT_EQ(_lclose(f), HFILE_ERROR);

    f = OpenFile("/dev/full", nullptr, OF_WRITE);
    ASSERT_NE(f, HFILE_ERROR);
    EXPECT_EQ(_lwrite(f, "0123456789", 10), 10u);
    EXPECT_EQ(_lclose(f), HFILE_ERROR); // the close alone
}

TEST_F(Files, WriteBudgetSimulatesAFullDisk) {
    HFILE f = _lcreat(Path("full.bin").c_str(), 0);
    vst::kernel::SetWriteBudget(10);
    EXPECT_EQ(_lwrite(f, "0123456", 7), 7u);
    EXPECT_EQ(_lwrite(f, "789ABC", 6), 3u); // only what fits
    EXPECT_EQ(_lwrite(f, "D", 1), UINT(HFILE_ERROR));
    EXPECT_EQ(_hwrite(f, "D", 1), HFILE_ERROR);
    vst::kernel::SetWriteBudget(-1);
    EXPECT_EQ(_lwrite(f, "E", 1), 1u);
    _lclose(f);
    EXPECT_EQ(Get("full.bin"), "0123456789E");
}

TEST_F(Files, OpenFilesShowInTheLedger) {
    Put("l.bin", "x");
    HFILE f = _lopen(Path("l.bin").c_str(), READ);
    auto lines = vst::kernel::FileLedgerLines();
    std::string want = "file " + std::to_string(f) + " " + Path("l.bin");
    EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end());
    _lclose(f);
    lines = vst::kernel::FileLedgerLines();
    EXPECT_EQ(std::find(lines.begin(), lines.end(), want), lines.end());
}

} // namespace
