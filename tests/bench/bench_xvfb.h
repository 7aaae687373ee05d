// What the X11 benchmarks share: running on a 1920 x 1080 x 24 screen (starting
// again under a private Xvfb of that size when the display is another), and a
// bare XShmGetImage of the root window, the limit of what the server can give.
// Include after <benchmark/benchmark.h>: Xlib's macros clash with C++ names.
#pragma once
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <cstdio>
#include <cstdlib>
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

// A shared-memory image of the whole bench screen on a connection of its own.
class BareShmImage {
  public:
    BareShmImage() : d_(XOpenDisplay(nullptr)) {
        int scr = DefaultScreen(d_);
        root_ = RootWindow(d_, scr);
        img_ = XShmCreateImage(d_, DefaultVisual(d_, scr), unsigned(DefaultDepth(d_, scr)), ZPixmap,
                               nullptr, &info_, kXvfbWidth, kXvfbHeight);
        info_.shmid =
            shmget(IPC_PRIVATE, size_t(img_->bytes_per_line) * kXvfbHeight, IPC_CREAT | 0600);
        info_.shmaddr = img_->data = static_cast<char*>(shmat(info_.shmid, nullptr, 0));
        info_.readOnly = False;
        XShmAttach(d_, &info_);
        XSync(d_, False);
        shmctl(info_.shmid, IPC_RMID, nullptr);
    }
    ~BareShmImage() {
        XShmDetach(d_, &info_);
        XSync(d_, False);
        shmdt(info_.shmaddr);
        img_->data = nullptr;
        XDestroyImage(img_);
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

} // namespace vst::bench
