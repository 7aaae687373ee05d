// Global and local memory: lock counts, moves on reallocation, zero fill, large
// blocks, failed reallocation, stale handles and the memory ledger.
#include "kernel/kernel_internal.h"
#include "kernel_fixture.h"
#include "windows.h"
#include <cstring>
#include <sys/mman.h>
#include <vector>

using vst::kernel::BytesAvailable;
using vst::kernel::LockedBlockCount;
using vst::kernel::MemoryLedgerLines;

namespace {

// Nothing is added to the fixture. Its SetUp clears the bad-handle records, so a test can expect
// an exact count from Bad().
class Memory : public KernelTest {};

// Stops at the first byte that differs; n of zero gives true. The caller vouches that n bytes from
// p can be read.
bool AllBytes(const unsigned char* p, size_t n, unsigned char v) {
    for (size_t i = 0; i < n; ++i)
        if (p[i] != v) return false;
    return true;
}

TEST_F(Memory, ZeroFilledBlocksOfEverySizeIncludingPast64K) {
    // The sizes sit on both sides of 64K (65535, 65536, 65537) and include odd ones, because
    // GlobalSize must give back exactly what was asked, with no rounding up.
    for (DWORD size : {1u, 129u, 65535u, 65536u, 65537u, 300000u, 4u << 20, 12u << 20}) {
        SCOPED_TRACE(size);
        HGLOBAL h = GlobalAlloc(GHND, size);
        ASSERT_NE(h, 0);
        EXPECT_EQ(GlobalSize(h), size);
        auto* p = static_cast<unsigned char*>(GlobalLock(h));
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(AllBytes(p, size, 0));
        p[size - 1] = 0x5A; // the whole block is writable
        // BytesAvailable counts from the address to the end of its block, so the first byte gives
        // the whole size and the last byte gives 1.
        EXPECT_EQ(BytesAvailable(p), size);
        EXPECT_EQ(BytesAvailable(p + size - 1), 1u);
        GlobalUnlock(h);
        EXPECT_EQ(GlobalFree(h), 0);
    }
}

// The clipboard takes a program's block over this way: every byte arrives, the
// block is gone after, a large one's pages given back to the system (none kept
// for the next block); a locked one is left alone.
TEST_F(Memory, MovingABlockOutCopiesEveryByteAndFreesIt) {
    for (DWORD size : {1u, 4097u, (2u << 20) - 1, (2u << 20) + 1, (5u << 20) + 3}) {
        SCOPED_TRACE(size);
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
        auto* p = static_cast<unsigned char*>(GlobalLock(h));
        ASSERT_NE(p, nullptr);
        for (DWORD i = 0; i < size; ++i)
            p[i] = (unsigned char)(i * 7 + (i >> 12));
        GlobalUnlock(h);
        std::vector<unsigned char> to(size);
        ASSERT_TRUE(vst::kernel::MoveGlobalInto(h, to.data()));
        bool same = true;
        for (DWORD i = 0; i < size && same; ++i)
            same = to[i] == (unsigned char)(i * 7 + (i >> 12));
        EXPECT_TRUE(same);
        EXPECT_EQ(GlobalSize(h), 0u); // freed
        if (size >= (1u << 20)) {
            unsigned char resident = 0;
            EXPECT_NE(mincore(p, 4096, &resident), 0) << "the pages are still mapped";
        }
    }
    HGLOBAL h = GlobalAlloc(GHND, 3u << 20);
    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    p[100] = 9;
    unsigned char none[1] = {0};
    EXPECT_FALSE(vst::kernel::MoveGlobalInto(h, none));
    EXPECT_EQ(p[100], 9);
    EXPECT_EQ(GlobalSize(h), 3u << 20);
    GlobalUnlock(h);
    GlobalFree(h);
    EXPECT_FALSE(vst::kernel::MoveGlobalInto(h, none)); // gone
}

TEST_F(Memory, BlocksWithoutZeroInitAreNotSilentlyZero) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 64);
    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    // Read before anything is written: one non-zero byte among the 64 is enough to pass.
    EXPECT_FALSE(AllBytes(p, 64, 0));
    GlobalUnlock(h);
    GlobalFree(h);
}

