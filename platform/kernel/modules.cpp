// Modules and instances: the platform's fixed set of modules (KERNEL, USER, GDI,
// VSTCNTRL and the program's own, VISTREL) as handles, their export tables for
// GetProcAddress, LoadLibrary/FreeLibrary, counted procedure instances, WinExec
// through a table of known programs, and the version and tick queries.
#include "core/handles.h"
#include "kernel/kernel_internal.h"
#include "kernel/kernel_private.h"
#include "windows.h"
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Answers module, export and program-start calls from in-process tables and a small map of host
// programs. The module table fills on the first lookup and keeps the same names from then on.
// RegisterExport and GetProcAddress meet in the export table, keyed by a bare upper-case module
// name, so paths and extensions are stripped before either table is consulted. WinExec turns a
// command line into a process beside our own executable and remembers its pid, which a later
// WinExec reaps.
extern char** environ;

namespace vst::kernel {
namespace {

struct Module : HandleObject {
    std::string name; // upper case
    // Raised by LoadLibrary and lowered by FreeLibrary, never below 0. Reaching 0 unloads nothing:
    // the handle stays valid.
    int loads = 0;    // LoadLibrary count beyond the permanent reference
};

struct Export {
    // Empty for an export registered by ordinal alone; lookups by name skip such entries.
    std::string name; // upper case
    // 0 means the export has no ordinal, so 0 never matches in a search.
    uint16_t ordinal;
    ExportProc proc;
};

// One record per MakeProcInstance call. It exists for counting and the ledger; callers hold the
// procedure's address, not this handle.
struct ProcInstance : HandleObject {
    FARPROC proc;
    explicit ProcInstance(FARPROC p) : proc(p) {}
};

const char* const kModuleNames[] = {"KERNEL", "USER", "GDI", "VSTCNTRL", "VISTREL"};

std::map<std::string, uint16_t>& ModuleTable() {
    static std::map<std::string, uint16_t> table;
    return table;
}

std::map<std::string, std::vector<Export>>& ExportTable() {
    static std::map<std::string, std::vector<Export>> table;
    return table;
}

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// "C:\WINDOWS\GDI.EXE", "gdi.exe", "gdi" -> "GDI".
std::string ModuleNameFrom(const char* s) {
    std::string name(s);
    // The folder goes first, so that a dot in a folder name is not taken for the extension:
    // "/opt/app.d/gdi" gives "GDI", not "/OPT/APP".
    size_t cut = name.find_last_of("/\\:");
    if (cut != std::string::npos) name = name.substr(cut + 1);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos) name = name.substr(0, dot);
    return Upper(name);
}

Module* ModuleOf(uint16_t h, const char* who) {
    // Handle 0 stands for the running program itself, so GetModuleFileName(0, ...) gives the
    // executable's own path.
    if (h == 0) h = ModuleHandleOf("VISTREL");
    return HandleSpace::Get().get<Module>(HandleKind::Module, h, who);
}

std::string ExecutablePath() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "vistrel";
    // readlink does not terminate what it writes, so the length must come from n.
    return std::string(buf, size_t(n));
}

std::string ExecutableDir() {
    std::string exe = ExecutablePath();
    size_t cut = exe.rfind('/');
    // "/usr/bin/vistrel" gives "/usr/bin". The fallback name of ExecutablePath has no slash and
    // gives ".", the current directory.
    return cut == std::string::npos ? std::string(".") : exe.substr(0, cut);
}

// The Windows 3.1 document functions, which a GDI behaving as 3.0 lacks.
bool IsDocFunction(const std::string& upperName) {
    static const char* const names[] = {"STARTDOC", "ENDDOC",       "STARTPAGE",
                                        "ENDPAGE",  "SETABORTPROC", "ABORTDOC"};
    for (const char* n : names)
        if (upperName == n) return true;
    return false;
}

bool GdiIsWindows30() {
    // With no setting the answer is 3.1, which keeps the document functions available.
    return PlatformSetting("gdiversion", "3.1") == "3.0";
}

std::vector<pid_t>& Children() {
    static std::vector<pid_t> pids;
    return pids;
}

// Collects children that have ended, so started programs leave no zombies.
void ReapChildren() {
    auto& pids = Children();
    for (size_t i = 0; i < pids.size();) {
        // WNOHANG gives 0 while the child still runs. A pid (it has ended) or -1 (it cannot be
        // waited for) both mean there is nothing left to track.
        if (waitpid(pids[i], nullptr, WNOHANG) != 0) {
            // i stays put here, because the erase slides the next pid into this slot.
            pids.erase(pids.begin() + long(i));
        } else {
            ++i;
        }
    }
}

// Known programs: a Windows program name -> a platform executable beside ours
// (named so that it cannot clash with another package's programs in bin/).
const char* HostProgramFor(const std::string& lowerName) {
    if (lowerName == "clipbrd.exe" || lowerName == "clipbrd") return "vistrel-clipbrd";
    return nullptr;
}

