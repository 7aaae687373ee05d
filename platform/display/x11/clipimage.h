// The image files of the X clipboard (clipimage.cpp): a packed DIB as a bitmap
// file or a PNG, and back. Each gives an empty block for data it cannot read.
// The way in reads a picture's header first: one of more pixels than the
// platform's image limit (core/limits.h) is refused before anything of its size
// is allocated, and `tooLarge` (when given) says so.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace vst::display::x11 {

std::vector<uint8_t> DibToBmpFile(const std::vector<uint8_t>& packedDib);
// Where a picture read from a file goes: `block(bytes)` hands out the packed
// DIB's block once its size is known (nullptr: none, the read fails).
using DibBlockFn = std::function<uint8_t*(size_t bytes)>;

// The packed DIB of a bitmap file (its file header taken off, the bits moved up
// to the table), only when the DIB decoder takes it within the limit
// (uncompressed bits that stop short decode as far as they go, as a truncated
// file opens): written into the block, or made as a vector.
bool BmpFileToDibBlock(const std::vector<uint8_t>& file, const DibBlockFn& block,
                       bool* tooLarge = nullptr);
std::vector<uint8_t> BmpFileToDib(const std::vector<uint8_t>& file, bool* tooLarge = nullptr);
// The file header of a bitmap file of a packed DIB (its 14 bytes go in front of
// the DIB's); false if the DIB's header cannot be read.
bool BmpFileHeader(const uint8_t* packedDib, size_t size, uint8_t header[14]);
// A PNG of a packed DIB written through `sink` as it is made, the DIB's rows
// converted a band at a time (no picture-sized copy is made of an uncompressed
// DIB); false if the DIB cannot be decoded or the sink answers false.
bool WritePng(const uint8_t* packedDib, size_t size,
              const std::function<bool(const uint8_t*, size_t)>& sink);
std::vector<uint8_t> DibToPng(const std::vector<uint8_t>& packedDib);
// A 24-bit packed DIB of a PNG (alpha over white), its rows decoded straight
// into the block (asked for once the header has been read within the limit), or
// into a vector.
bool PngToDibBlock(const std::vector<uint8_t>& file, const DibBlockFn& block,
                   bool* tooLarge = nullptr);
std::vector<uint8_t> PngToDib(const std::vector<uint8_t>& file, bool* tooLarge = nullptr);

} // namespace vst::display::x11