TEST_F(Memory, AbsurdSizesAreRefused) {
    // This size is 16 short of 4 GB, so adding a header or rounding up in 32 bits could wrap to a
    // tiny block.
    EXPECT_EQ(GlobalAlloc(GHND, 0xFFFFFFF0u), 0);
    EXPECT_EQ(GlobalAlloc(GHND, (1u << 30) + 1), 0);
    // Zero bytes are refused only for a fixed block; a movable one gets a handle, as the
    // discarded-block test below shows.
    EXPECT_EQ(GlobalAlloc(GMEM_FIXED, 0), 0);
}

TEST_F(Memory, LocksAreCounted) {
    HGLOBAL h = GlobalAlloc(GHND, 100);
    size_t before = LockedBlockCount();
    void* a = GlobalLock(h);
    void* b = GlobalLock(h);
    EXPECT_EQ(a, b);
    EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 2u);
    // The count is of blocks, not of locks: two locks on one block raise it by one.
    EXPECT_EQ(LockedBlockCount(), before + 1);
    EXPECT_TRUE(GlobalUnlock(h));  // still locked once
    EXPECT_FALSE(GlobalUnlock(h)); // now unlocked
    EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 0u);
    EXPECT_EQ(LockedBlockCount(), before);
    EXPECT_FALSE(GlobalUnlock(h)); // one unlock too many does not go negative
    EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 0u);
    GlobalFree(h);
    // The surplus unlock was made on a live handle, so it leaves no bad-handle record.
    EXPECT_TRUE(Bad().empty());
}

TEST_F(Memory, UnlockedMovableBlockMovesOnReallocationAndKeepsItsBytes) {
    HGLOBAL h = GlobalAlloc(GHND, 1000);
    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    for (int i = 0; i < 1000; ++i)
        p[i] = uint8_t(i * 7);
    GlobalUnlock(h);
    // Kept for its address alone; once the block has moved, nothing may be read through it.
    const void* old = p;

    HGLOBAL h2 = GlobalReAlloc(h, 200000, GMEM_ZEROINIT);
    ASSERT_EQ(h2, h);
    EXPECT_EQ(GlobalSize(h), 200000u);
    auto* q = static_cast<unsigned char*>(GlobalLock(h));
    EXPECT_NE(q, old);
    EXPECT_EQ(BytesAvailable(old), 0u); // the old address belongs to no block now
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(q[i], uint8_t(i * 7)) << i;
    // The zero fill covers only the part that was added: 200000 - 1000 = 199000 bytes.
    EXPECT_TRUE(AllBytes(q + 1000, 199000, 0));
    GlobalUnlock(h);

    // Shrinking an unlocked block moves it too.
    ASSERT_EQ(GlobalReAlloc(h, 10, 0), h);
    auto* r = static_cast<unsigned char*>(GlobalLock(h));
    EXPECT_NE(r, q);
    // Index 9 is the last byte that survives the cut to 10, and holds 63.
    EXPECT_EQ(r[9], uint8_t(9 * 7));
    EXPECT_EQ(BytesAvailable(r), 10u);
    GlobalUnlock(h);
    GlobalFree(h);
}

// Large zeroed blocks have their pages faulted in by helpers while the caller
// writes: what the caller writes at once, anywhere, stays; the rest is zero;
// a block grown from one keeps its bytes.
TEST_F(Memory, LargeBlocksKeepWhatIsWrittenWhileTheirPagesComeIn) {
    const DWORD size = 20u << 20, grown = 30u << 20;
    // The low bit is forced on, so a mark is never zero and a lost one cannot pass for an
    // untouched byte.
    auto mark = [](size_t i) { return uint8_t(i * 13 + 1) | 1; };
    HGLOBAL h = GlobalAlloc(GHND, size);
    ASSERT_NE(h, 0);
    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    // A step of 4093 is just under a 4096-byte page, so the marks fall at shifting places in page
    // after page. Stopping at 4093 keeps the unsigned index from wrapping below zero: the lowest
    // mark is at 7173, and 3080 is left alone.
    for (size_t i = size - 1; i >= 4093; i -= 4093) // from the end, against the helpers
        p[i] = mark(i);
    GlobalUnlock(h);
    ASSERT_EQ(GlobalReAlloc(h, grown, GMEM_ZEROINIT), h);
    auto* q = static_cast<unsigned char*>(GlobalLock(h));
    size_t wrong = 0;
    for (size_t i = 0; i < grown; ++i) {
        // Repeats the condition of the writing loop, counted back from the old end; all beyond the
        // old size must be zero.
        bool marked = i < size && i >= 4093 && (size - 1 - i) % 4093 == 0;
        // Adds up the wrong bytes, so that 31 million comparisons end in a single expectation.
        wrong += q[i] != (marked ? mark(i) : 0);
    }
    EXPECT_EQ(wrong, 0u);
    GlobalUnlock(h);
    GlobalFree(h);
}

