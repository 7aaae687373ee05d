// Modules: handles by name, file names, GetProcAddress by name and ordinal in the
// Windows 3.1 and 3.0 modes, libraries, counted procedure instances, WinExec.
#include "kernel/kernel_internal.h"
#include "kernel_fixture.h"
#include "windows.h"
#include <chrono>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// The tests compare these stubs by address and never call them. Each returns its own number so
// that no two have the same body; a linker that folds identical functions could otherwise give two
// of them one address.
int StartDocStub() {
    return 1;
}
int EndDocStub() {
    return 2;
}
int OtherGdiStub() {
    return 3;
}
int Ordinal20() {
    return 20;
}
int Ordinal21() {
    return 21;
}

// Registers a few exports under GDI and VSTCNTRL before each test, so that lookups by name or
// ordinal have known answers.
class Modules : public KernelTest {
  protected:
    void SetUp() override {
        KernelTest::SetUp();
        using vst::kernel::RegisterExport;
        RegisterExport("GDI", "StartDoc", 377, StartDocStub);
        RegisterExport("GDI", "EndDoc", 378, EndDocStub);
        // The control for the 3.0 test: this one must stay visible while StartDoc and EndDoc are
        // hidden.
        RegisterExport("GDI", "CreateDC", 53, OtherGdiStub);
        RegisterExport("VSTCNTRL", "CpStart", 20, Ordinal20);
        // No name is given, so this export can be asked for only by its ordinal.
        RegisterExport("VSTCNTRL", nullptr, 21, Ordinal21);
    }
    // The temporary stream is closed at the end of the statement, so the whole text is on disk
    // before the next call reads it.
    void WriteIni(const std::string& text) { std::ofstream(Path("WIN.INI")) << text; }
    static std::string ExeDir() {
        char buf[4096];
        // readlink adds no terminator, so n sets the length of the string. If it fails, n is -1
        // and the result is an empty string.
        ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
        std::string exe(buf, size_t(n > 0 ? n : 0));
        return exe.substr(0, exe.rfind('/'));
    }
};

TEST_F(Modules, HandlesByName) {
    HMODULE gdi = GetModuleHandle("GDI");
    ASSERT_NE(gdi, 0);
    // Neither case, nor extension, nor folder counts when a module is looked up.
    for (const char* name : {"gdi", "GDI.EXE", "C:\\WINDOWS\\SYSTEM\\gdi.exe"})
        EXPECT_EQ(GetModuleHandle(name), gdi) << name;
    HMODULE all[] = {GetModuleHandle("KERNEL"), GetModuleHandle("USER"), gdi,
                     GetModuleHandle("VSTCNTRL"), GetModuleHandle("VISTREL")};
    // Compares each handle with those before it, 10 pairs in all, so no two modules may share a
    // handle.
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_NE(all[i], 0);
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(all[i], all[j]);
    }
    EXPECT_EQ(GetModuleHandle("VISTREL"), vst::kernel::ProgramInstance());
    EXPECT_EQ(GetModuleHandle("NOSUCH"), 0);
}

TEST_F(Modules, FileNames) {
    char buf[4096];
    char exe[4096];
    // One byte is held back because readlink does not write the terminator set below.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    exe[n] = '\0';
    EXPECT_EQ(GetModuleFileName(vst::kernel::ProgramInstance(), buf, sizeof buf), int(n));
    EXPECT_STREQ(buf, exe);
    char small[8];
    // Eight bytes hold 7 characters and the terminator. The result is the number copied, not the
    // full length of the path.
    EXPECT_EQ(GetModuleFileName(vst::kernel::ProgramInstance(), small, sizeof small), 7);
    EXPECT_EQ(std::string(small), std::string(exe, 7));
    GetModuleFileName(GetModuleHandle("GDI"), buf, sizeof buf);
    EXPECT_EQ(std::string(buf), ExeDir() + "/gdi.exe");
    EXPECT_EQ(GetModuleFileName(0x7777, buf, sizeof buf), 0);
}

