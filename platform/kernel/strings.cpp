// Strings: the lstr functions, the ANSI case and stepping helpers (Windows
// character set, single-byte), and wsprintf/wvsprintf with the Windows format:
// flags '-', '0', '#', a width and a precision, the types c d i u x X s and the
// 'l' prefix for 32-bit values. An int of the era is 16 bits, so %d, %u and %x
// print the low 16 bits of their argument; %ld and the others print a LONG
// (int32_t, read as an int). Output stops at 1024 bytes with the NUL.
#include "kernel/kernel_internal.h"
#include "windows.h"
#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr int kWsprintfMax = 1024; // bytes, the terminating NUL included

// Upper and lower case in the Windows character set: ASCII and the Latin-1
// letters (0xE0-0xFE but 0xF7 against 0xC0-0xDE but 0xD7).
unsigned char ToUpper(unsigned char c) {
    if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
    return c;
}

unsigned char ToLower(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A' + 'a';
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
    return c;
}

class Out {
  public:
    explicit Out(char* buf) : buf_(buf) {}
    void put(char c) {
        if (len_ < kWsprintfMax - 1) buf_[len_++] = c;
    }
    void repeat(char c, int n) {
        for (int i = 0; i < n; ++i)
            put(c);
    }
    int finish() {
        buf_[len_] = '\0';
        return len_;
    }

  private:
    char* buf_;
    int len_ = 0;
};

struct Spec {
    bool left = false;
    bool zero = false;
    bool alt = false;
    int width = 0;
    int precision = -1;
};

void PutPadded(Out& out, const Spec& spec, const char* prefix, const char* body, int bodyLen) {
    int prefixLen = int(std::strlen(prefix));
    int zeros = 0;
    if (spec.precision > bodyLen) zeros = spec.precision - bodyLen;
    int total = prefixLen + zeros + bodyLen;
    int pad = spec.width > total ? spec.width - total : 0;
    if (!spec.left && spec.zero && spec.precision < 0) {
        zeros += pad;
        pad = 0;
    }
    if (!spec.left) out.repeat(' ', pad);
    for (int i = 0; i < prefixLen; ++i)
        out.put(prefix[i]);
    out.repeat('0', zeros);
    for (int i = 0; i < bodyLen; ++i)
        out.put(body[i]);
    if (spec.left) out.repeat(' ', pad);
}

void PutNumber(Out& out, const Spec& spec, uint32_t magnitude, bool negative, int base,
               bool upper) {
    char digits[16];
    int n = 0;
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    do {
        digits[n++] = set[magnitude % unsigned(base)];
        magnitude /= unsigned(base);
    } while (magnitude);
    if (spec.precision == 0 && n == 1 && digits[0] == '0') n = 0; // "%.0d" of 0 prints nothing
    char body[16];
    for (int i = 0; i < n; ++i)
        body[i] = digits[n - 1 - i];
    const char* prefix = negative ? "-" : "";
    if (base == 16 && spec.alt && n > 0) prefix = upper ? "0X" : "0x";
    PutPadded(out, spec, prefix, body, n);
}

} // namespace

int lstrlen(LPCSTR s) {
    return s ? int(std::strlen(s)) : 0;
}

LPSTR lstrcpy(LPSTR dst, LPCSTR src) {
    if (!dst) return nullptr;
    std::strcpy(dst, src ? src : "");
    return dst;
}

LPSTR lstrcpyn(LPSTR dst, LPCSTR src, int size) {
    if (!dst || size <= 0) return dst;
    int i = 0;
    if (src)
        for (; i < size - 1 && src[i]; ++i)
            dst[i] = src[i];
    dst[i] = '\0';
    return dst;
}

LPSTR lstrcat(LPSTR dst, LPCSTR src) {
    if (!dst) return nullptr;
    if (src) std::strcat(dst, src);
    return dst;
}

int lstrcmp(LPCSTR a, LPCSTR b) {
    const auto* p = reinterpret_cast<const unsigned char*>(a ? a : "");
    const auto* q = reinterpret_cast<const unsigned char*>(b ? b : "");
    while (*p && *p == *q)
        ++p, ++q;
    return *p < *q ? -1 : *p > *q ? 1 : 0;
}

