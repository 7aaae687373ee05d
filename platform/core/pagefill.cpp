// PageFiller: helper threads touching a fresh block's pages ahead of its writer.
#include "core/pagefill.h"
#include "core/parallel.h"
#include <algorithm>
#include <cstdint>
#include <sys/mman.h>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace vst {
namespace {

constexpr size_t kChunk = size_t(2) << 20; // one huge page
constexpr size_t kPage = 4096;
constexpr unsigned kMaxHelpers = 3;

} // namespace

PageFiller::PageFiller(void* p, size_t bytes, bool fromEnd) {
    if (!p || bytes < kPageFillBytes) return;
    unsigned n = std::min(PixelThreads() - 1, kMaxHelpers);
    if (n == 0) return;
    // Whole pages inside the block only: the pages at its ends may be shared
    // with other memory, which is none of the filler's business.
    auto start = reinterpret_cast<uintptr_t>(p);
    uintptr_t first = (start + kPage - 1) & ~uintptr_t(kPage - 1);
    uintptr_t last = (start + bytes) & ~uintptr_t(kPage - 1);
    if (last <= first) return;
    shared_ = std::make_unique<Shared>();
    shared_->base = reinterpret_cast<char*>(first);
    shared_->bytes = last - first;
    shared_->chunks = (shared_->bytes + kChunk - 1) / kChunk;
    shared_->fromEnd = fromEnd;
    for (unsigned k = 0; k < n; ++k) {
        try {
            helpers_.emplace_back(Fill, shared_.get());
        } catch (...) {
            break; // as many helpers as could be made
        }
    }
}

PageFiller& PageFiller::operator=(PageFiller&& o) noexcept {
    if (this != &o) {
        Stop();
        shared_ = std::move(o.shared_);
        helpers_ = std::move(o.helpers_);
    }
    return *this;
}

void PageFiller::Stop() noexcept {
    if (shared_) shared_->stop.store(true, std::memory_order_relaxed);
    for (std::thread& t : helpers_)
        t.join();
    helpers_.clear();
    shared_.reset();
}

void PageFiller::Fill(Shared* s) {
    while (!s->stop.load(std::memory_order_relaxed)) {
        size_t k = s->next.fetch_add(1, std::memory_order_relaxed);
        if (k >= s->chunks) return;
        size_t chunk = s->fromEnd ? s->chunks - 1 - k : k;
        size_t off = chunk * kChunk;
        size_t len = std::min(kChunk, s->bytes - off);
        // Faults the pages in writable, zero; present pages are left as they are.
        // A system without it refuses, and the writer faults them itself.
        if (madvise(s->base + off, len, MADV_POPULATE_WRITE) != 0) return;
    }
}

} // namespace vst