// No WIN.INI is written here, so 3.1 is also what a missing gdiversion setting gives.
TEST_F(Modules, ProcAddressByNameAndOrdinalInWindows31Mode) {
    HMODULE gdi = GetModuleHandle("GDI");
    HMODULE ctl = GetModuleHandle("VSTCNTRL");
    EXPECT_EQ(GetProcAddress(gdi, "StartDoc"), StartDocStub);
    EXPECT_EQ(GetProcAddress(gdi, "STARTDOC"), StartDocStub);
    // MAKEINTRESOURCE carries the ordinal as a small pointer value, which is how GetProcAddress
    // tells 378 from a name.
    EXPECT_EQ(GetProcAddress(gdi, MAKEINTRESOURCE(378)), EndDocStub);
    EXPECT_EQ(GetProcAddress(gdi, "StartPage"), nullptr); // never registered
    EXPECT_EQ(GetProcAddress(ctl, MAKEINTRESOURCE(20)), Ordinal20);
    EXPECT_EQ(GetProcAddress(ctl, MAKEINTRESOURCE(21)), Ordinal21);
    EXPECT_EQ(GetProcAddress(ctl, MAKEINTRESOURCE(22)), nullptr);
    // Exports belong to their module: StartDoc is registered for GDI, so USER must not find it.
    EXPECT_EQ(GetProcAddress(GetModuleHandle("USER"), "StartDoc"), nullptr);
}

TEST_F(Modules, Windows30ModeHasNoDocumentFunctions) {
    WriteIni("[vistrel]\ngdiversion=3.0\n");
    // The handle is fetched once and used under both settings, so the version has to be honoured
    // at lookup and not fixed in the handle.
    HMODULE gdi = GetModuleHandle("GDI");
    EXPECT_EQ(GetProcAddress(gdi, "StartDoc"), nullptr);
    // The ordinal must be hidden along with the name, or a program could still reach StartDoc in
    // 3.0 mode.
    EXPECT_EQ(GetProcAddress(gdi, MAKEINTRESOURCE(377)), nullptr);
    EXPECT_EQ(GetProcAddress(gdi, "EndDoc"), nullptr);
    EXPECT_EQ(GetProcAddress(gdi, "CreateDC"), OtherGdiStub); // the rest stays
    WriteIni("[vistrel]\ngdiversion=3.1\n");
    EXPECT_EQ(GetProcAddress(gdi, "StartDoc"), StartDocStub);
}

TEST_F(Modules, LibrariesOfKnownNames) {
    HINSTANCE gdi = LoadLibrary("GDI.EXE");
    EXPECT_EQ(gdi, GetModuleHandle("GDI"));
    // By the Windows convention, results below 32 are error codes and not handles.
    EXPECT_GE(gdi, 32);
    FreeLibrary(gdi);
    EXPECT_LT(LoadLibrary("nosuch.dll"), 32);
}

TEST_F(Modules, ProcInstancesAreCountedAndALeakShows) {
    // Counts are taken relative to this one, so instances already alive do not upset the test.
    size_t before = vst::kernel::LiveProcInstanceCount();
    FARPROC a = MakeProcInstance(StartDocStub, vst::kernel::ProgramInstance());
    FARPROC b = MakeProcInstance(EndDocStub, vst::kernel::ProgramInstance());
    // The instance is the procedure itself, with no thunk in between.
    EXPECT_EQ(a, StartDocStub);
    EXPECT_EQ(vst::kernel::LiveProcInstanceCount(), before + 2);
    EXPECT_EQ(vst::kernel::ProcInstanceLedgerLines().size(), before + 2);
    FreeProcInstance(a);
    EXPECT_EQ(vst::kernel::LiveProcInstanceCount(), before + 1); // b leaks
    // The second free must be reported once through Bad() and must not lower the count again. The
    // count goes before + 2, before + 1, stays there, and reaches before only when b is freed.
    FreeProcInstance(a);                                         // freed twice
    EXPECT_EQ(Bad().size(), 1u);
    FreeProcInstance(b);
    EXPECT_EQ(vst::kernel::LiveProcInstanceCount(), before);
}

TEST_F(Modules, WinExecOfUnknownPrograms) {
    // 2 is the Windows code for a file that was not found; an empty command line gives the same.
    EXPECT_EQ(WinExec("nosuch.exe", SW_SHOWNORMAL), 2u);
    EXPECT_EQ(WinExec("", SW_SHOWNORMAL), 2u);
}

