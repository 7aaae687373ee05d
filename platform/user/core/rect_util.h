// Rectangles between the platform's Rect (core/region.h, int coordinates) and
// the API's RECT (16-bit fields), for every part of USER.
#pragma once
#include "core/region.h"
#include "windows.h"

namespace vst::user {

inline RECT MkRect(int l, int t, int r, int b) {
    RECT o;
    o.left = int16_t(l);
    o.top = int16_t(t);
    o.right = int16_t(r);
    o.bottom = int16_t(b);
    return o;
}
inline RECT ToRECT(const Rect& r) {
    return MkRect(r.left, r.top, r.right, r.bottom);
}
inline Rect FromRECT(const RECT& r) {
    return Rect{r.left, r.top, r.right, r.bottom};
}

} // namespace vst::user
