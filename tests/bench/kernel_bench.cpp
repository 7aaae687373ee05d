// KERNEL's hot paths: BytesAvailable (called once per DIB conversion) among many
// live blocks, a GlobalAlloc/Lock/Unlock/Free cycle, a moving GlobalReAlloc, and
// wsprintf of an image window's title.
#include "kernel/kernel_internal.h"
#include "windows.h"
#include <benchmark/benchmark.h>
#include <vector>

namespace {

// The blocks stay locked for the whole timed loop, because the pointers kept in ptrs are only good
// while the locks are held; the set-up and the release are not timed.
void BM_BytesAvailable(benchmark::State& state) {
    std::vector<HGLOBAL> blocks;
    std::vector<char*> ptrs;
    for (int i = 0; i < state.range(0); ++i) {
        blocks.push_back(GlobalAlloc(GHND, 256));
        ptrs.push_back(static_cast<char*>(GlobalLock(blocks.back())));
    }
    size_t i = 0;
    for (auto _ : state) {
        // An address 17 bytes into the block makes the lookup find the block that contains it, not
        // just match a start address.
        benchmark::DoNotOptimize(vst::kernel::BytesAvailable(ptrs[i] + 17));
        // 7919 is prime and divides none of the three counts, so the walk visits every block
        // before it repeats. With 16 blocks the step is 15: 0, 15, 14 and so on.
        i = (i + 7919) % ptrs.size();
    }
    for (HGLOBAL h : blocks) {
        GlobalUnlock(h);
        GlobalFree(h);
    }
}
BENCHMARK(BM_BytesAvailable)->Arg(16)->Arg(1000)->Arg(20000);

void BM_AllocLockFree(benchmark::State& state) {
    for (auto _ : state) {
        HGLOBAL h = GlobalAlloc(GHND, DWORD(state.range(0)));
        benchmark::DoNotOptimize(GlobalLock(h));
        GlobalUnlock(h);
        GlobalFree(h);
    }
}
BENCHMARK(BM_AllocLockFree)->Arg(64)->Arg(1 << 20);

void BM_ReAllocMoves(benchmark::State& state) {
    HGLOBAL h = GlobalAlloc(GHND, 1 << 16);
    DWORD size = 1 << 16;
    for (auto _ : state) {
        // The size flips each round, 131072 first and then 65536, so no call asks for the size the
        // block already has.
        size = size == (1 << 16) ? (1 << 17) : (1 << 16);
        benchmark::DoNotOptimize(GlobalReAlloc(h, size, GMEM_ZEROINIT));
    }
    GlobalFree(h);
}
BENCHMARK(BM_ReAllocMoves);

void BM_WsprintfTitle(benchmark::State& state) {
    char buf[128];
    for (auto _ : state)
        benchmark::DoNotOptimize(
            wsprintf(buf, "%s (%ld x %ld Pixels)", "ScrnGrab", LONG(640), LONG(480)));
}
BENCHMARK(BM_WsprintfTitle);

} // namespace
