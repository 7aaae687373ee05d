// The image files of the X clipboard (clipimage.cpp): a packed DIB as a bitmap
// file or a PNG, and back. Each gives an empty block for data it cannot read.
#pragma once
#include <cstdint>
#include <vector>

namespace vst::display::x11 {

// The largest image taken from another program (pixels).
constexpr uint64_t kMaxClipPixels = uint64_t(1) << 28;

std::vector<uint8_t> DibToBmpFile(const std::vector<uint8_t>& packedDib);
// The packed DIB of a bitmap file, only when the DIB decoder takes it within the
// limits (uncompressed bits that stop short decode as far as they go, as a
// truncated file opens).
std::vector<uint8_t> BmpFileToDib(const std::vector<uint8_t>& file);
std::vector<uint8_t> DibToPng(const std::vector<uint8_t>& packedDib);
std::vector<uint8_t> PngToDib(const std::vector<uint8_t>& file); // 24-bit, alpha over white

} // namespace vst::display::x11
