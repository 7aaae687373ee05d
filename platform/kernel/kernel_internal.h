// What the other rooms of the platform need of KERNEL beyond the public API.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vst::kernel {

// Called once at start-up, first of the rooms: creates the module handles (the
// program's instance among them) and the Windows directory.
void InitKernel();

// Bytes from p to the end of the global or local memory block that holds p;
// 0 when p lies in no block. The DIB decoders use it never to read past a block.
size_t BytesAvailable(const void* p);
// True when p lies inside a block or exactly at its end (then `left` is 0: nothing
// more may be read there); false for memory the platform does not manage.
bool ManagedBytes(const void* p, size_t& left);

// Copies global block h's bytes into `to` (room for GlobalSize(h)) and frees
// the block, giving a large block's pages back as they are copied, so that the
// block and its copy are never both whole in memory. False, with nothing
// copied or freed, when h is no global block or is locked.
bool MoveGlobalInto(uint16_t h, uint8_t* to);

// The platform's Windows directory (WIN.INI lives there): $VISTREL_WINDIR, else
// $XDG_CONFIG_HOME/vistrel, else ~/.config/vistrel. Created on first use.
std::string WindowsDirectory();

// An absolute host path with "//", "." and ".." collapsed ("/" stays "/"; ".."
// above the root stays at the root). OpenFile and the file dialogs share it.
std::string NormalizeHostPath(const std::string& abs);

// Copies s into a caller's buffer of `size` bytes, cut to fit, and terminates
// it; returns the characters copied (0 with no buffer or no room).
int CopyToBuffer(std::string_view s, char* buf, int size);

// Equal but for the case of ASCII letters (WIN.INI names, help topic titles,
// clipboard format names).
bool EqualNoCase(std::string_view a, std::string_view b);

// Where a data file the program looks for beside its executable really is. An
// installed program keeps its data apart from its executable (bin/vistrel,
// share/vistrel/vistrel.hlp): a path in the executable's folder naming nothing
// there is answered with the same name in ../share/vistrel/ when that exists.
// Any other path comes back unchanged.
std::string ProgramDataPath(const std::string& path);

// The program's instance handle (also its module handle).
uint16_t ProgramInstance();

// Platform settings live in [vistrel] of WIN.INI (e.g. "gdiversion=3.0" makes the
// GDI module behave as Windows 3.0: no document functions).
std::string PlatformSetting(const char* key, const char* def);

// Exports of the platform's modules for GetProcAddress (by name and by ordinal).
// Each room registers its own at start-up: GDI its document functions (left out
// when the GDI module behaves as Windows 3.0), the control library ordinals 20, 21.
typedef int (*ExportProc)();
void RegisterExport(const char* module, const char* name, uint16_t ordinal, ExportProc proc);

// Simulated faults for tests: the file layer fails writes once `bytes` more
// bytes have been written (-1 = never).
void SetWriteBudget(long long bytes);

// Calls tests watch. While a piece log is set, every _lread and _lwrite appends
// the byte count asked of it. While an exec log is set, WinExec appends
// "command show" and starts nothing, answering 33 (success). nullptr ends both.
struct FilePieceLog {
    std::vector<uint16_t> reads, writes; // UINT counts
};
void SetFilePieceLog(FilePieceLog* log);
void SetWinExecLog(std::vector<std::string>* log);

// The ledger's view of memory: lines "global 0x1234 size 100 locks 1" for each
// live block, and the number of blocks whose lock count is above 0.
std::vector<std::string> MemoryLedgerLines();
size_t LockedBlockCount();
size_t LiveProcInstanceCount();
// Open files ("file 23 /full/path") and live procedure instances
// ("procedure instance 0x0040"), one line each, and the number of open files.
std::vector<std::string> FileLedgerLines();
std::vector<std::string> ProcInstanceLedgerLines();
size_t OpenFileCount();

} // namespace vst::kernel
