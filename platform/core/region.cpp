// Region arithmetic on ordered lists of non-overlapping rectangles.
#include "core/region.h"
#include <algorithm>

namespace vst {

namespace {

// Keeps a region as non-overlapping rectangles sorted by top, then left. rowsNear uses that order
// and the greatest height to find by binary search the few rectangles that can touch a band of
// rows, and the lookups and set operations walk only those. Adding a rectangle inserts just its
// uncovered pieces, so the area is a plain sum. Subtracting and intersecting build a new list,
// swap it in and call reorder, which restores the order and the totals.
bool TopThenLeft(const Rect& a, const Rect& b) {
    return a.top != b.top ? a.top < b.top : a.left < b.left;
}

// Pieces of a that lie outside b (at most four).
void SubtractOne(const Rect& a, const Rect& b, std::vector<Rect>& out) {
    // Full-width strips are kept above and below the common part, and side pieces only in its own
    // rows, so the pieces never overlap. Taking (2,3,5,6) from (0,0,10,10) leaves (0,0,10,3),
    // (0,6,10,10), (0,3,2,6) and (5,3,10,6), an area of 91 = 100 - 9.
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

// The comparisons are strict, so rectangles that merely share an edge do not overlap.
bool Overlap(const Rect& a, const Rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

} // namespace

// Totals can only go up here; after a removal they must be rebuilt by reorder. The area is
// multiplied as long long because width times height may not fit an int.
void Region::grow(const Rect& r) {
    maxHeight_ = std::max(maxHeight_, r.height());
    area_ += (long long)r.width() * r.height();
    if (bounds_.empty()) {
        bounds_ = r;
        return;
    }
    bounds_.left = std::min(bounds_.left, r.left);
    bounds_.top = std::min(bounds_.top, r.top);
    bounds_.right = std::max(bounds_.right, r.right);
    bounds_.bottom = std::max(bounds_.bottom, r.bottom);
}

bool Region::contains(int x, int y) const {
    auto [lo, hi] = rowsNear(y, y + 1);
    for (auto it = lo; it != hi; ++it)
        if (it->contains(x, y)) return true;
    return false;
}

// The range may include rectangles that end above `top`, so callers test each one themselves. The
// iterators last only until the list changes.
std::pair<Region::Iter, Region::Iter> Region::rowsNear(int top, int bottom) const {
    // A rectangle reaching row `top` starts at most maxHeight_ rows above it.
    long long from = (long long)top - maxHeight_;
    // With a greatest height of 10 and `top` 50, the search starts at rectangles whose top is 40;
    // any that starts higher ends before row 50.
    auto lo = std::partition_point(rects_.begin(), rects_.end(),
                                   [&](const Rect& r) { return r.top < from; });
    auto hi = std::partition_point(lo, rects_.end(), [&](const Rect& r) { return r.top < bottom; });
    return {lo, hi};
}

void Region::reorder() {
    std::sort(rects_.begin(), rects_.end(), TopThenLeft);
    maxHeight_ = 0;
    bounds_ = Rect{};
    area_ = 0;
    for (const Rect& r : rects_)
        grow(r);
}

// Joins rectangles stacked directly on each other. Sorting by left, right and top makes such
// neighbours adjacent, so one pass is enough: (0,0,5,2) and (0,2,5,4) become (0,0,5,4). The
// covered area does not change, but the greatest height may, hence the reorder.
void Region::merge() {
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
    reorder();
    // The count after merging is the mark that add waits to see doubled before merging again.
    mergedAt_ = rects_.size();
}

void Region::add(const Rect& r) {
    if (r.empty()) return;
    // Keep only the parts of r that no existing rectangle covers.
    std::vector<Rect> pieces{r}, next;
    // The range is used up before anything is inserted, as an insertion may move the list and
    // leave its iterators dangling.
    auto [lo, hi] = rowsNear(r.top, r.bottom);
    for (auto it = lo; it != hi; ++it) {
        if (!Overlap(*it, r)) continue;
        next.clear();
        for (const Rect& p : pieces)
            SubtractOne(p, *it, next);
        pieces.swap(next);
        if (pieces.empty()) return;
    }
    for (const Rect& p : pieces) {
        // Inserting at the sorted position keeps rowsNear valid without a full reorder for each
        // piece.
        rects_.insert(std::upper_bound(rects_.begin(), rects_.end(), p, TopThenLeft), p);
        grow(p);
    }
    // Many small pieces: merge them now and then (each time the count has
    // doubled), which keeps the cost of merging in proportion.
    if (rects_.size() > 64 && rects_.size() >= 2 * mergedAt_) merge();
}

// Adding a region to itself is harmless: its rectangles are already covered, so nothing is
// inserted while the loop runs.
void Region::add(const Region& r) {
    for (const Rect& x : r.rects_)
        add(x);
}

void Region::subtract(const Rect& r) {
    if (r.empty() || rects_.empty()) return;
    std::vector<Rect> out;
    out.reserve(rects_.size() + 4);
    for (const Rect& e : rects_)
        SubtractOne(e, r, out);
    rects_.swap(out);
    reorder();
}

void Region::subtract(const Region& r) {
    if (r.empty() || rects_.empty()) return;
    std::vector<Rect> out, pieces, next;
    for (const Rect& e : rects_) {
        // Each rectangle is whittled down by the nearby ones of r, and the inner loop ends early
        // once nothing is left. Pieces that a given rectangle misses pass through SubtractOne
        // unchanged.
        pieces.assign(1, e);
        auto [lo, hi] = r.rowsNear(e.top, e.bottom);
        for (auto it = lo; it != hi && !pieces.empty(); ++it) {
            if (!Overlap(*it, e)) continue;
            next.clear();
            for (const Rect& p : pieces)
                SubtractOne(p, *it, next);
            pieces.swap(next);
        }
        out.insert(out.end(), pieces.begin(), pieces.end());
    }
    // Results are collected apart and swapped in last, so r may be this same region.
    rects_.swap(out);
    reorder();
}

void Region::intersect(const Rect& r) {
    std::vector<Rect> out;
    for (const Rect& e : rects_) {
        Rect i = e.intersect(r);
        if (!i.empty()) out.push_back(i);
    }
    rects_.swap(out);
    reorder();
}

void Region::intersect(const Region& r) {
    std::vector<Rect> out;
    for (const Rect& e : rects_) {
        auto [lo, hi] = r.rowsNear(e.top, e.bottom);
        for (auto it = lo; it != hi; ++it) {
            // Both lists are free of overlaps, so the pairwise intersections are too and need no
            // further cutting.
            Rect i = e.intersect(*it);
            if (!i.empty()) out.push_back(i);
        }
    }
    rects_.swap(out);
    reorder();
}

void Region::offset(int dx, int dy) {
    // A common shift changes neither order, heights nor area, so only the bounds need to follow.
    for (Rect& e : rects_)
        e = e.offset(dx, dy);
    if (!rects_.empty()) bounds_ = bounds_.offset(dx, dy);
}

} // namespace vst
