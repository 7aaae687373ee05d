// Region: a set of pixels kept as non-overlapping rectangles. Update regions,
// visible regions and clip regions of the window manager and GDI are regions.
// The rectangles are kept in order of their top edges (then left), with the
// tallest one's height known, so the rectangles a new one can touch are found
// by binary search: adding rectangles that arrive in reading order costs
// n log n, not n squared.
#pragma once
#include "core/surface.h"
#include <utility>
#include <vector>

namespace vst {

class Region {
  public:
    Region() = default;
    explicit Region(const Rect& r) { add(r); }

    bool empty() const { return rects_.empty(); }
    const std::vector<Rect>& rects() const { return rects_; }
    Rect bounds() const { return bounds_; }
    bool contains(int x, int y) const;

    void clear() {
        rects_.clear();
        maxHeight_ = 0;
        mergedAt_ = 0;
        bounds_ = Rect{};
        area_ = 0;
    }
    void add(const Rect& r); // union
    void add(const Region& r);
    void subtract(const Rect& r);
    void subtract(const Region& r);
    void intersect(const Rect& r);
    void intersect(const Region& r);
    void offset(int dx, int dy);
    long long area() const { return area_; }

  private:
    using Iter = std::vector<Rect>::const_iterator;
    // The rectangles that may overlap rows [top, bottom): a range of rects_.
    std::pair<Iter, Iter> rowsNear(int top, int bottom) const;
    void reorder();           // puts rects_ back in order, finds the tallest, the bounds and area
    void grow(const Rect& r); // counts a rectangle just added
    void merge();             // joins vertically adjacent rectangles of equal span

    std::vector<Rect> rects_;
    int maxHeight_ = 0;   // of the tallest rectangle
    size_t mergedAt_ = 0; // the count at the last merge
    Rect bounds_;
    long long area_ = 0;
};

} // namespace vst
