// The handle space: every handle the program sees (windows, memory blocks, GDI
// objects, device contexts, files, menus, procedure instances ...) is a 16-bit
// value naming a slot of one table. A slot records its kind and the object.
// Values are handed out round-robin and not reused until the counter wraps, so a
// stale handle finds a free or different slot: lookups then fail, as Windows
// fails, and the failure is recorded for tests to read (BadHandles()).
#pragma once
#include <array>
#include <cstdint>
#include <set>
#include <memory>
#include <string>
#include <vector>

namespace vst {

enum class HandleKind : uint8_t {
    Free = 0,
    Global,
    Local,
    File,
    ProcInstance,
    Module,
    Window,
    Menu,
    Accel,
    Cursor,
    Icon,
    Dc,
    Bitmap,
    Brush,
    Pen,
    Font,
    Palette,
    Region,
    Resource, // a found or loaded resource (HRSRC and its HGLOBAL); not the program's to free
};
const char* HandleKindName(HandleKind kind);

// Base of every object held in the handle space.
struct HandleObject {
    virtual ~HandleObject() = default;
};

class HandleSpace {
  public:
    static HandleSpace& Get();

    // Takes the object; returns its handle, 0 when the table is full.
    uint16_t add(HandleKind kind, std::unique_ptr<HandleObject> obj);
    // Frees the slot and destroys its object; false for a bad handle (recorded).
    bool remove(HandleKind kind, uint16_t h, const char* who);
    // The object of a live handle of that kind, else nullptr (recorded as bad
    // unless h is 0, which is simply "none").
    HandleObject* find(HandleKind kind, uint16_t h, const char* who);
    // Like find but records nothing (probing, e.g. IsWindow).
    HandleObject* peek(HandleKind kind, uint16_t h) const;
    HandleKind kindOf(uint16_t h) const;

    template <class T> T* get(HandleKind kind, uint16_t h, const char* who) {
        return static_cast<T*>(find(kind, h, who));
    }

    // Live handles of a kind, in order of their values.
    std::vector<uint16_t> live(HandleKind kind) const;
    size_t liveCount(HandleKind kind) const;

    // Bad-handle records: "who: kind handle 0x1234" lines.
    const std::vector<std::string>& badHandles() const { return bad_; }
    void clearBadHandles() { bad_.clear(); }
    void recordBad(const char* who, HandleKind kind, uint16_t h);

  private:
    struct Slot {
        HandleKind kind = HandleKind::Free;
        std::unique_ptr<HandleObject> obj;
    };
    std::vector<Slot> slots_ = std::vector<Slot>(65536);
    // The live handles of each kind, so that a walk over one kind (the open
    // files on every open, the windows of a class) does not scan the table.
    static constexpr size_t kKinds = size_t(HandleKind::Resource) + 1;
    std::array<std::set<uint16_t>, kKinds> byKind_;
    // Values below 32 are never handles: LoadLibrary and WinExec report errors
    // with them, so an instance or module handle must be at least 32.
    static constexpr uint32_t kFirstHandle = 0x20;
    uint32_t next_ = kFirstHandle;
    std::vector<std::string> bad_;
};

} // namespace vst
