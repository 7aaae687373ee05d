// Basic types of 16-bit Windows, the records shared by several parts of the API,
// and the small macros (LOWORD, MAKELONG, RGB ...).
//
// Handles are 16-bit values, 0 meaning none. WPARAM is 16 bits and LONG 32 bits.
// LPARAM is as wide as a host pointer: on 16-bit Windows a far pointer fits in
// 32 bits and travels in lParam; here a pointer needs 64, so LPARAM keeps it whole.
// RECT and POINT hold signed 16-bit values.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>

#define FAR
#define NEAR
#define PASCAL
#define WINAPI
#define CALLBACK
#define _export
#define EXPORT
#define CONST const
#define VOID void

typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int BOOL;
typedef uint16_t UINT;
typedef int32_t LONG;
typedef uint16_t WPARAM;
typedef intptr_t LPARAM;
typedef LONG LRESULT;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef char* PSTR;
typedef char* NPSTR;
typedef void* LPVOID;
typedef BYTE* LPBYTE;
typedef WORD* LPWORD;
typedef DWORD* LPDWORD;
typedef int* LPINT;
typedef LONG* LPLONG;
typedef BOOL* LPBOOL;
typedef char CHAR;
typedef BYTE* HPSTR; // huge pointer: plain pointer here

typedef uint16_t HANDLE;
typedef HANDLE HWND, HINSTANCE, HMODULE, HTASK, HGLOBAL, HLOCAL, HMENU, HACCEL, HICON, HCURSOR, HDC,
    HBITMAP, HBRUSH, HPEN, HFONT, HPALETTE, HRGN, HGDIOBJ, HRSRC, HFILE_HANDLE;
typedef int HFILE;
typedef DWORD COLORREF;
typedef HANDLE* LPHANDLE;
typedef HANDLE HDROP; // the files of a WM_DROPFILES, read with the calls of shellapi.h

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#ifndef NULL
#define NULL 0
#endif

#define LOWORD(l) ((WORD)((DWORD)(l)&0xFFFF))
#define HIWORD(l) ((WORD)(((DWORD)(l) >> 16) & 0xFFFF))
#define LOBYTE(w) ((BYTE)((w)&0xFF))
#define HIBYTE(w) ((BYTE)(((WORD)(w) >> 8) & 0xFF))
#define MAKELONG(lo, hi) ((LONG)(((WORD)(lo)) | (((DWORD)(WORD)(hi)) << 16)))
#define MAKELPARAM(lo, hi) ((LPARAM)(DWORD)MAKELONG(lo, hi))
#define MAKELRESULT(lo, hi) ((LRESULT)MAKELONG(lo, hi))
#define MAKEWORD(lo, hi) ((WORD)(((BYTE)(lo)) | ((WORD)((BYTE)(hi))) << 8))

typedef int (*FARPROC)();
typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef BOOL (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);
typedef UINT (*LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);
typedef BOOL (*ABORTPROC)(HDC, int);

// Resource names: a string, or a number below 65536 passed as a pointer.
#define MAKEINTRESOURCE(i) ((LPCSTR)(uintptr_t)(WORD)(i))
#define IS_INTRESOURCE(p) (((uintptr_t)(p) >> 16) == 0)

typedef struct tagRECT {
    int16_t left;
    int16_t top;
    int16_t right;
    int16_t bottom;
} RECT, *LPRECT, *PRECT, *NPRECT;
typedef const RECT* LPCRECT;

typedef struct tagPOINT {
    int16_t x;
    int16_t y;
} POINT, *LPPOINT, *PPOINT;

typedef struct tagSIZE {
    int16_t cx;
    int16_t cy;
} SIZE, *LPSIZE;

#define MAKEPOINT(l) (*((POINT*)&(l)))
inline POINT MakePointFromLong(DWORD l) {
    POINT p;
    p.x = (int16_t)LOWORD(l);
    p.y = (int16_t)HIWORD(l);
    return p;
}

typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG, *LPMSG, *PMSG;

// Colours.
#define RGB(r, g, b)                                                                               \
    ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define PALETTERGB(r, g, b) (0x02000000UL | RGB(r, g, b))
#define PALETTEINDEX(i) ((COLORREF)(0x01000000UL | (DWORD)(WORD)(i)))
#define GetRValue(rgb) ((BYTE)(rgb))
#define GetGValue(rgb) ((BYTE)(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) ((BYTE)((rgb) >> 16))
