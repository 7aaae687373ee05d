// Global and local memory: every block is a handle in the handle space holding its
// own storage, its flags and its lock count. Movable blocks really move when they
// are reallocated unlocked, so code that keeps a pointer across GlobalReAlloc
// shows its fault. An address index of every block's bytes answers
// BytesAvailable and GlobalHandle quickly. The memory part of the ledger lives here.
#include "core/blockmem.h"
#include "core/handles.h"
#include "core/limits.h"
#include "core/pagefill.h"
#include "kernel/kernel_internal.h"
#include "kernel/kernel_private.h"
#include "windows.h"
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <sys/mman.h>
#include <thread>

namespace vst::kernel {
namespace {

// The largest block (core/limits.h).
constexpr DWORD kMaxBlock = DWORD(limits::kMaxBlockBytes);
// Fill byte of small blocks that were not asked to be zeroed: reading it shows.
constexpr unsigned char kFreshFill = 0xCD;

struct Span {
    size_t size;
    const void* owner;
};

// Start address -> (size, owner) of every live block and every loaded resource.
std::map<const unsigned char*, Span>& AddressIndex() {
    static std::map<const unsigned char*, Span> index;
    return index;
}

// The largest block whose pages are kept for the next one when it is freed.
constexpr size_t kReuseBytes = size_t(8) << 20;

// The last large block freed (of at most kReuseBytes), kept for the next block
// of its size in pages: a grab's DIB freed and the next grab's made, a file read
// into a block of the same size again. Its pages stay mapped and a helper
// thread zeroes what was used of them while the program goes on, so the block
// that takes them is zero, as fresh pages are, without the system's faults and
// zeroing on the way. Bytes past what the last user had were never written
// (they are zero), so only those are zeroed. One block at most: giving back
// the one kept before when another comes. Sanitizer builds keep none, so that
// a freed block's pages go at once and a use after the free shows.
class FreedBlock {
  public:
    static FreedBlock& Get() {
        static FreedBlock* kept = new FreedBlock; // lives until the process ends
        return *kept;
    }
    // Keeps the pages of [p, p + bytes) (AllocBlock's, pages of its own);
    // false when they are not kept (the caller gives them back).
    bool keep(unsigned char* p, size_t bytes) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        (void)p;
        (void)bytes;
        return false;
#else
        if (!p || bytes < kPageBlockBytes || bytes > kReuseBytes) return false;
        drop();
        p_ = p;
        bytes_ = bytes;
        try {
            zeroer_ = std::thread([p, bytes] { std::memset(p, 0, bytes); });
        } catch (...) {
            std::memset(p, 0, bytes);
        }
        return true;
#endif
    }
    // The kept pages when they are `bytes` in pages (AllocBlock's length for
    // it), all zero; else nullptr.
    unsigned char* take(size_t bytes) {
        if (!p_ || bytes < kPageBlockBytes ||
            blockmem_detail::PageBytes(bytes) != blockmem_detail::PageBytes(bytes_))
            return nullptr;
        if (zeroer_.joinable()) zeroer_.join();
        unsigned char* p = p_;
        p_ = nullptr;
        return p;
    }

  private:
    void drop() {
        if (zeroer_.joinable()) zeroer_.join();
        if (p_) FreeBlock(p_, bytes_);
        p_ = nullptr;
    }
    unsigned char* p_ = nullptr;
    size_t bytes_ = 0;
    std::thread zeroer_;
};

// A block's bytes (one more than asked, so that a zero-sized block still has an
// address); large ones are pages of their own, zero when they come (fresh, or
// the last freed block's, zeroed again).
class Storage {
  public:
    Storage() = default;
    Storage(DWORD bytes, bool zeroed) : bytes_(size_t(bytes) + 1) {
        p_ = FreedBlock::Get().take(bytes_);
        if (!p_) p_ = static_cast<unsigned char*>(AllocBlock(bytes_, zeroed));
    }
    Storage(Storage&& o) noexcept
        : p_(o.p_), bytes_(o.bytes_), givenBack_(o.givenBack_), filler_(std::move(o.filler_)) {
        o.p_ = nullptr;
    }
    Storage& operator=(Storage&& o) noexcept {
        if (this != &o) {
            filler_.Stop();
            FreeBlock(p_, bytes_);
            p_ = o.p_;
            bytes_ = o.bytes_;
            givenBack_ = o.givenBack_;
            filler_ = std::move(o.filler_);
            o.p_ = nullptr;
        }
        return *this;
    }
    // A freed block: its pages may be kept for the next block of their size,
    // unless they were given back to the system on purpose.
    ~Storage() {
        filler_.Stop();
        if (givenBack_ || !FreedBlock::Get().keep(p_, bytes_)) FreeBlock(p_, bytes_);
    }
    unsigned char* get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    void reset() { *this = Storage(); }
    // Has helpers fault in the first `bytes` bytes' fresh pages ahead of the
    // caller, who is about to fill them.
    void FillAhead(size_t bytes) { filler_ = PageFiller(p_, std::min(bytes, bytes_)); }
    void StopFilling() { filler_.Stop(); }
    // Its pages are being given back to the system: none is kept when it goes.
    void GiveBack() { givenBack_ = true; }

