// The image files of the X clipboard (clipimage.cpp): a packed DIB as a bitmap
// file or a PNG, and back. Each gives an empty block for data it cannot read.
// The way in reads a picture's header first: one of more pixels than the
// platform's image limit (core/limits.h) is refused before anything of its size
// is allocated, and `tooLarge` (when given) says so.
#pragma once
#include <cstdint>
#include <vector>

namespace vst::display::x11 {

std::vector<uint8_t> DibToBmpFile(const std::vector<uint8_t>& packedDib);
// The packed DIB of a bitmap file, made in the file's own block (its file
// header taken off), only when the DIB decoder takes it within the limit
// (uncompressed bits that stop short decode as far as they go, as a truncated
// file opens).
std::vector<uint8_t> BmpFileToDib(std::vector<uint8_t> file, bool* tooLarge = nullptr);
std::vector<uint8_t> DibToPng(const std::vector<uint8_t>& packedDib);
// A 24-bit packed DIB (alpha over white), its rows decoded straight into it.
std::vector<uint8_t> PngToDib(const std::vector<uint8_t>& file, bool* tooLarge = nullptr);

} // namespace vst::display::x11