TEST_F(Modules, WinExecStartsTheClipboardViewerBesideUs) {
    std::string viewer = ExeDir() + "/vistrel-clipbrd";
    // The test writes and deletes this very path, so it must not run where a real viewer is
    // installed.
    if (access(viewer.c_str(), F_OK) == 0) GTEST_SKIP() << "a real viewer is there";
    EXPECT_EQ(WinExec("clipbrd.exe", SW_SHOWNORMAL), 2u); // not there yet
    // A stand-in viewer that leaves its arguments and our environment behind;
    // removed again whatever happens.
    struct Remove {
        std::string path;
        // Also runs on the normal path, where the file is already gone and unlink merely fails.
        ~Remove() { unlink(path.c_str()); }
    } remove{viewer};
    {
        // The inner block closes the stream before WinExec. A script still open for writing cannot
        // be executed on Linux, and its text might not be written out yet.
        std::ofstream s(viewer);
        // The script writes under a temporary name and then renames it, so the loop below finds
        // either no file or a complete one.
        s << "#!/bin/sh\necho \"$# $1 $VISTREL_WINDIR\" > \"$VISTREL_WINDIR/ran.$$\"\n"
             "mv \"$VISTREL_WINDIR/ran.$$\" \"$VISTREL_WINDIR/ran\"\n";
    }
    chmod(viewer.c_str(), 0755);
    UINT rc = WinExec("C:\\WINDOWS\\CLIPBRD.EXE one", SW_SHOWNORMAL);
    std::string got;
    // The script runs on its own after WinExec returns, so its output is polled for, up to 200
    // times 10 ms, about 2 seconds.
    for (int i = 0; i < 200 && got.empty(); ++i) {
        std::ifstream in(Path("ran"));
        std::getline(in, got);
        if (got.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    unlink(viewer.c_str());
    EXPECT_EQ(rc, 33u);
    // One argument, its text, and the Windows folder passed on in the environment.
    EXPECT_EQ(got, "1 one " + dir_);

    // Present but not executable.
    std::ofstream(viewer) << "x";
    chmod(viewer.c_str(), 0644);
    // 5 is the Windows code for access denied, as against 2 for a missing file. The name works
    // without its extension too.
    EXPECT_EQ(WinExec("clipbrd", SW_SHOWNORMAL), 5u);
    unlink(viewer.c_str());
}

TEST_F(Modules, VersionAndTicks) {
    DWORD v = GetVersion();
    // The low byte of the low word is the major version and the high byte the minor one, so 3.10
    // reads as 0x0A03.
    EXPECT_EQ(LOBYTE(LOWORD(v)), 3);
    EXPECT_EQ(HIBYTE(LOWORD(v)), 10);
    DWORD t0 = GetTickCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Both calls must read the same millisecond clock; sleep_for never returns early, so at least
    // 5 ms have passed.
    EXPECT_GE(GetCurrentTime(), t0 + 5);
    EXPECT_TRUE(Yield());
}

TEST_F(Modules, FatalAppExitEndsTheProcessWithItsMessage) {
    // EXPECT_EXIT runs the call in a child process and matches the text against its stderr, so the
    // test program itself lives on.
    EXPECT_EXIT(FatalAppExit(0, "the sky fell"), ::testing::ExitedWithCode(3),
                "vistrel: fatal application exit: the sky fell");
    EXPECT_EXIT(FatalAppExit(0, nullptr), ::testing::ExitedWithCode(3), "fatal application exit");
}

} // namespace

TEST_F(Modules, ProgramDataIsFoundInTheInstalledDataFolder) {
    // Our executable's folder stands for bin/; its ../share/vistrel/ for the
    // installed data. Everything made here is removed again.
    std::string bin = ExeDir();
    std::string share = bin + "/../share";
    std::string data = share + "/vistrel";
    // Fails harmlessly if the folder is already there.
    mkdir(share.c_str(), 0755);
    mkdir(data.c_str(), 0755);
    // The process id keeps test programs running at the same time from touching each other's
    // files.
    std::string name = "data" + std::to_string(getpid()) + ".hlp";
    std::string beside = "beside" + std::to_string(getpid()) + ".hlp";
    struct Remove {
        std::vector<std::string> files, dirs;
        // Files go first and the inner folder before the outer, because rmdir removes only empty
        // folders. For the same reason a folder holding anything else survives.
        ~Remove() {
            for (auto& f : files)
                unlink(f.c_str());
            for (auto& d : dirs)
                rmdir(d.c_str());
        }
    } remove{{data + "/" + name, data + "/" + beside, bin + "/" + beside}, {data, share}};
    std::ofstream(data + "/" + name) << "x";
    std::ofstream(data + "/" + beside) << "x";
    std::ofstream(bin + "/" + beside) << "x";
    // The path built here contains "/../", while the function is expected to answer with the
    // normalized form.
    std::string installed = vst::kernel::NormalizeHostPath(data + "/" + name);
    struct Case {
        std::string asked, found;
    } cases[] = {
        {bin + "/" + name, installed},              // only in the data folder
        {bin + "/./" + name, installed},            // the same folder spelt otherwise
        {bin + "/" + beside, bin + "/" + beside},   // beside us wins
        {bin + "/nosuch.hlp", bin + "/nosuch.hlp"}, // nowhere: unchanged
        {"/tmp/" + name, "/tmp/" + name},           // another folder
        {name, name},                               // relative names are left alone
    };
    for (const Case& c : cases)
        EXPECT_EQ(vst::kernel::ProgramDataPath(c.asked), c.found) << c.asked;
}