  private:
    unsigned char* p_ = nullptr;
    size_t bytes_ = 0;
    bool givenBack_ = false;
    PageFiller filler_; // stopped before the pages go
};

// Fills a new block's bytes: zeros when asked (a large block is zero already),
// else the fresh-memory pattern on small blocks. Large blocks are left as they
// come: they are nearly always about to be overwritten.
void FillFresh(unsigned char* p, size_t bytes, bool zero, bool pagesOfItsOwn) {
    if (pagesOfItsOwn) return;
    std::memset(p, zero ? 0 : kFreshFill, bytes);
}

struct MemBlock : HandleObject {
    Storage data;
    DWORD size = 0;
    UINT flags = 0; // GMEM_MOVEABLE, GMEM_DISCARDABLE ... as allocated
    int locks = 0;
    bool discarded = false; // a movable block of 0 bytes
    uint16_t handle = 0;

    ~MemBlock() override { Unindex(); }
    void Index() {
        if (data && size) AddressIndex()[data.get()] = Span{size, this};
    }
    void Unindex() {
        if (data) AddressIndex().erase(data.get());
    }
};

HandleKind KindOf(bool local) {
    return local ? HandleKind::Local : HandleKind::Global;
}

bool PagesOfItsOwn(DWORD bytes) {
    return size_t(bytes) + 1 >= kPageBlockBytes;
}

uint16_t Alloc(bool local, UINT flags, DWORD bytes, const char* who) {
    (void)who;
    if (bytes > kMaxBlock) return 0;
    auto blk = std::make_unique<MemBlock>();
    blk->flags = flags & (GMEM_MOVEABLE | GMEM_DISCARDABLE | GMEM_SHARE | GMEM_NOCOMPACT |
                          GMEM_NODISCARD | GMEM_NOT_BANKED | GMEM_NOTIFY);
    if (bytes == 0) {
        // Windows hands out a discarded handle for a movable block of no bytes and
        // refuses a fixed one.
        if (!(flags & GMEM_MOVEABLE)) return 0;
        blk->discarded = true;
    } else {
        blk->data = Storage(bytes, false);
        if (!blk->data) return 0;
        blk->size = bytes;
        // A large zeroed block is nearly always about to be filled (a file read
        // into it, bits written): helpers fault its pages in ahead of the writer.
        if ((flags & GMEM_ZEROINIT) && PagesOfItsOwn(bytes)) blk->data.FillAhead(bytes);
        FillFresh(blk->data.get(), bytes, flags & GMEM_ZEROINIT, PagesOfItsOwn(bytes));
    }
    MemBlock* raw = blk.get();
    uint16_t h = HandleSpace::Get().add(KindOf(local), std::move(blk));
    if (!h) return 0;
    raw->handle = h;
    raw->Index();
    return h;
}

MemBlock* Find(bool local, uint16_t h, const char* who) {
    return HandleSpace::Get().get<MemBlock>(KindOf(local), h, who);
}

void* Lock(bool local, uint16_t h, const char* who) {
    MemBlock* b = Find(local, h, who);
    if (!b || b->discarded || !b->data) return nullptr;
    if (b->locks < 0xFF) ++b->locks;
    return b->data.get();
}

BOOL Unlock(bool local, uint16_t h, const char* who) {
    MemBlock* b = Find(local, h, who);
    if (!b) return FALSE;
    if (b->locks == 0) return FALSE; // unlocking an unlocked block is harmless
    --b->locks;
    // Its user is done with it for now: helpers still faulting its pages in stop.
    if (b->locks == 0) b->data.StopFilling();
    // Windows returns whether the block is still locked.
    return b->locks > 0;
}

uint16_t Free(bool local, uint16_t h, const char* who) {
    if (h == 0) return 0;
    MemBlock* b = Find(local, h, who);
    if (!b) return h;
    if (b->locks > 0) {
        // A locked block cannot be freed (its pointer is still in use): the call
        // fails with the handle, as on Windows, and is recorded for the tests.
        char line[96];
        std::snprintf(line, sizeof line, "%s: block still locked (%d)", who, b->locks);
        HandleSpace::Get().recordBad(line, KindOf(local), h);
        return h;
    }
    HandleSpace::Get().remove(KindOf(local), h, who);
    return 0;
}

uint16_t ReAlloc(bool local, uint16_t h, DWORD bytes, UINT flags, const char* who) {
    MemBlock* b = Find(local, h, who);
    if (!b) return 0;
    if (flags & GMEM_MODIFY) {
        // Only the block's attributes change; a fixed block may become movable.
        if (flags & GMEM_MOVEABLE) b->flags |= GMEM_MOVEABLE;
        b->flags = (b->flags & ~UINT(GMEM_DISCARDABLE)) | (flags & GMEM_DISCARDABLE);
        return h;
    }
    if (bytes > kMaxBlock) return 0;
    if (bytes == 0) {
        // Discarding: only an unlocked movable block can be emptied.
        if (!(b->flags & GMEM_MOVEABLE) || b->locks > 0) return 0;
        b->Unindex();
        b->data.reset();
        b->size = 0;
        b->discarded = true;
        return h;
    }
    bool mayMove = ((b->flags & GMEM_MOVEABLE) && b->locks == 0) || (flags & GMEM_MOVEABLE);
    if (!b->discarded && !mayMove) {
        // A locked or fixed block keeps its address: it can only shrink in place.
        if (bytes > b->size) return 0;
        b->Unindex();
        b->size = bytes;
        b->Index();
        return h;
    }
    Storage fresh(bytes, false);
    if (!fresh) return 0;
    DWORD keep = b->discarded ? 0 : std::min(bytes, b->size);
    // The kept bytes are copied over and a grown block is about to be filled
    // (bits written into it, or its zeros read): helpers fault the fresh pages
    // in ahead of the copy and of the writer after it.
    if (PagesOfItsOwn(bytes)) fresh.FillAhead(bytes);
    if (keep) std::memcpy(fresh.get(), b->data.get(), keep);
    if (bytes > keep)
        FillFresh(fresh.get() + keep, bytes - keep, flags & GMEM_ZEROINIT, PagesOfItsOwn(bytes));
    b->Unindex();
    b->data = std::move(fresh); // the old storage goes: stale pointers now dangle
    b->size = bytes;
    b->discarded = false;
    b->Index();
    return h;
}

DWORD Size(bool local, uint16_t h, const char* who) {
    MemBlock* b = Find(local, h, who);
    return b ? b->size : 0;
}

UINT Flags(bool local, uint16_t h, const char* who) {
    MemBlock* b = Find(local, h, who);
    if (!b) return 0;
    UINT f = UINT(b->locks & GMEM_LOCKCOUNT);
    if (b->flags & GMEM_DISCARDABLE) f |= GMEM_DISCARDABLE;
    if (b->discarded) f |= GMEM_DISCARDED;
    return f;
}

void LedgerLinesOf(bool local, std::vector<std::string>& out) {
    HandleSpace& hs = HandleSpace::Get();
    for (uint16_t h : hs.live(KindOf(local))) {
        auto* b = static_cast<MemBlock*>(hs.peek(KindOf(local), h));
        char line[96];
        std::snprintf(line, sizeof line, "%s 0x%04X size %u locks %d", local ? "local" : "global",
                      h, unsigned(b->size), b->locks);
        out.push_back(line);
    }
}

} // namespace

