// KERNEL: global and local memory, files, profile strings (WIN.INI), modules,
// procedure instances, WinExec, resources, and the run-time library helpers the
// program uses (current directory, path splitting, file length).
#pragma once
#include "win16/types.h"

// Global memory.
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_NOCOMPACT 0x0010
#define GMEM_NODISCARD 0x0020
#define GMEM_ZEROINIT 0x0040
#define GMEM_MODIFY 0x0080
#define GMEM_DISCARDABLE 0x0100
#define GMEM_NOT_BANKED 0x1000
#define GMEM_SHARE 0x2000
#define GMEM_DDESHARE 0x2000
#define GMEM_NOTIFY 0x4000
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
#define GMEM_DISCARDED 0x4000
#define GMEM_LOCKCOUNT 0x00FF

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes);
HGLOBAL GlobalReAlloc(HGLOBAL h, DWORD bytes, UINT flags);
void* GlobalLock(HGLOBAL h);
BOOL GlobalUnlock(HGLOBAL h);
DWORD GlobalSize(HGLOBAL h);
HGLOBAL GlobalFree(HGLOBAL h); // 0 on success, the handle on failure
UINT GlobalFlags(HGLOBAL h);
HGLOBAL GlobalHandle(const void* p); // the block whose locked address this is (low word form)

// Local memory.
#define LMEM_FIXED 0x0000
#define LMEM_MOVEABLE 0x0002
#define LMEM_ZEROINIT 0x0040
#define LHND (LMEM_MOVEABLE | LMEM_ZEROINIT)
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)
HLOCAL LocalAlloc(UINT flags, UINT bytes);
HLOCAL LocalFree(HLOCAL h);
char* LocalLock(HLOCAL h);
BOOL LocalUnlock(HLOCAL h);
UINT LocalSize(HLOCAL h);
HLOCAL LocalReAlloc(HLOCAL h, UINT bytes, UINT flags);
// A LocalAlloc'ed fixed block as a near pointer (what LPTR code expects).
char* LocalPointer(HLOCAL h);

// Files.
#define HFILE_ERROR ((HFILE)-1)
#define OF_READ 0x0000
#define OF_WRITE 0x0001
#define OF_READWRITE 0x0002
#define OF_SHARE_COMPAT 0x0000
#define OF_SHARE_EXCLUSIVE 0x0010
#define OF_SHARE_DENY_WRITE 0x0020
#define OF_SHARE_DENY_READ 0x0030
#define OF_SHARE_DENY_NONE 0x0040
#define OF_PARSE 0x0100
#define OF_DELETE 0x0200
#define OF_VERIFY 0x0400
#define OF_CANCEL 0x0800
#define OF_CREATE 0x1000
#define OF_PROMPT 0x2000
#define OF_EXIST 0x4000
#define OF_REOPEN 0x8000
#define OFS_MAXPATHNAME 128

typedef struct tagOFSTRUCT {
    BYTE cBytes;
    BYTE fFixedDisk;
    UINT nErrCode;
    BYTE reserved[4];
    char szPathName[OFS_MAXPATHNAME];
} OFSTRUCT, *LPOFSTRUCT;

#define READ 0
#define WRITE 1
#define READ_WRITE 2

HFILE OpenFile(LPCSTR name, OFSTRUCT* of, UINT mode);
HFILE _lopen(LPCSTR name, int mode);
HFILE _lcreat(LPCSTR name, int attr);
UINT _lread(HFILE f, void* buf, UINT count); // bytes read, or HFILE_ERROR (as UINT)
UINT _lwrite(HFILE f, const void* buf, UINT count);
LONG _hread(HFILE f, void* buf, LONG count);
LONG _hwrite(HFILE f, const void* buf, LONG count);
LONG _llseek(HFILE f, LONG offset, int origin); // origin 0 start, 1 current, 2 end
HFILE _lclose(HFILE f);                         // 0, or HFILE_ERROR

// Profile strings (WIN.INI in the platform's Windows directory).
int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buf, int size);
BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value);
UINT GetProfileInt(LPCSTR section, LPCSTR key, int def);
int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buf, int size,
                            LPCSTR file);
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);
UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int def, LPCSTR file);
UINT GetWindowsDirectory(LPSTR buf, UINT size);

// Modules and instances.
HMODULE GetModuleHandle(LPCSTR name);
int GetModuleFileName(HINSTANCE inst, LPSTR buf, int size);
FARPROC GetProcAddress(HMODULE mod, LPCSTR name); // by name, or MAKEINTRESOURCE(ordinal)
FARPROC MakeProcInstance(FARPROC proc, HINSTANCE inst);
void FreeProcInstance(FARPROC proc);
HINSTANCE LoadLibrary(LPCSTR name);
void FreeLibrary(HINSTANCE inst);
UINT WinExec(LPCSTR cmdLine, UINT show); // > 31 on success
DWORD GetVersion(void);
DWORD GetTickCount(void);
DWORD GetCurrentTime(void);
BOOL Yield(void);
void FatalAppExit(UINT action, LPCSTR message);
void FatalExit(int code);

// Resources.
#define RT_CURSOR MAKEINTRESOURCE(1)
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_ACCELERATOR MAKEINTRESOURCE(9)
#define RT_RCDATA MAKEINTRESOURCE(10)
HRSRC FindResource(HINSTANCE inst, LPCSTR name, LPCSTR type);
HGLOBAL LoadResource(HINSTANCE inst, HRSRC res);
void* LockResource(HGLOBAL h);
BOOL UnlockResource(HGLOBAL h);
BOOL FreeResource(HGLOBAL h);
DWORD SizeofResource(HINSTANCE inst, HRSRC res);

// Strings.
int lstrlen(LPCSTR s);
LPSTR lstrcpy(LPSTR dst, LPCSTR src);
LPSTR lstrcpyn(LPSTR dst, LPCSTR src, int size);
LPSTR lstrcat(LPSTR dst, LPCSTR src);
int lstrcmp(LPCSTR a, LPCSTR b);
int lstrcmpi(LPCSTR a, LPCSTR b);
LPSTR AnsiUpper(LPSTR s);
LPSTR AnsiLower(LPSTR s);
LPSTR AnsiNext(LPCSTR s);
LPSTR AnsiPrev(LPCSTR start, LPCSTR s);

// Run-time library helpers of the era, on host paths.
#define _MAX_PATH 260
#define _MAX_DRIVE 3
#define _MAX_DIR 256
#define _MAX_FNAME 256
#define _MAX_EXT 256
// Fills buf with the current drive and directory ("C:\DIR" on DOS; "/home/x" here).
char* _getcwd(char* buf, int size);
// Splits a path into drive, directory (with its final separator), base name and
// extension (with its dot); any output may be NULL. '/', '\' and ':' separate.
// Each part is cut to the given sizes (drive 3, dir 256, fname 256, ext 256).
void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext);
// Like _splitpath with explicit buffer sizes; parts that do not fit are cut.
void _splitpath_n(const char* path, char* drive, int cbDrive, char* dir, int cbDir, char* fname,
                  int cbFname, char* ext, int cbExt);
LONG _filelength(HFILE f);
LONG _tell(HFILE f);
