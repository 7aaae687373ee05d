// Region: a set of pixels kept as non-overlapping rectangles. Update regions,
// visible regions and clip regions of the window manager and GDI are regions.
#pragma once
#include "core/surface.h"
#include <vector>

namespace vst {

class Region {
  public:
    Region() = default;
    explicit Region(const Rect& r) { add(r); }

    bool empty() const { return rects_.empty(); }
    const std::vector<Rect>& rects() const { return rects_; }
    Rect bounds() const;
    bool contains(int x, int y) const;

    void clear() { rects_.clear(); }
    void add(const Rect& r); // union
    void add(const Region& r);
    void subtract(const Rect& r);
    void subtract(const Region& r);
    void intersect(const Rect& r);
    void intersect(const Region& r);
    void offset(int dx, int dy);
    long long area() const;

  private:
    std::vector<Rect> rects_;
};

} // namespace vst
