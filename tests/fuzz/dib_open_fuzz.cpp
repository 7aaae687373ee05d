// Fuzzes the program's own open path with whole bitmap files: ReadDibFile reads
// the file into a global block and checks its header, then DibCreatePalette and
// DibToBitmap (CreateDIBitmap) turn the block into a palette and a bitmap, with
// the platform's production limits, on a headless 24-bit screen. The program's
// error messages are counted instead of shown. Every block, palette and bitmap
// made on the way must be gone again afterwards.
#include "bitmap/dib.h"
#include "bitmap/dibfile.h"
#include "display/headless/headless_backend.h"
#include "hostmain/runtime.h"
#include "kernel/kernel_internal.h"
#include "base/errors.h"
#include "base/globals.h"
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

// What the program's other files would define.
HINSTANCE hInst = 0;
char szFileName[FILE_NAME_LEN];
static int nErrors = 0;
void ErrorBox(int16_t) {
    nErrors++;
}

namespace {

std::string gPath;
size_t gBlocksAtStart = 0;

void Check(bool ok) {
    if (!ok) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vst::display::HeadlessConfig cfg;
    cfg.bpp = 24;
    vst::PlatformStart(std::make_unique<vst::display::HeadlessBackend>(cfg));
    const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    gPath = std::string(dir) + "/vistrel-fuzz-open-" + std::to_string(getpid()) + ".bmp";
    std::atexit([] { std::remove(gPath.c_str()); });
    gBlocksAtStart = vst::kernel::MemoryLedgerLines().size();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* f = std::fopen(gPath.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    OFSTRUCT of;
    HFILE hFile = OpenFile(gPath.c_str(), &of, OF_READ);
    if (hFile == HFILE_ERROR) return 0;
    int nBefore = nErrors;
    HGLOBAL hDib = ReadDibFile(hFile);
    _lclose(hFile);
    if (!hDib) {
        Check(nErrors > nBefore); // every refusal says why
    } else {
        HPALETTE hPal = DibCreatePalette(hDib);
        HBITMAP hBitmap = DibToBitmap(hDib, hPal);
        if (hBitmap) DeleteObject(hBitmap);
        if (hPal) DeleteObject(hPal);
        GlobalFree(hDib);
    }
    // A block left behind stays: looking every 256 runs finds it.
    static unsigned nRuns = 0;
    if (++nRuns % 256 == 0) Check(vst::kernel::MemoryLedgerLines().size() == gBlocksAtStart);
    return 0;
}