// A freed large block's pages are kept for the next block of their size: that
// block is all zero, with or without GMEM_ZEROINIT, as fresh pages are, also
// where a smaller block in between left the tail of a larger one untouched;
// a block of another size is zero too.
TEST_F(Memory, AFreedLargeBlocksPagesComeBackZero) {
    struct Step {
        DWORD size;
        UINT flags;
    };
    const Step steps[] = {{6u << 20, GHND},
                          {(6u << 20) + 4321, GMEM_MOVEABLE}, // the same pages, not asked to zero
                          {(7u << 20) + 17, GHND},
                          {(6u << 20) + 3, GHND},
                          {(8u << 20) - 1, GMEM_MOVEABLE}, // the tail the smaller one left
                          {3u << 20, GHND},
                          {(3u << 20) + 1, GHND}};
    for (const Step& st : steps) {
        SCOPED_TRACE(st.size);
        HGLOBAL h = GlobalAlloc(st.flags, st.size);
        ASSERT_NE(h, 0);
        auto* p = static_cast<unsigned char*>(GlobalLock(h));
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(AllBytes(p, st.size, 0));
        std::memset(p, 0xAB, st.size); // what the next block must not see
        GlobalUnlock(h);
        EXPECT_EQ(GlobalFree(h), 0);
    }
}

TEST_F(Memory, FailedReallocationLeavesTheBlockIntact) {
    HGLOBAL h = GlobalAlloc(GHND, 64);
    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    std::memset(p, 0x33, 64);

    // A locked block cannot move, so it cannot grow; an absurd size never fits.
    EXPECT_EQ(GlobalReAlloc(h, 128, 0), 0);
    GlobalUnlock(h);
    // With the lock gone, the size alone is the reason for this refusal.
    EXPECT_EQ(GlobalReAlloc(h, 0xFFFFFF00u, 0), 0);

    EXPECT_EQ(GlobalSize(h), 64u);
    auto* q = static_cast<unsigned char*>(GlobalLock(h));
    // A refused reallocation does not move the block either, so the old address still holds.
    EXPECT_EQ(q, p);
    EXPECT_TRUE(AllBytes(q, 64, 0x33));
    GlobalUnlock(h);
    GlobalFree(h);
}

TEST_F(Memory, ModifyMakesAFixedBlockMovable) {
    HGLOBAL h = GlobalAlloc(GPTR, 16);
    void* p = GlobalLock(h);
    GlobalUnlock(h);
    // The lock was given back above, so it is being fixed that stops the growth, not a lock count.
    EXPECT_EQ(GlobalReAlloc(h, 32, 0), 0); // fixed: cannot grow in place
    // With GMEM_MODIFY only the attributes change: the size of 0 is ignored and the block keeps
    // its 16 bytes.
    EXPECT_EQ(GlobalReAlloc(h, 0, GMEM_MODIFY | GMEM_MOVEABLE), h);
    EXPECT_EQ(GlobalSize(h), 16u);
    EXPECT_EQ(GlobalReAlloc(h, 32, 0), h);
    // Growing now means moving. The lock taken inside this expectation is the one the next line
    // releases.
    EXPECT_NE(GlobalLock(h), p);
    GlobalUnlock(h);
    GlobalFree(h);
}

TEST_F(Memory, GlobalHandleFindsTheBlockOfItsAddress) {
    HGLOBAL h = GlobalAlloc(GHND, 50);
    char* p = static_cast<char*>(GlobalLock(h));
    EXPECT_EQ(GlobalHandle(p), h);
    // Only the address of the first byte is matched here, whereas BytesAvailable accepts addresses
    // inside a block.
    EXPECT_EQ(GlobalHandle(p + 1), 0);
    GlobalUnlock(h);
    GlobalFree(h);
    int onStack = 0;
    EXPECT_EQ(BytesAvailable(&onStack), 0u);
}

