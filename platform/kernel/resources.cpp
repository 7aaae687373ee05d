// The resource registry: the tables the resource compiler's output registers at
// start-up, the lookup by type and name or number, the FindResource/LoadResource
// family (one resource handle per entry, made on first use, serving as both its
// HRSRC and its loaded HGLOBAL), and LoadString over the RT_STRING entries.
#include "kernel/resources.h"
#include "core/handles.h"
#include "kernel/kernel_internal.h"
#include "kernel/kernel_private.h"
#include "windows.h"
#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace vst::kernel {
namespace {

struct Table {
    const VstResource* entries;
    size_t count;
};

std::vector<Table>& Tables() {
    static std::vector<Table> tables; // filled by static initializers: made on first use
    return tables;
}

struct ResourceObj : HandleObject {
    const VstResource* entry;
    explicit ResourceObj(const VstResource* e) : entry(e) {}
};

std::map<const VstResource*, uint16_t>& HandlesOfEntries() {
    static std::map<const VstResource*, uint16_t> handles;
    return handles;
}

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

bool SameName(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (Upper(*a) != Upper(*b)) return false;
    return *a == *b;
}

// A MAKEINTRESOURCE value or "#123" as a number; false for a real name.
bool AsNumber(const char* s, uint16_t& n) {
    if (IS_INTRESOURCE(s)) {
        n = uint16_t(uintptr_t(s));
        return true;
    }
    if (s[0] != '#' || !s[1]) return false;
    unsigned v = 0;
    for (const char* p = s + 1; *p; ++p) {
        if (*p < '0' || *p > '9' || v > 0xFFFF) return false;
        v = v * 10 + unsigned(*p - '0');
    }
    if (v > 0xFFFF) return false;
    n = uint16_t(v);
    return true;
}

const VstResource* EntryOf(uint16_t h, const char* who) {
    auto* obj = HandleSpace::Get().get<ResourceObj>(HandleKind::Resource, h, who);
    return obj ? obj->entry : nullptr;
}

} // namespace

const VstResource* FindResourceEntry(const char* name, const char* type) {
    if (!name || !type) return nullptr;
    uint16_t typeNo = 0;
    if (!AsNumber(type, typeNo)) return nullptr; // only the numbered types are compiled
    uint16_t id = 0;
    bool byNumber = AsNumber(name, id);
    for (const Table& t : Tables()) {
        for (size_t i = 0; i < t.count; ++i) {
            const VstResource& r = t.entries[i];
            if (r.type != typeNo) continue;
            if (byNumber ? (!r.name && r.id == id) : (r.name && SameName(r.name, name))) return &r;
        }
    }
    return nullptr;
}

} // namespace vst::kernel

using namespace vst::kernel;

void VstRegisterResources(const VstResource* table, size_t count) {
    if (table && count) Tables().push_back(Table{table, count});
}

HRSRC FindResource(HINSTANCE, LPCSTR name, LPCSTR type) {
    const VstResource* r = FindResourceEntry(name, type);
    if (!r) return 0;
    auto& handles = HandlesOfEntries();
    auto it = handles.find(r);
    if (it != handles.end()) return it->second;
    uint16_t h =
        vst::HandleSpace::Get().add(vst::HandleKind::Resource, std::make_unique<ResourceObj>(r));
    if (h) handles[r] = h;
    return h;
}

HGLOBAL LoadResource(HINSTANCE, HRSRC res) {
    const VstResource* r = EntryOf(res, "LoadResource");
    if (!r) return 0;
    IndexResourceBytes(r->data, r->size);
    return res;
}

void* LockResource(HGLOBAL h) {
    const VstResource* r = EntryOf(h, "LockResource");
    if (!r) return nullptr;
    IndexResourceBytes(r->data, r->size);
    // Resource bytes are read-only: the program only reads them.
    return const_cast<unsigned char*>(r->data);
}

BOOL UnlockResource(HGLOBAL h) {
    EntryOf(h, "UnlockResource");
    return FALSE; // no longer locked
}

BOOL FreeResource(HGLOBAL h) {
    // Compiled resources stay for the life of the program; 0 means success.
    return EntryOf(h, "FreeResource") ? FALSE : TRUE;
}

DWORD SizeofResource(HINSTANCE, HRSRC res) {
    const VstResource* r = EntryOf(res, "SizeofResource");
    return r ? DWORD(r->size) : 0;
}

int LoadString(HINSTANCE, UINT id, LPSTR buf, int size) {
    if (!buf || size <= 0) return 0;
    buf[0] = '\0';
    const VstResource* r = FindResourceEntry(MAKEINTRESOURCE(id), RT_STRING);
    if (!r) return 0;
    const char* text = reinterpret_cast<const char*>(r->data);
    return CopyToBuffer(std::string_view(text, strnlen(text, r->size)), buf, size);
}