void IndexResourceBytes(const void* p, size_t size) {
    if (p && size) AddressIndex()[static_cast<const unsigned char*>(p)] = Span{size, nullptr};
}

bool ManagedBytes(const void* p, size_t& left) {
    left = 0;
    const auto* q = static_cast<const unsigned char*>(p);
    auto& index = AddressIndex();
    auto it = index.upper_bound(q);
    if (it == index.begin()) return false;
    --it;
    size_t offset = size_t(q - it->first);
    if (offset > it->second.size) return false;
    left = it->second.size - offset;
    return true;
}

bool MoveGlobalInto(uint16_t h, uint8_t* to) {
    auto* b = static_cast<MemBlock*>(HandleSpace::Get().peek(HandleKind::Global, h));
    if (!b || b->locks > 0) return false;
    b->data.StopFilling();
    b->data.GiveBack();
    const unsigned char* p = b->data.get();
    size_t n = b->discarded ? 0 : size_t(b->size);
    // A block of pages of its own starts on a huge page: each whole 2 MB piece
    // copied is given back at once.
    constexpr size_t kPiece = size_t(2) << 20;
    bool own = PagesOfItsOwn(b->size) && reinterpret_cast<uintptr_t>(p) % kPiece == 0;
    for (size_t at = 0; at < n; at += kPiece) {
        size_t take = std::min(kPiece, n - at);
        std::memcpy(to + at, p + at, take);
        if (own && take == kPiece)
            madvise(const_cast<unsigned char*>(p + at), kPiece, MADV_DONTNEED);
    }
    GlobalFree(h);
    return true;
}