// Splits at blanks and tabs. A quote groups words only at the start of a word: "a b" c gives a b
// and c, while x"y z" splits into x"y and z". An unclosed quote runs to the end of the line.
std::vector<std::string> SplitCommandLine(const char* cmd) {
    std::vector<std::string> words;
    const char* p = cmd;
    while (*p) {
        while (*p == ' ' || *p == '\t')
            ++p;
        // Trailing blanks end the loop here; otherwise they would add an empty last word.
        if (!*p) break;
        std::string w;
        if (*p == '"') {
            ++p;
            while (*p && *p != '"')
                w += *p++;
            if (*p == '"') ++p;
        } else {
            while (*p && *p != ' ' && *p != '\t')
                w += *p++;
        }
        words.push_back(w);
    }
    return words;
}

// Borrowed from the caller, so the vector must stay alive until SetWinExecLog(nullptr).
std::vector<std::string>* g_execLog = nullptr; // SetWinExecLog

} // namespace

std::string ProgramDataPath(const std::string& path) {
    // Relative paths and files that exist are left alone, so a file beside the executable wins
    // over the shared one.
    if (path.empty() || path[0] != '/' || access(path.c_str(), F_OK) == 0) return path;
    size_t cut = path.find_last_of("/\\");
    if (cut == std::string::npos || cut + 1 >= path.size()) return path;
    std::string dir = ExecutableDir();
    // Both sides are normalized, so a spelling such as "/usr/bin/./vistrel.hlp" still counts as
    // the executable's folder. With the program in /usr/bin it is answered as
    // /usr/share/vistrel/vistrel.hlp, if that exists.
    if (NormalizeHostPath(path.substr(0, cut)) != NormalizeHostPath(dir)) return path;
    std::string shared = dir + "/../share/vistrel/" + path.substr(cut + 1);
    return access(shared.c_str(), F_OK) == 0 ? NormalizeHostPath(shared) : path;
}

uint16_t ModuleHandleOf(const std::string& upperName) {
    auto& table = ModuleTable();
    // All handles are made together on the first call. The name must already be upper case, as the
    // search is exact.
    if (table.empty()) {
        for (const char* n : kModuleNames) {
            auto m = std::make_unique<Module>();
            m->name = n;
            table[n] = HandleSpace::Get().add(HandleKind::Module, std::move(m));
        }
    }
    auto it = table.find(upperName);
    return it == table.end() ? 0 : it->second;
}

uint16_t ProgramInstance() {
    return ModuleHandleOf("VISTREL");
}

void RegisterExport(const char* module, const char* name, uint16_t ordinal, ExportProc proc) {
    auto& list = ExportTable()[ModuleNameFrom(module)];
    std::string upper = name ? Upper(name) : std::string();
    for (Export& e : list) {
        // A match on either name or ordinal replaces the whole entry, so registering again updates
        // it. Empty names and ordinal 0 are left out, or unrelated entries would overwrite each
        // other.
        if ((!upper.empty() && e.name == upper) || (ordinal && e.ordinal == ordinal)) {
            e = Export{upper, ordinal, proc};
            return;
        }
    }
    list.push_back(Export{upper, ordinal, proc});
}

void SetWinExecLog(std::vector<std::string>* log) {
    g_execLog = log;
}

size_t LiveProcInstanceCount() {
    return HandleSpace::Get().liveCount(HandleKind::ProcInstance);
}

std::vector<std::string> ProcInstanceLedgerLines() {
    std::vector<std::string> out;
    for (uint16_t h : HandleSpace::Get().live(HandleKind::ProcInstance)) {
        char line[48];
        std::snprintf(line, sizeof line, "procedure instance 0x%04X", h);
        out.push_back(line);
    }
    return out;
}

} // namespace vst::kernel

using namespace vst::kernel;

HMODULE GetModuleHandle(LPCSTR name) {
    if (!name) return ProgramInstance();
    return ModuleHandleOf(ModuleNameFrom(name));
}

int GetModuleFileName(HINSTANCE inst, LPSTR buf, int size) {
    Module* m = ModuleOf(inst, "GetModuleFileName");
    if (!m) return 0;
    if (m->name == "VISTREL") return CopyToBuffer(ExecutablePath(), buf, size);
    // The other modules have no file that is looked for; the path is composed, as in
    // "/usr/bin/gdi.exe" or "/usr/bin/vstcntrl.dll".
    std::string file = Lower(m->name) + (m->name == "VSTCNTRL" ? ".dll" : ".exe");
    return CopyToBuffer(ExecutableDir() + "/" + file, buf, size);
}

FARPROC GetProcAddress(HMODULE mod, LPCSTR name) {
    Module* m = ModuleOf(mod, "GetProcAddress");
    if (!m || !name) return nullptr;
    auto it = ExportTable().find(m->name);
    if (it == ExportTable().end()) return nullptr;
    const Export* found = nullptr;
    // A name whose pointer value fits in 16 bits is an ordinal and must not be read as a string.
    if (IS_INTRESOURCE(name)) {
        uint16_t ordinal = uint16_t(uintptr_t(name));
        for (const Export& e : it->second)
            if (e.ordinal && e.ordinal == ordinal) found = &e;
    } else {
        std::string upper = Upper(name);
        for (const Export& e : it->second)
            if (!e.name.empty() && e.name == upper) found = &e;
    }
    if (!found) return nullptr;
    // Tested on the entry found, not on the caller's argument, so a lookup by ordinal is refused
    // as well.
    if (m->name == "GDI" && IsDocFunction(found->name) && GdiIsWindows30()) return nullptr;
    return found->proc;
}

