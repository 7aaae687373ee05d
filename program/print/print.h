// Printing the active image on the default printer: the print job with its
// bands, placement, abort dialog and error mask, and the document calls that go
// through printer escapes or the Windows 3.1 document functions.
#pragma once
#include "windows.h"

// Print error mask: bit k is shown as string 801 + k.
#define PRERR_NOIMAGE 0x00001UL
#define PRERR_NOPRINTER 0x00002UL
#define PRERR_NOBANDING 0x00004UL
#define PRERR_BANDINFO 0x00008UL
#define PRERR_SETDIBITS 0x00010UL
#define PRERR_STRETCHDIBITS 0x00020UL
#define PRERR_STARTDOC 0x00040UL
#define PRERR_SETABORTPROC 0x00080UL
#define PRERR_STARTPAGE 0x00100UL
#define PRERR_ENDPAGE 0x00200UL
#define PRERR_ENDDOC 0x00400UL
#define PRERR_NEXTBAND 0x00800UL
#define PRERR_NOSTARTDOC 0x01000UL
#define PRERR_NOSETABORTPROC 0x02000UL
#define PRERR_NOSTARTPAGE 0x04000UL
#define PRERR_NOENDPAGE 0x08000UL
#define PRERR_NOENDDOC 0x10000UL

// Placement modes of PrintImageJob.
#define PLACE_FULLPAGE 1
#define PLACE_FITWIDTH 2
#define PLACE_SCALED 3
#define PLACE_ASIS 4

#define IDD_PRINTPERCENT 100
#define PRINT_NAME_LEN 129

// The state of the running job (valid while PrintImageJob runs).
extern HWND hwndAbortDlg;
extern int16_t fAbortPrinting;
extern int16_t fUseEscapes;
extern FARPROC lpfnAbortThunk;
extern FARPROC lpfnDlgThunk;

// The File Print command; hwndOwner owns the report at the end of the job.
void FilePrintCommand(HWND hwndOwner);

DWORD PrintImageJob(HGLOBAL hDib, RECT* lprc, WORD wPlacement, BOOL fBanding, BOOL fDocCalls,
                    LPCSTR lpszDocName);
void ComputePageRect(HDC hdc, RECT* lprc, WORD wPlacement, WORD cx, WORD cy);
HDC OpenDefaultPrinter(void);
DWORD PrintAllBands(HDC hdc, const BITMAPINFOHEADER* lpbi, const BYTE* lpBits,
                    const RECT* lprcDest);
DWORD DrawImageInBand(HDC hdc, const RECT* lprcDest, const RECT* lprcBand, BOOL fGraphics,
                      const BITMAPINFOHEADER* lpbi, const BYTE* lpBits);
int IsEscapeSupported(HDC hdc, int16_t nEscape);
BOOL CALLBACK PRINTABORTPROC(HDC hdc, int nCode);
BOOL CALLBACK PRINTABORTDLG(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
void ReportPrintErrors(HWND hwndOwner, DWORD dwMask);

// The document calls: printer escapes when fUseEscapes is TRUE, otherwise the
// document functions looked up in GDI on every call.
DWORD JobStartDoc(HDC hdc, LPCSTR lpszDocName);
DWORD JobSetAbortProc(HDC hdc, FARPROC lpfnAbort);
DWORD JobStartPage(HDC hdc);
DWORD JobEndPage(HDC hdc);
DWORD JobEndDoc(HDC hdc);
FARPROC LookupGdiEntry(LPCSTR lpszName);
