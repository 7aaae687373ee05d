// The one handle table of the platform.
#include "core/handles.h"
#include <algorithm>
#include <cstdio>

namespace vst {

const char* HandleKindName(HandleKind kind) {
    switch (kind) {
    case HandleKind::Free: return "free";
    case HandleKind::Global: return "global memory";
    case HandleKind::Local: return "local memory";
    case HandleKind::File: return "file";
    case HandleKind::ProcInstance: return "procedure instance";
    case HandleKind::Module: return "module";
    case HandleKind::Window: return "window";
    case HandleKind::Menu: return "menu";
    case HandleKind::Accel: return "accelerator table";
    case HandleKind::Cursor: return "cursor";
    case HandleKind::Icon: return "icon";
    case HandleKind::Dc: return "device context";
    case HandleKind::Bitmap: return "bitmap";
    case HandleKind::Brush: return "brush";
    case HandleKind::Pen: return "pen";
    case HandleKind::Font: return "font";
    case HandleKind::Palette: return "palette";
    case HandleKind::Region: return "region";
    case HandleKind::Resource: return "resource";
    }
    return "?";
}

HandleSpace& HandleSpace::Get() {
    // Never destroyed: objects still alive at exit would otherwise be destroyed
    // after the other rooms' statics they refer to.
    static HandleSpace* space = new HandleSpace;
    return *space;
}

// Tries values from next_ onward and takes the first free slot. The counter cycles through 0x20 to
// 0xFFFF, fewer than 65536 values, so a return of 0 means every one is taken; obj then still owns
// the object and destroys it on return.
uint16_t HandleSpace::add(HandleKind kind, std::unique_ptr<HandleObject> obj) {
    for (int tries = 0; tries < 65536; ++tries) {
        uint32_t v = next_;
        // Advances past taken slots too, so a handle just freed is not the next one given out.
        // After 0xFFFF comes 0x20, never 0 to 31.
        next_ = next_ >= 0xFFFF ? kFirstHandle : next_ + 1;
        if (slots_[v].kind == HandleKind::Free) {
            slots_[v].kind = kind;
            slots_[v].obj = std::move(obj);
            byKind_[size_t(kind)].insert(uint16_t(v));
            return uint16_t(v);
        }
    }
    return 0;
}

bool HandleSpace::remove(HandleKind kind, uint16_t h, const char* who) {
    // Zero is recorded as bad here, whereas find lets it pass silently.
    if (h == 0 || slots_[h].kind != kind) {
        recordBad(who, kind, h);
        return false;
    }
    // Move the object out first: its destructor may free further handles.
    std::unique_ptr<HandleObject> obj = std::move(slots_[h].obj);
    slots_[h].kind = HandleKind::Free;
    byKind_[size_t(kind)].erase(h);
    // The slot is already free and unlisted, so a destructor that removes this same handle again
    // gets false instead of a second destruction.
    obj.reset();
    return true;
}

// The table keeps ownership: the pointer is good only until remove is called for the handle.
HandleObject* HandleSpace::find(HandleKind kind, uint16_t h, const char* who) {
    if (h == 0) return nullptr;
    if (slots_[h].kind != kind) {
        recordBad(who, kind, h);
        return nullptr;
    }
    return slots_[h].obj.get();
}

HandleObject* HandleSpace::peek(HandleKind kind, uint16_t h) const {
    if (h == 0 || slots_[h].kind != kind) return nullptr;
    return slots_[h].obj.get();
}

// Needs no range check, since the table has a slot for each 16-bit value.
HandleKind HandleSpace::kindOf(uint16_t h) const {
    return slots_[h].kind;
}

std::vector<uint16_t> HandleSpace::live(HandleKind kind) const {
    // add files handles only under their own kind and remove just erases them, so free slots are
    // found by scanning the table.
    if (kind == HandleKind::Free) {
        std::vector<uint16_t> out;
        for (uint32_t v = 1; v < slots_.size(); ++v)
            if (slots_[v].kind == kind) out.push_back(uint16_t(v));
        return out;
    }
    const std::set<uint16_t>& of = byKind_[size_t(kind)];
    // A copy, so the caller may add or remove handles while walking it.
    return std::vector<uint16_t>(of.begin(), of.end());
}

size_t HandleSpace::liveCount(HandleKind kind) const {
    if (kind == HandleKind::Free)
        return size_t(std::count_if(slots_.begin(), slots_.end(),
                                    [](const Slot& s) { return s.kind == HandleKind::Free; }));
    return byKind_[size_t(kind)].size();
}

void HandleSpace::recordBad(const char* who, HandleKind kind, uint16_t h) {
    char buf[160];
    // Gives, for example, "IsMenu: bad menu handle 0x0041 (slot holds free)"; a longer text is cut
    // to 159 characters.
    std::snprintf(buf, sizeof buf, "%s: bad %s handle 0x%04X (slot holds %s)", who ? who : "?",
                  HandleKindName(kind), h, HandleKindName(slots_[h].kind));
    bad_.push_back(buf);
}

} // namespace vst
