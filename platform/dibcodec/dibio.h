// Little-endian byte access and shared checks of the DIB codec's own files.
#pragma once
#include "dibcodec/dibcodec.h"
#include <cstdint>
#include <vector>

namespace vst::dib {

inline uint16_t Le16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
inline uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Whether the decoders take a header (positive sizes, one plane, a supported
// form), and if not, why.
ParseError CheckInfo(const DibInfo& info);
inline bool ValidInfo(const DibInfo& info) {
    return CheckInfo(info) == ParseError::Ok;
}

} // namespace vst::dib