int lstrcmpi(LPCSTR a, LPCSTR b) {
    const auto* p = reinterpret_cast<const unsigned char*>(a ? a : "");
    const auto* q = reinterpret_cast<const unsigned char*>(b ? b : "");
    while (*p && ToLower(*p) == ToLower(*q))
        ++p, ++q;
    unsigned char x = ToLower(*p), y = ToLower(*q);
    return x < y ? -1 : x > y ? 1 : 0;
}

// With a pointer whose high word is 0 these take one character in the low byte
// and return it converted, as on Windows.
LPSTR AnsiUpper(LPSTR s) {
    if (IS_INTRESOURCE(s))
        return reinterpret_cast<LPSTR>(uintptr_t(ToUpper(uint8_t(uintptr_t(s)))));
    for (char* p = s; *p; ++p)
        *p = char(ToUpper(uint8_t(*p)));
    return s;
}

LPSTR AnsiLower(LPSTR s) {
    if (IS_INTRESOURCE(s))
        return reinterpret_cast<LPSTR>(uintptr_t(ToLower(uint8_t(uintptr_t(s)))));
    for (char* p = s; *p; ++p)
        *p = char(ToLower(uint8_t(*p)));
    return s;
}

LPSTR AnsiNext(LPCSTR s) {
    return const_cast<LPSTR>(s && *s ? s + 1 : s);
}

LPSTR AnsiPrev(LPCSTR start, LPCSTR s) {
    return const_cast<LPSTR>(s > start ? s - 1 : start);
}

int wvsprintf(LPSTR buf, LPCSTR format, va_list args) {
    if (!buf) return 0;
    Out out(buf);
    if (!format) return out.finish();
    for (const char* f = format; *f; ++f) {
        if (*f != '%') {
            out.put(*f);
            continue;
        }
        const char* start = f++;
        Spec spec;
        for (;; ++f) {
            if (*f == '-')
                spec.left = true;
            else if (*f == '0')
                spec.zero = true;
            else if (*f == '#')
                spec.alt = true;
            else
                break;
        }
        while (*f >= '0' && *f <= '9')
            spec.width = spec.width * 10 + (*f++ - '0');
        if (*f == '.') {
            ++f;
            spec.precision = 0;
            while (*f >= '0' && *f <= '9')
                spec.precision = spec.precision * 10 + (*f++ - '0');
        }
        bool isLong = false;
        if (*f == 'l' || *f == 'L') {
            isLong = true;
            ++f;
        }
        switch (*f) {
        case 'd':
        case 'i': {
            int v = va_arg(args, int);
            int32_t n = isLong ? int32_t(v) : int32_t(int16_t(v));
            uint32_t mag = n < 0 ? uint32_t(0) - uint32_t(n) : uint32_t(n);
            PutNumber(out, spec, mag, n < 0, 10, false);
            break;
        }
        case 'u':
        case 'x':
        case 'X': {
            unsigned v = va_arg(args, unsigned);
            uint32_t n = isLong ? uint32_t(v) : uint32_t(uint16_t(v));
            PutNumber(out, spec, n, false, *f == 'u' ? 10 : 16, *f == 'X');
            break;
        }
        case 'c': {
            char c = char(va_arg(args, int));
            PutPadded(out, spec, "", &c, 1);
            break;
        }
        case 's': {
            const char* s = va_arg(args, const char*);
            if (!s) s = "(null)";
            int n = 0;
            while (s[n] && (spec.precision < 0 || n < spec.precision))
                ++n;
            Spec text = spec;
            text.precision = -1;
            text.zero = false;
            PutPadded(out, text, "", s, n);
            break;
        }
        case '\0':
            // A lone '%' at the end: printed as it stands.
            for (const char* p = start; *p; ++p)
                out.put(*p);
            --f;
            break;
        default:
            // "%%" and anything unknown: the character itself.
            out.put(*f);
            break;
        }
    }
    return out.finish();
}

int wsprintf(LPSTR buf, LPCSTR format, ...) {
    va_list args;
    va_start(args, format);
    int n = wvsprintf(buf, format, args);
    va_end(args);
    return n;
}

int vst::kernel::CopyToBuffer(std::string_view s, char* buf, int size) {
    if (!buf || size <= 0) return 0;
    size_t n = std::min(s.size(), size_t(size - 1));
    std::memcpy(buf, s.data(), n);
    buf[n] = '\0';
    return int(n);
}

bool vst::kernel::EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = char(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = char(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}
