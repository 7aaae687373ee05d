// The platform's limits on what comes from outside (files, the clipboard of
// other programs, other programs' answers), each with its reason, in one place:
// every reader of outside bytes checks the limit here before it allocates, so
// that a file or another program can cost no more than the largest image the
// platform shows, and no wait on another program lasts longer than stated here.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace vst::limits {

// ---- sizes ----

// The largest memory block (GlobalAlloc, GlobalReAlloc), and the bound taken for
// memory the platform does not manage. Sizes are 32-bit DWORDs; anything larger
// is a caller's fault (a negative size cast to DWORD) and far above any image
// below, so no size computed from a block's size comes near overflowing.
constexpr size_t kMaxBlockBytes = size_t(1) << 30;

// The most pixels of one image: a bitmap GDI makes, a DIB it decodes, a picture
// pasted from another program (8192 x 8192). Its 32-bit surface is 256 MiB and
// its 24-bit DIB 192 MiB; every image from outside is refused above it, from its
// header, before its pixels are allocated.
constexpr uint64_t kMaxImagePixels = uint64_t(1) << 26;

// The most bytes taken in one transfer from another program's clipboard: a
// 32-bit bitmap file of the largest image, with room for its headers and table
// (a PNG of it is smaller unless it is 16 bits a channel and does not compress,
// and such a one is refused). Past it the transfer is dropped.
constexpr size_t kMaxClipboardBytes = size_t(kMaxImagePixels) * 4 + (size_t(1) << 20);

// The most bytes of text taken from another program's clipboard: a long book
// many times over, and every paint of the clipboard viewer lays all of it out.
// Its CF_TEXT (CR LF line ends) is at most twice as long. Past it the text is
// not taken.
constexpr size_t kMaxClipboardTextBytes = size_t(4) << 20;

// The most pixels on each side of a PNG that libpng is let read (its own check,
// before the image limit above is asked).
constexpr uint32_t kMaxPngSide = 30000;

// The largest picture file read whole from the desktop (the screenshot portal's
// file): the largest block. Its picture is still held to the image limit.
constexpr uint64_t kMaxPictureFileBytes = kMaxBlockBytes;

// The most bytes of another program's list of clipboard formats (TARGETS): 16384
// atoms, a hundred times what a real program offers.
constexpr size_t kMaxFormatListBytes = size_t(1) << 17;

// ---- waits on other programs ----

// An owner of the clipboard that sends nothing for this long (no answer, no next
// piece of a transfer in pieces) counts as having nothing: its clipboard is empty.
constexpr auto kClipboardSilence = std::chrono::milliseconds(2000);

// The whole of one fetch from another program's clipboard, however steadily its
// pieces come: past it the transfer is dropped and the clipboard counts as empty.
// Ten times what the largest image takes on a local display.
constexpr auto kClipboardFetch = std::chrono::milliseconds(5000);

// The desktop's screenshot portal may ask the user first: two minutes to answer.
constexpr auto kPortalAnswer = std::chrono::milliseconds(120000);

// The whole of one fetch of another program's list of clipboard formats: each
// menu asks for it (once per owner), so it may not hold a menu up for longer
// than an owner may stay silent.
constexpr auto kFormatListFetch = kClipboardSilence;

// A program reading our clipboard in pieces that takes none for this long is
// dropped, and its piece of our memory with it.
constexpr auto kStaleRequestor = std::chrono::seconds(10);

// A program that ends serves the transfers of its clipboard still under way for
// at most this long before the keeper or the clipboard manager takes the
// picture: its windows are gone by then, and a reader that pauses longer
// loses the rest.
constexpr auto kEndingTransfers = std::chrono::seconds(4);

} // namespace vst::limits
