// SHELL: files dropped from other programs. A window that calls
// DragAcceptFiles carries WS_EX_ACCEPTFILES, and its top-level surface tells the
// backend it takes files. A drop event from the backend becomes an HDROP (a
// global block holding the point and the names) posted with WM_DROPFILES to
// the window under the point that takes files, or its nearest ancestor that
// does; the backend learns whether the files were taken from the answer of
// that window's procedure (0: taken) once the message is dispatched.
#include "shell/shell_internal.h"
#include "core/backend.h"
#include "user/core/upcalls.h"
#include "user/core/user_internal.h"
#include "shellapi.h"
#include <cstring>
#include <string>
#include <vector>

namespace vst::shell {

namespace {

// The HDROP's block: this header, then each name with its NUL, then a NUL.
struct DropHeader {
    uint32_t magic;
    uint32_t nFiles;
    uint32_t cbNames; // bytes of the names after the header
    int32_t x, y;     // client coordinates of the window that got it
    uint32_t fNonClient;
};
constexpr uint32_t kDropMagic = 0x504F5244; // "DROP"

struct Pending {
    HDROP hDrop;
    uint32_t requestId;
};

std::vector<Pending>& PendingList() {
    static std::vector<Pending> list;
    return list;
}

// The window that takes files dropped at a screen point: the window there, or
// its nearest ancestor (a desktop icon's title: the icon's window) with
// WS_EX_ACCEPTFILES; 0 when none, or when it is disabled (a modal dialog runs).
HWND DropTargetAt(Point pos) {
    POINT pt{int16_t(pos.x), int16_t(pos.y)};
    user::Window* w = user::PeekWnd(WindowFromPoint(pt));
    while (w && !(w->exStyle & WS_EX_ACCEPTFILES)) {
        if (w->parent)
            w = user::PeekWnd(w->parent);
        else
            w = user::PeekWnd(w->owner);
    }
    if (!w || !IsWindowEnabled(w->hwnd)) return 0;
    return w->hwnd;
}

bool DropWanted(display::SurfaceId, Point pos) {
    return DropTargetAt(pos) != 0;
}

// A locked view of an HDROP's block; null header for anything else.
class DropView {
  public:
    explicit DropView(HDROP h) : h_(h) {
        void* p = h ? GlobalLock(h) : nullptr;
        if (!p) return;
        locked_ = true;
        DWORD size = GlobalSize(h);
        auto* hd = static_cast<DropHeader*>(p);
        if (size < sizeof(DropHeader) || hd->magic != kDropMagic ||
            hd->cbNames > size - sizeof(DropHeader))
            return;
        header_ = hd;
    }
    ~DropView() {
        if (locked_) GlobalUnlock(h_);
    }
    DropView(const DropView&) = delete;
    DropView& operator=(const DropView&) = delete;

    const DropHeader* header() const { return header_; }
    // Name iFile, or null when there is none.
    const char* name(uint32_t iFile) const {
        if (!header_ || iFile >= header_->nFiles) return nullptr;
        const char* p = reinterpret_cast<const char*>(header_ + 1);
        const char* end = p + header_->cbNames;
        for (uint32_t i = 0; i < iFile && p < end; ++i)
            p += std::strlen(p) + 1;
        return p < end ? p : nullptr;
    }

  private:
    HDROP h_;
    bool locked_ = false;
    const DropHeader* header_ = nullptr;
};

HDROP MakeDrop(HWND hwnd, Point pos, const std::vector<std::string>& paths) {
    size_t cbNames = 1;
    for (const std::string& p : paths)
        cbNames += p.size() + 1;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_SHARE,
                            DWORD(sizeof(DropHeader) + cbNames));
    if (!h) return 0;
    auto* hd = static_cast<DropHeader*>(GlobalLock(h));
    if (!hd) {
        GlobalFree(h);
        return 0;
    }
    POINT pt{int16_t(pos.x), int16_t(pos.y)};
    ScreenToClient(hwnd, &pt);
    RECT rc;
    GetClientRect(hwnd, &rc);
    hd->magic = kDropMagic;
    hd->nFiles = uint32_t(paths.size());
    hd->cbNames = uint32_t(cbNames);
    hd->x = pt.x;
    hd->y = pt.y;
    hd->fNonClient = PtInRect(&rc, pt) ? 0 : 1;
    char* out = reinterpret_cast<char*>(hd + 1);
    for (const std::string& p : paths) {
        std::memcpy(out, p.c_str(), p.size() + 1);
        out += p.size() + 1;
    }
    GlobalUnlock(h);
    return HDROP(h);
}

void DropFiles(const display::Event& ev) {
    display::Backend& be = display::CurrentBackend();
    std::vector<std::string> paths;
    for (const std::string& p : ev.paths)
        if (!p.empty() && p.find('\0') == std::string::npos) paths.push_back(p);
    HWND hwnd = paths.empty() ? 0 : DropTargetAt(ev.pos);
    HDROP hDrop = hwnd ? MakeDrop(hwnd, ev.pos, paths) : 0;
    if (!hDrop) {
        be.dropFinished(ev.requestId, false);
        return;
    }
    PendingList().push_back(Pending{hDrop, ev.requestId});
    PostMessage(hwnd, WM_DROPFILES, hDrop, 0);
}

void DropDispatched(HDROP hDrop, LRESULT result) {
    auto& list = PendingList();
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->hDrop == hDrop) {
            uint32_t id = it->requestId;
            list.erase(it);
            display::CurrentBackend().dropFinished(id, result == 0);
            return;
        }
}

} // namespace

void InitShell() {
    PendingList().clear();
    user::UpperParts().dropFiles = DropFiles;
    user::UpperParts().dropDispatched = DropDispatched;
    if (display::HasBackend()) display::CurrentBackend().setDropProbe(DropWanted);
}

size_t PendingDrops() {
    return PendingList().size();
}

} // namespace vst::shell

using namespace vst;

void DragAcceptFiles(HWND hwnd, BOOL fAccept) {
    user::Window* w = user::Wnd(hwnd, "DragAcceptFiles");
    if (!w) return;
    if (fAccept)
        w->exStyle |= WS_EX_ACCEPTFILES;
    else
        w->exStyle &= ~DWORD(WS_EX_ACCEPTFILES);
    user::Window* top = user::TopOf(w);
    if (top && top->surface)
        display::CurrentBackend().setSurfaceAcceptsDrops(top->surface, user::TreeAcceptsFiles(top));
}

UINT DragQueryFile(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cb) {
    shell::DropView view(hDrop);
    if (!view.header()) return 0;
    if (iFile == 0xFFFF) return UINT(view.header()->nFiles);
    const char* name = view.name(iFile);
    if (!name) return 0;
    UINT len = UINT(std::strlen(name));
    if (!lpszFile) return len;
    if (cb == 0) return 0;
    UINT n = len < cb - 1 ? len : cb - 1;
    std::memcpy(lpszFile, name, n);
    lpszFile[n] = 0;
    return n;
}

BOOL DragQueryPoint(HDROP hDrop, POINT* lppt) {
    shell::DropView view(hDrop);
    if (!view.header() || !lppt) return FALSE;
    lppt->x = int16_t(view.header()->x);
    lppt->y = int16_t(view.header()->y);
    return view.header()->fNonClient ? FALSE : TRUE;
}

void DragFinish(HDROP hDrop) {
    {
        shell::DropView view(hDrop);
        if (!view.header()) return;
    }
    GlobalFree(hDrop);
}
