// Fresh pages faulted in ahead of their writer. The system zeroes a fresh page
// when it is first touched, and on an image-sized block that zeroing costs as
// much as the writing itself; a PageFiller has a few helper threads touch the
// pages of a block, 2 MB at a time in the order the writer will reach them,
// while the caller goes on writing. Only page tables change: a page the writer
// reaches first is skipped, and no byte's value is ever altered, so what the
// block holds is the same with or without it. It ends (its helpers stopped and
// joined) when it is stopped or destroyed, which must happen before the block
// is unmapped.
#pragma once
#include <atomic>
#include <cstddef>
#include <memory>
#include <thread>
#include <vector>

namespace vst {

// Blocks smaller than this are not worth the helpers' start.
constexpr size_t kPageFillBytes = size_t(8) << 20;

class PageFiller {
  public:
    PageFiller() = default;
    // Starts filling [p, p + bytes) from its start, or from its end with
    // `fromEnd` (a writer going backwards). Does nothing for a small block, on
    // a single processor, or when no thread can be made.
    PageFiller(void* p, size_t bytes, bool fromEnd = false);
    PageFiller(const PageFiller&) = delete;
    PageFiller& operator=(const PageFiller&) = delete;
    PageFiller(PageFiller&& o) noexcept = default;
    PageFiller& operator=(PageFiller&& o) noexcept;
    ~PageFiller() { Stop(); }
    // Stops the helpers where they are and waits for them.
    void Stop() noexcept;
    bool running() const { return !helpers_.empty(); }

  private:
    struct Shared {
        char* base = nullptr;
        size_t bytes = 0;
        size_t chunks = 0;
        bool fromEnd = false;
        std::atomic<size_t> next{0};
        std::atomic<bool> stop{false};
    };
    static void Fill(Shared* s);
    std::unique_ptr<Shared> shared_;
    std::vector<std::thread> helpers_;
};

} // namespace vst