HINSTANCE LoadLibrary(LPCSTR name) {
    // Results below 32 are error codes in the Windows convention; 2 is file not found.
    if (!name) return 2;
    uint16_t h = ModuleHandleOf(ModuleNameFrom(name));
    if (!h) return 2; // file not found
    if (Module* m = ModuleOf(h, "LoadLibrary")) ++m->loads;
    return h;
}

void FreeLibrary(HINSTANCE inst) {
    Module* m = ModuleOf(inst, "FreeLibrary");
    if (m && m->loads > 0) --m->loads;
}

FARPROC MakeProcInstance(FARPROC proc, HINSTANCE) {
    if (!proc) return nullptr;
    // Every call adds a record, even for the same procedure, so two calls need two
    // FreeProcInstance calls before the live count returns to its start.
    vst::HandleSpace::Get().add(vst::HandleKind::ProcInstance,
                                std::make_unique<ProcInstance>(proc));
    // Far pointers are plain pointers: the instance thunk is the procedure itself.
    return proc;
}

void FreeProcInstance(FARPROC proc) {
    if (!proc) return;
    vst::HandleSpace& hs = vst::HandleSpace::Get();
    for (uint16_t h : hs.live(vst::HandleKind::ProcInstance)) {
        auto* pi = static_cast<ProcInstance*>(hs.peek(vst::HandleKind::ProcInstance, h));
        // Records of one procedure are interchangeable, so the first match is removed and the
        // search stops.
        if (pi->proc == proc) {
            hs.remove(vst::HandleKind::ProcInstance, h, "FreeProcInstance");
            return;
        }
    }
    hs.recordBad("FreeProcInstance: no such instance", vst::HandleKind::ProcInstance, 0);
}

UINT WinExec(LPCSTR cmdLine, UINT show) {
    if (!cmdLine) return 2;
    // Comes before any parsing or lookup, so a test also sees commands that would not have
    // started.
    if (g_execLog) {
        g_execLog->push_back(std::string(cmdLine) + " " + std::to_string(show));
        return 33;
    }
    ReapChildren();
    std::vector<std::string> words = SplitCommandLine(cmdLine);
    if (words.empty()) return 2;
    std::string program = words[0];
    size_t cut = program.find_last_of("/\\:");
    if (cut != std::string::npos) program = program.substr(cut + 1);
    const char* host = HostProgramFor(Lower(program));
    if (!host) return 2;
    std::string path = ExecutableDir() + "/" + host;
    if (access(path.c_str(), F_OK) != 0) return 2;
    // The file exists but may not be run: 5 is access denied, as against 2 for a missing file.
    if (access(path.c_str(), X_OK) != 0) return 5;

    std::vector<char*> argv;
    // argv points into path and words, so neither may change or go away before posix_spawn
    // returns. The host path replaces the first word of the command line.
    argv.push_back(path.data());
    for (size_t i = 1; i < words.size(); ++i)
        argv.push_back(words[i].data());
    argv.push_back(nullptr);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
#ifdef POSIX_SPAWN_SETSID
    // Its own session: the viewer outlives us and ignores our terminal's signals.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
#endif
    pid_t pid = 0;
    int rc = posix_spawn(&pid, path.c_str(), nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    // posix_spawn returns the error number itself, which is mapped here to WinExec's codes below
    // 32; 0 covers whatever is not listed.
    if (rc != 0) {
        switch (rc) {
        case ENOENT: return 2;
        case EACCES: return 5;
        case ENOMEM: return 8;
        case ENOEXEC: return 11;
        default: return 0;
        }
    }
    Children().push_back(pid);
    return 33;
}

// The result is 0x05000A03. The DOS word holds its major number in the high byte, the reverse of
// the Windows word.
DWORD GetVersion(void) {
    // Windows 3.10 (major 3 in the low byte, minor 10 in the next) on DOS 5.0.
    return 0x05000000u | 0x0A03u;
}

DWORD GetTickCount(void) {
    using namespace std::chrono;
    // Time counts from the first call, which therefore gives about 0; only differences between
    // ticks mean anything. The 32-bit count wraps after some 49.7 days.
    static const steady_clock::time_point start = steady_clock::now();
    return DWORD(duration_cast<milliseconds>(steady_clock::now() - start).count());
}

DWORD GetCurrentTime(void) {
    return GetTickCount();
}

BOOL Yield(void) {
    return TRUE;
}

void FatalAppExit(UINT, LPCSTR message) {
    std::fprintf(stderr, "vistrel: fatal application exit: %s\n", message ? message : "");
    std::exit(3);
}

// The code is only printed; the process ends with status 3, as it does after FatalAppExit.
void FatalExit(int code) {
    std::fprintf(stderr, "vistrel: fatal exit %d\n", code);
    std::exit(3);
}