TEST_F(Memory, StaleAndWrongKindHandlesFailAndAreRecorded) {
    HGLOBAL h = GlobalAlloc(GHND, 10);
    ASSERT_EQ(GlobalFree(h), 0);
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GlobalSize(h), 0u);
    EXPECT_EQ(GlobalFree(h), h); // failure gives the handle back
    // One record for each of the three calls above on the freed handle.
    EXPECT_EQ(Bad().size(), 3u);

    // Cleared so that the next count covers the local handle alone.
    vst::HandleSpace::Get().clearBadHandles();
    HLOCAL l = LocalAlloc(LHND, 10);
    EXPECT_EQ(GlobalLock(l), nullptr); // a local handle is no global one
    ASSERT_EQ(Bad().size(), 1u);
    EXPECT_NE(Bad()[0].find("GlobalLock"), std::string::npos);
    LocalFree(l);
}

TEST_F(Memory, LedgerShowsALockLeftOn) {
    HGLOBAL h = GlobalAlloc(GHND, 123);
    GlobalLock(h);
    char want[64];
    // The text must match the ledger line exactly, with the handle as four upper-case hex digits.
    std::snprintf(want, sizeof want, "global 0x%04X size 123 locks 1", h);
    auto lines = MemoryLedgerLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end());
    // At least one rather than exactly one, as the fixture does not reset this count between
    // tests.
    EXPECT_GE(LockedBlockCount(), 1u);
    GlobalUnlock(h);
    GlobalFree(h);
    lines = MemoryLedgerLines();
    EXPECT_EQ(std::find(lines.begin(), lines.end(), std::string(want)), lines.end());
}

TEST_F(Memory, FreeingALockedBlockFailsAndIsRecorded) {
    HGLOBAL h = GlobalAlloc(GHND, 8);
    auto* p = static_cast<char*>(GlobalLock(h));
    EXPECT_EQ(GlobalFree(h), h);
    EXPECT_EQ(Bad().size(), 1u);
    p[7] = 1; // the block is still there
    GlobalUnlock(h);
    // The refused free did no harm to the handle; once unlocked, the block goes normally.
    EXPECT_EQ(GlobalFree(h), 0);
}

TEST_F(Memory, ZeroByteMovableBlockIsDiscardedUntilReallocated) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 0);
    ASSERT_NE(h, 0);
    EXPECT_TRUE(GlobalFlags(h) & GMEM_DISCARDED);
    EXPECT_EQ(GlobalLock(h), nullptr);
    // The handle outlives the discarded state: giving the block a size brings memory back under
    // the same value.
    ASSERT_EQ(GlobalReAlloc(h, 20, GMEM_ZEROINIT), h);
    EXPECT_FALSE(GlobalFlags(h) & GMEM_DISCARDED);
    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(AllBytes(p, 20, 0));
    GlobalUnlock(h);
    GlobalFree(h);
}

TEST_F(Memory, LocalBlocks) {
    HLOCAL buf = LocalAlloc(LMEM_ZEROINIT, 129);
    ASSERT_NE(buf, 0);
    // A block allocated without LMEM_MOVEABLE is fixed; its address is had without a lock, so no
    // unlock comes before the free.
    char* p = LocalPointer(buf);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(AllBytes(reinterpret_cast<unsigned char*>(p), 129, 0));
    EXPECT_EQ(LocalSize(buf), 129u);
    EXPECT_EQ(LocalFree(buf), 0);

    HLOCAL m = LocalAlloc(LHND, 10);
    char* q = LocalLock(m);
    std::strcpy(q, "abc");
    LocalUnlock(m);
    // Growing from 10 to 2000 bytes keeps the handle and must carry the text and its terminator
    // along.
    ASSERT_EQ(LocalReAlloc(m, 2000, LMEM_MOVEABLE), m);
    EXPECT_STREQ(LocalLock(m), "abc");
    LocalUnlock(m);
    EXPECT_EQ(LocalFree(m), 0);
    EXPECT_EQ(LocalLock(m), nullptr);
}

} // namespace
