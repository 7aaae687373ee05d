// Storage for large pixel and memory blocks. A block of a megabyte or more is
// fresh pages of its own, which the system hands out zeroed, advised to come as
// huge pages (one fault per 2 MB instead of one per 4 KB); a smaller block comes
// from the heap. PixelVector is the vector of one surface's pixels: it leaves
// new elements unset unless given a value, so a buffer about to be overwritten
// is written once. A vector may take its storage from a BlockSource instead (a
// display's shared memory, for a window's backing); a copy of it is plain memory.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <sys/mman.h>
#include <vector>

namespace vst {

// Blocks of at least this many bytes get pages of their own.
constexpr size_t kPageBlockBytes = size_t(1) << 20;

namespace blockmem_detail {
constexpr size_t kHuge = size_t(2) << 20;
inline size_t PageBytes(size_t bytes) {
    return (bytes + kHuge - 1) & ~(kHuge - 1);
}
} // namespace blockmem_detail

// `bytes` of storage, or nullptr. With `zeroed` every byte is 0 (free for page
// blocks, which are zero already); otherwise the bytes are unset.
inline void* AllocBlock(size_t bytes, bool zeroed) {
    using namespace blockmem_detail;
    if (bytes < kPageBlockBytes) {
        if (bytes == 0) bytes = 1;
        return zeroed ? std::calloc(1, bytes) : std::malloc(bytes);
    }
    if (bytes > SIZE_MAX - 2 * kHuge) return nullptr;
    // Map a huge page more than needed and keep the aligned part, so the whole
    // block can be backed by huge pages.
    size_t len = PageBytes(bytes);
    size_t mapped = len + kHuge;
    void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    auto start = reinterpret_cast<uintptr_t>(raw);
    uintptr_t aligned = (start + kHuge - 1) & ~uintptr_t(kHuge - 1);
    if (aligned > start) munmap(raw, aligned - start);
    uintptr_t end = start + mapped, used = aligned + len;
    if (end > used) munmap(reinterpret_cast<void*>(used), end - used);
    void* p = reinterpret_cast<void*>(aligned);
    madvise(p, len, MADV_HUGEPAGE);
    return p;
}

// Gives back a block from AllocBlock of the same `bytes`.
inline void FreeBlock(void* p, size_t bytes) noexcept {
    if (!p) return;
    if (bytes < kPageBlockBytes)
        std::free(p);
    else
        munmap(p, blockmem_detail::PageBytes(bytes));
}

// Storage that blocks can come from instead of the process's own pages (the
// display server's shared memory): it hands out blocks and takes back its own.
class BlockSource {
  public:
    virtual ~BlockSource() = default;
    // `bytes` of zeroed storage, or nullptr when it has none to give (the block
    // then comes from AllocBlock).
    virtual void* allocate(size_t bytes) = 0;
    // Takes back a block it gave out; false when `p` is not one of its own.
    virtual bool deallocate(void* p, size_t bytes) noexcept = 0;
};

template <typename T> struct BlockAllocator {
    using value_type = T;
    // The storage travels with a moved or swapped vector; a copy is plain memory.
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;
    std::shared_ptr<BlockSource> source; // none: AllocBlock
    BlockAllocator() = default;
    explicit BlockAllocator(std::shared_ptr<BlockSource> s) noexcept : source(std::move(s)) {}
    template <typename U> BlockAllocator(const BlockAllocator<U>& o) noexcept : source(o.source) {}
    BlockAllocator select_on_container_copy_construction() const { return BlockAllocator(); }
    T* allocate(size_t n) {
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
        void* p = source ? source->allocate(n * sizeof(T)) : nullptr;
        if (!p) p = AllocBlock(n * sizeof(T), false);
        if (!p) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t n) noexcept {
        if (!source || !source->deallocate(p, n * sizeof(T))) FreeBlock(p, n * sizeof(T));
    }
    // Elements made without a value stay unset; with one, as usual.
    template <typename U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <typename U, typename... A> void construct(U* p, A&&... a) {
        ::new (static_cast<void*>(p)) U(static_cast<A&&>(a)...);
    }
    template <typename U> bool operator==(const BlockAllocator<U>& o) const noexcept {
        return source == o.source;
    }
};

using PixelVector = std::vector<uint32_t, BlockAllocator<uint32_t>>;

// Pixels compare with plain vectors of the same values.
inline bool operator==(const PixelVector& a, const std::vector<uint32_t>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}
inline bool operator==(const std::vector<uint32_t>& a, const PixelVector& b) {
    return b == a;
}

} // namespace vst
