// Region arithmetic on lists of non-overlapping rectangles.
#include "core/region.h"
#include <algorithm>

namespace vst {

Rect Region::bounds() const {
    if (rects_.empty()) return Rect{};
    Rect b = rects_[0];
    for (const Rect& r : rects_) {
        b.left = std::min(b.left, r.left);
        b.top = std::min(b.top, r.top);
        b.right = std::max(b.right, r.right);
        b.bottom = std::max(b.bottom, r.bottom);
    }
    return b;
}

bool Region::contains(int x, int y) const {
    for (const Rect& r : rects_)
        if (r.contains(x, y)) return true;
    return false;
}

// Pieces of a that lie outside b (at most four).
static void SubtractOne(const Rect& a, const Rect& b, std::vector<Rect>& out) {
    Rect i = a.intersect(b);
    if (i.empty()) {
        out.push_back(a);
        return;
    }
    if (a.top < i.top) out.push_back(Rect{a.left, a.top, a.right, i.top});
    if (i.bottom < a.bottom) out.push_back(Rect{a.left, i.bottom, a.right, a.bottom});
    if (a.left < i.left) out.push_back(Rect{a.left, i.top, i.left, i.bottom});
    if (i.right < a.right) out.push_back(Rect{i.right, i.top, a.right, i.bottom});
}

void Region::add(const Rect& r) {
    if (r.empty()) return;
    // Keep only the parts of r that no existing rectangle covers.
    std::vector<Rect> pieces{r};
    for (const Rect& e : rects_) {
        std::vector<Rect> next;
        for (const Rect& p : pieces)
            SubtractOne(p, e, next);
        pieces.swap(next);
        if (pieces.empty()) return;
    }
    rects_.insert(rects_.end(), pieces.begin(), pieces.end());
    if (rects_.size() > 64) {
        // Many small pieces: merge vertically adjacent rectangles of equal span.
        std::sort(rects_.begin(), rects_.end(), [](const Rect& a, const Rect& b) {
            return a.left != b.left     ? a.left < b.left
                   : a.right != b.right ? a.right < b.right
                                        : a.top < b.top;
        });
        std::vector<Rect> merged;
        for (const Rect& x : rects_) {
            if (!merged.empty() && merged.back().left == x.left && merged.back().right == x.right &&
                merged.back().bottom == x.top)
                merged.back().bottom = x.bottom;
            else
                merged.push_back(x);
        }
        rects_.swap(merged);
    }
}

void Region::add(const Region& r) {
    for (const Rect& x : r.rects_)
        add(x);
}

void Region::subtract(const Rect& r) {
    if (r.empty() || rects_.empty()) return;
    std::vector<Rect> out;
    for (const Rect& e : rects_)
        SubtractOne(e, r, out);
    rects_.swap(out);
}

void Region::subtract(const Region& r) {
    for (const Rect& x : r.rects_)
        subtract(x);
}

void Region::intersect(const Rect& r) {
    std::vector<Rect> out;
    for (const Rect& e : rects_) {
        Rect i = e.intersect(r);
        if (!i.empty()) out.push_back(i);
    }
    rects_.swap(out);
}

void Region::intersect(const Region& r) {
    std::vector<Rect> out;
    for (const Rect& e : rects_)
        for (const Rect& x : r.rects_) {
            Rect i = e.intersect(x);
            if (!i.empty()) out.push_back(i);
        }
    rects_.swap(out);
}

void Region::offset(int dx, int dy) {
    for (Rect& e : rects_)
        e = e.offset(dx, dy);
}

long long Region::area() const {
    long long a = 0;
    for (const Rect& e : rects_)
        a += (long long)e.width() * e.height();
    return a;
}

} // namespace vst
