// The document calls of the print job: start and end of the document and the
// page, and the abort procedure, each through a printer escape or through the
// Windows 3.1 document function of the same name. The functions are looked up
// in the loaded GDI module on every call, so the program runs on Windows 3.0
// too; a missing function has an error bit of its own.
#include "print/print.h"

typedef int (*STARTDOCPROC)(HDC, const DOCINFO*);
typedef int (*SETABORTPROCPROC)(HDC, ABORTPROC);
typedef int (*DOCPROC)(HDC);

// Exported functions travel as FARPROC; the casts go through the generic type.
typedef void (*GENERICFN)(void);

FARPROC LookupGdiEntry(LPCSTR lpszName) {
    HMODULE hGdi = GetModuleHandle("GDI");
    if (!hGdi) return NULL;
    return GetProcAddress(hGdi, lpszName);
}

// A document function taking only the DC; missing: dwMissing, failed: dwFail.
static DWORD CallDocProc(HDC hdc, LPCSTR lpszName, DWORD dwMissing, DWORD dwFail, BOOL fZeroFails) {
    DOCPROC lpfn = (DOCPROC)(GENERICFN)LookupGdiEntry(lpszName);
    if (!lpfn) return dwMissing;
    int16_t nResult = (int16_t)lpfn(hdc);
    BOOL fFailed = fZeroFails ? nResult == 0 : nResult < 0;
    return fFailed ? dwFail : 0;
}

DWORD JobStartDoc(HDC hdc, LPCSTR lpszDocName) {
    if (fUseEscapes) {
        int16_t n = (int16_t)Escape(hdc, STARTDOC, lstrlen(lpszDocName), lpszDocName, NULL);
        return n < 0 ? PRERR_STARTDOC : 0;
    }
    STARTDOCPROC lpfn = (STARTDOCPROC)(GENERICFN)LookupGdiEntry("StartDoc");
    if (!lpfn) return PRERR_NOSTARTDOC;
    DOCINFO di;
    di.cbSize = sizeof(DOCINFO);
    di.lpszDocName = lpszDocName;
    di.lpszOutput = NULL;
    return (int16_t)lpfn(hdc, &di) < 0 ? PRERR_STARTDOC : 0;
}

DWORD JobSetAbortProc(HDC hdc, FARPROC lpfnAbort) {
    if (fUseEscapes) {
        int16_t n = (int16_t)Escape(hdc, SETABORTPROC, 0, (const void*)(GENERICFN)lpfnAbort, NULL);
        return n < 0 ? PRERR_SETABORTPROC : 0;
    }
    SETABORTPROCPROC lpfn = (SETABORTPROCPROC)(GENERICFN)LookupGdiEntry("SetAbortProc");
    if (!lpfn) return PRERR_NOSETABORTPROC;
    return (int16_t)lpfn(hdc, (ABORTPROC)(GENERICFN)lpfnAbort) < 0 ? PRERR_SETABORTPROC : 0;
}

DWORD JobStartPage(HDC hdc) {
    if (fUseEscapes) return 0;
    return CallDocProc(hdc, "StartPage", PRERR_NOSTARTPAGE, PRERR_STARTPAGE, TRUE);
}

DWORD JobEndPage(HDC hdc) {
    if (fUseEscapes) {
        int16_t n = (int16_t)Escape(hdc, NEWFRAME, 0, NULL, NULL);
        return n < 0 ? PRERR_ENDPAGE : 0;
    }
    return CallDocProc(hdc, "EndPage", PRERR_NOENDPAGE, PRERR_ENDPAGE, FALSE);
}

DWORD JobEndDoc(HDC hdc) {
    if (fUseEscapes) {
        int16_t n = (int16_t)Escape(hdc, ENDDOC, 0, NULL, NULL);
        return n < 0 ? PRERR_ENDDOC : 0;
    }
    return CallDocProc(hdc, "EndDoc", PRERR_NOENDDOC, PRERR_ENDDOC, FALSE);
}
