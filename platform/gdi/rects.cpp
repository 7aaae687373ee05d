// The rectangle helpers (SetRect, IntersectRect, PtInRect ...): plain arithmetic on
// 16-bit RECTs, right and bottom exclusive.
#include "windows.h"
#include <algorithm>

void SetRect(RECT* rc, int left, int top, int right, int bottom) {
    if (!rc) return;
    rc->left = int16_t(left);
    rc->top = int16_t(top);
    rc->right = int16_t(right);
    rc->bottom = int16_t(bottom);
}

void SetRectEmpty(RECT* rc) {
    SetRect(rc, 0, 0, 0, 0);
}

void CopyRect(RECT* dst, const RECT* src) {
    if (dst && src) *dst = *src;
}

BOOL IsRectEmpty(const RECT* rc) {
    return !rc || rc->right <= rc->left || rc->bottom <= rc->top;
}

BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b) {
    if (!dst || !a || !b) return FALSE;
    RECT r;
    r.left = std::max(a->left, b->left);
    r.top = std::max(a->top, b->top);
    r.right = std::min(a->right, b->right);
    r.bottom = std::min(a->bottom, b->bottom);
    if (IsRectEmpty(&r)) {
        SetRectEmpty(dst);
        return FALSE;
    }
    *dst = r;
    return TRUE;
}

BOOL UnionRect(RECT* dst, const RECT* a, const RECT* b) {
    if (!dst || !a || !b) return FALSE;
    bool ea = IsRectEmpty(a), eb = IsRectEmpty(b);
    if (ea && eb) {
        SetRectEmpty(dst);
        return FALSE;
    }
    if (ea) {
        *dst = *b;
        return TRUE;
    }
    if (eb) {
        *dst = *a;
        return TRUE;
    }
    RECT r;
    r.left = std::min(a->left, b->left);
    r.top = std::min(a->top, b->top);
    r.right = std::max(a->right, b->right);
    r.bottom = std::max(a->bottom, b->bottom);
    *dst = r;
    return TRUE;
}

void OffsetRect(RECT* rc, int dx, int dy) {
    if (!rc) return;
    SetRect(rc, rc->left + dx, rc->top + dy, rc->right + dx, rc->bottom + dy);
}

void InflateRect(RECT* rc, int dx, int dy) {
    if (!rc) return;
    SetRect(rc, rc->left - dx, rc->top - dy, rc->right + dx, rc->bottom + dy);
}

BOOL PtInRect(const RECT* rc, POINT pt) {
    return rc && pt.x >= rc->left && pt.x < rc->right && pt.y >= rc->top && pt.y < rc->bottom;
}

BOOL EqualRect(const RECT* a, const RECT* b) {
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right &&
           a->bottom == b->bottom;
}

// a * b / c rounded to the nearest integer (halves away from zero), in the
// 16-bit range of its time: a zero divisor or a result beyond it gives 32767
// or -32768 by the sign of the true result.
int MulDiv(int a, int b, int c) {
    long long p = (long long)a * b;
    if (c == 0) return p < 0 ? -32768 : 32767;
    bool negative = (p < 0) != (c < 0);
    long long q =
        ((p < 0 ? -p : p) + (c < 0 ? -(long long)c : c) / 2) / (c < 0 ? -(long long)c : c);
    if (negative) q = -q;
    if (q > 32767) return 32767;
    if (q < -32768) return -32768;
    return int(q);
}