size_t BytesAvailable(const void* p) {
    size_t left;
    ManagedBytes(p, left);
    return left;
}

std::vector<std::string> MemoryLedgerLines() {
    std::vector<std::string> out;
    LedgerLinesOf(false, out);
    LedgerLinesOf(true, out);
    return out;
}

size_t LockedBlockCount() {
    size_t n = 0;
    HandleSpace& hs = HandleSpace::Get();
    for (HandleKind kind : {HandleKind::Global, HandleKind::Local})
        for (uint16_t h : hs.live(kind))
            if (static_cast<MemBlock*>(hs.peek(kind, h))->locks > 0) ++n;
    return n;
}

} // namespace vst::kernel

using namespace vst::kernel;

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes) {
    return Alloc(false, flags, bytes, "GlobalAlloc");
}
HGLOBAL GlobalReAlloc(HGLOBAL h, DWORD bytes, UINT flags) {
    return ReAlloc(false, h, bytes, flags, "GlobalReAlloc");
}
void* GlobalLock(HGLOBAL h) {
    return Lock(false, h, "GlobalLock");
}
BOOL GlobalUnlock(HGLOBAL h) {
    return Unlock(false, h, "GlobalUnlock");
}
DWORD GlobalSize(HGLOBAL h) {
    return Size(false, h, "GlobalSize");
}
HGLOBAL GlobalFree(HGLOBAL h) {
    return Free(false, h, "GlobalFree");
}
UINT GlobalFlags(HGLOBAL h) {
    return Flags(false, h, "GlobalFlags");
}

HGLOBAL GlobalHandle(const void* p) {
    auto& index = AddressIndex();
    auto it = index.find(static_cast<const unsigned char*>(p));
    if (it == index.end() || !it->second.owner) return 0;
    auto* b = static_cast<const MemBlock*>(it->second.owner);
    if (vst::HandleSpace::Get().kindOf(b->handle) != vst::HandleKind::Global) return 0;
    return b->handle;
}

HLOCAL LocalAlloc(UINT flags, UINT bytes) {
    return Alloc(true, flags, bytes, "LocalAlloc");
}
HLOCAL LocalFree(HLOCAL h) {
    return Free(true, h, "LocalFree");
}
char* LocalLock(HLOCAL h) {
    return static_cast<char*>(Lock(true, h, "LocalLock"));
}
BOOL LocalUnlock(HLOCAL h) {
    return Unlock(true, h, "LocalUnlock");
}
UINT LocalSize(HLOCAL h) {
    DWORD n = Size(true, h, "LocalSize");
    return n > 0xFFFF ? 0xFFFF : UINT(n);
}
HLOCAL LocalReAlloc(HLOCAL h, UINT bytes, UINT flags) {
    return ReAlloc(true, h, bytes, flags, "LocalReAlloc");
}
char* LocalPointer(HLOCAL h) {
    MemBlock* b = Find(true, h, "LocalPointer");
    if (!b || !b->data) return nullptr;
    return reinterpret_cast<char*>(b->data.get());
}
