// The Windows 3.1 document functions: StartDoc, EndDoc, StartPage, EndPage,
// SetAbortProc and AbortDoc, each forwarding to the printer escape it stands
// for, and their registration as exports of the GDI module.
#include "gdi/gdi_private.h"
#include "kernel/kernel_internal.h"
#include <cstring>

int StartDoc(HDC hdc, const DOCINFO* di) {
    const char* name = (di && di->lpszDocName) ? di->lpszDocName : "";
    int n = int(std::strlen(name));
    return Escape(hdc, STARTDOC, n, name, nullptr);
}

int EndDoc(HDC hdc) {
    return Escape(hdc, ENDDOC, 0, nullptr, nullptr);
}

int StartPage(HDC hdc) {
    return vst::gdi::FindDc(hdc, "StartPage") ? 1 : 0;
}

int EndPage(HDC hdc) {
    return Escape(hdc, NEWFRAME, 0, nullptr, nullptr);
}

int SetAbortProc(HDC hdc, ABORTPROC proc) {
    return Escape(hdc, SETABORTPROC, int(sizeof(proc)), reinterpret_cast<const void*>(proc),
                  nullptr);
}

int AbortDoc(HDC hdc) {
    return Escape(hdc, ABORTDOC, 0, nullptr, nullptr);
}

namespace vst::gdi {

// Exports travel as untyped procedures; GetProcAddress's caller casts them back.
template <class F> static kernel::ExportProc AsExport(F* f) {
    return reinterpret_cast<kernel::ExportProc>(reinterpret_cast<void (*)()>(f));
}

void RegisterDocExports() {
    // GetProcAddress hides these when the GDI module behaves as Windows 3.0.
    kernel::RegisterExport("GDI", "STARTDOC", 377, AsExport(&StartDoc));
    kernel::RegisterExport("GDI", "ENDDOC", 378, AsExport(&EndDoc));
    kernel::RegisterExport("GDI", "STARTPAGE", 379, AsExport(&StartPage));
    kernel::RegisterExport("GDI", "ENDPAGE", 380, AsExport(&EndPage));
    kernel::RegisterExport("GDI", "SETABORTPROC", 381, AsExport(&SetAbortProc));
    kernel::RegisterExport("GDI", "ABORTDOC", 382, AsExport(&AbortDoc));
}

} // namespace vst::gdi
