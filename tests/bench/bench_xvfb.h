// What the X11 benchmarks share: running on a 1920 x 1080 x 24 screen (starting
// again under a private Xvfb of that size when the display is another), and a
// bare XShmGetImage of the root window, the limit of what the server can give.
// Include after <benchmark/benchmark.h>: Xlib's macros clash with C++ names.
#pragma once
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>
#include <vector>

namespace vst::bench {

constexpr int kXvfbWidth = 1920, kXvfbHeight = 1080;

// True when the display is the screen the benchmarks need. Otherwise starts this
// program again under tests/kit/x11/with_xvfb.sh (VST_XVFB_SCRIPT) and does not
// return, or returns false (with a message) when that already happened or failed.
inline bool OnBenchScreen(int argc, char** argv, const char* who) {
    if (Display* d = XOpenDisplay(nullptr)) {
        int scr = DefaultScreen(d);
        bool ok = DisplayWidth(d, scr) == kXvfbWidth && DisplayHeight(d, scr) == kXvfbHeight &&
                  DefaultDepth(d, scr) == 24;
        XCloseDisplay(d);
        if (ok) return true;
    }
    if (std::getenv("VST_BENCH_IN_XVFB")) {
        std::fprintf(stderr, "%s: the private Xvfb is not 1920x1080x24\n", who);
        return false;
    }
    setenv("VST_BENCH_IN_XVFB", "1", 1);
    std::vector<char*> args{const_cast<char*>(VST_XVFB_SCRIPT), const_cast<char*>("--size"),
                            const_cast<char*>("1920x1080x24"), const_cast<char*>("--")};
    for (int i = 0; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    execv(VST_XVFB_SCRIPT, args.data());
    std::perror(who);
    return false;
}

// A shared-memory image of w x h in the screen's format, attached to the
// server (the segment goes when both sides let go of it), and its freeing.
inline XImage* MakeShmImage(Display* d, int w, int h, XShmSegmentInfo& info) {
    int scr = DefaultScreen(d);
    XImage* img = XShmCreateImage(d, DefaultVisual(d, scr), unsigned(DefaultDepth(d, scr)), ZPixmap,
                                  nullptr, &info, unsigned(w), unsigned(h));
    info.shmid = shmget(IPC_PRIVATE, size_t(img->bytes_per_line) * size_t(h), IPC_CREAT | 0600);
    info.shmaddr = img->data = static_cast<char*>(shmat(info.shmid, nullptr, 0));
    info.readOnly = False;
    XShmAttach(d, &info);
    XSync(d, False);
    shmctl(info.shmid, IPC_RMID, nullptr);
    return img;
}
inline void FreeShmImage(Display* d, XImage* img, XShmSegmentInfo& info) {
    XShmDetach(d, &info);
    XSync(d, False);
    shmdt(info.shmaddr);
    img->data = nullptr;
    XDestroyImage(img);
}

// A shared-memory image of the whole bench screen on a connection of its own.
class BareShmImage {
  public:
    BareShmImage() : d_(XOpenDisplay(nullptr)) {
        int scr = DefaultScreen(d_);
        root_ = RootWindow(d_, scr);
        img_ = MakeShmImage(d_, kXvfbWidth, kXvfbHeight, info_);
    }
    ~BareShmImage() {
        FreeShmImage(d_, img_, info_);
        XCloseDisplay(d_);
    }
    BareShmImage(const BareShmImage&) = delete;
    BareShmImage& operator=(const BareShmImage&) = delete;

    // Reads the whole root window into the image.
    void grab() { XShmGetImage(d_, root_, img_, 0, 0, AllPlanes); }
    const char* data() const { return img_->data; }

  private:
    Display* d_;
    Window root_ = 0;
    XShmSegmentInfo info_{};
    XImage* img_ = nullptr;
};

// A bare client's window of cx x cy at the screen's top left, on a connection of
// its own, drawn the least way the work allows: a scroll step is an XCopyArea
// of the part that moves plus an XShmPutImage of the uncovered strip, a full
// repaint one XShmPutImage of the window, each synced. The floor that the
// program's own scroll and repaint are measured against.
class BareWindow {
  public:
    BareWindow(int cx, int cy) : d_(XOpenDisplay(nullptr)), cx_(cx), cy_(cy) {
        int scr = DefaultScreen(d_);
        XSetWindowAttributes a{};
        a.override_redirect = True;
        a.background_pixmap = None;
        win_ = XCreateWindow(d_, RootWindow(d_, scr), 0, 0, unsigned(cx), unsigned(cy), 0,
                             CopyFromParent, InputOutput, CopyFromParent,
                             CWOverrideRedirect | CWBackPixmap, &a);
        gc_ = XCreateGC(d_, win_, 0, nullptr);
        XSetGraphicsExposures(d_, gc_, False);
        img_ = MakeShmImage(d_, cx, cy, info_);
        for (size_t i = 0; i < size_t(img_->bytes_per_line) * size_t(cy); ++i)
            img_->data[i] = char(i * 7 + (i >> 12));
    }
    ~BareWindow() {
        FreeShmImage(d_, img_, info_);
        XFreeGC(d_, gc_);
        XDestroyWindow(d_, win_);
        XCloseDisplay(d_);
    }
    BareWindow(const BareWindow&) = delete;
    BareWindow& operator=(const BareWindow&) = delete;

    // Shown on top of everything, drawn once; hidden again.
    void show() {
        XMapRaised(d_, win_);
        XSync(d_, False);
        repaint();
    }
    void hide() {
        XUnmapWindow(d_, win_);
        XSync(d_, False);
    }
    // One step of a quarter of the window down.
    void scroll() {
        int strip = cy_ / 4;
        XCopyArea(d_, win_, win_, gc_, 0, strip, unsigned(cx_), unsigned(cy_ - strip), 0, 0);
        XShmPutImage(d_, win_, gc_, img_, 0, cy_ - strip, 0, cy_ - strip, unsigned(cx_),
                     unsigned(strip), False);
        XSync(d_, False);
    }
    void repaint() {
        XShmPutImage(d_, win_, gc_, img_, 0, 0, 0, 0, unsigned(cx_), unsigned(cy_), False);
        XSync(d_, False);
    }
    // The same two, the pixels first copied into the image from a picture in
    // memory (32-bit rows `stride` pixels apart, its part at x, y shown): the
    // least a client that shows a picture larger than its window must do. The
    // step copies only the strip it uncovers.
    void scrollFrom(const uint32_t* pic, size_t stride, int x, int y) {
        int strip = cy_ / 4;
        XCopyArea(d_, win_, win_, gc_, 0, strip, unsigned(cx_), unsigned(cy_ - strip), 0, 0);
        copyRows(pic, stride, x, y, cy_ - strip, cy_);
        XShmPutImage(d_, win_, gc_, img_, 0, cy_ - strip, 0, cy_ - strip, unsigned(cx_),
                     unsigned(strip), False);
        XSync(d_, False);
    }
    void repaintFrom(const uint32_t* pic, size_t stride, int x, int y) {
        copyRows(pic, stride, x, y, 0, cy_);
        repaint();
    }

  private:
    void copyRows(const uint32_t* pic, size_t stride, int x, int y, int first, int last) {
        for (int r = first; r < last; ++r)
            std::memcpy(img_->data + size_t(r) * size_t(img_->bytes_per_line),
                        pic + size_t(y + r) * stride + size_t(x), size_t(cx_) * 4);
    }

    Display* d_;
    int cx_, cy_;
    Window win_ = 0;
    GC gc_ = nullptr;
    XShmSegmentInfo info_{};
    XImage* img_ = nullptr;
};

} // namespace vst::bench
