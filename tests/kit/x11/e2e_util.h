// Helpers of the end-to-end tests, which run the real vistrel binary on a
// private X server: starting and ending it, finding its X windows by name,
// restoring the frame from its desktop icon, driving the Save dialog with the
// keyboard, reading image files as ImageMagick decodes them, finding an image
// on the screen, and asking whether some other client holds the pointer grab.
#pragma once
#include <gtest/gtest.h> // before Xlib, whose macros (None, Bool) clash with it
#include "x11_test_util.h"
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace vst::e2e {

using x11test::Sh;
using x11test::ShOut;
using x11test::WaitFor;

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

// Every line a shell command prints.
inline std::vector<std::string> ShLines(const std::string& cmd) {
    std::vector<std::string> lines;
    if (FILE* f = popen(cmd.c_str(), "r")) {
        char buf[512];
        while (fgets(buf, sizeof buf, f)) {
            std::string s = buf;
            while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
                s.pop_back();
            if (!s.empty()) lines.push_back(s);
        }
        pclose(f);
    }
    return lines;
}

inline std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The visible X windows of the program whose name is exactly `name`.
inline std::vector<unsigned long> VisibleWindows(const std::string& name) {
    std::vector<unsigned long> ids;
    for (const std::string& l :
         ShLines("xdotool search --onlyvisible --classname vistrel 2>/dev/null")) {
        unsigned long id = std::stoul(l);
        if (ShOut("xdotool getwindowname " + std::to_string(id) + " 2>/dev/null") == name)
            ids.push_back(id);
    }
    return ids;
}

inline Geometry GeometryOf(unsigned long id) {
    Geometry g;
    for (const std::string& l :
         ShLines("xdotool getwindowgeometry --shell " + std::to_string(id) + " 2>/dev/null")) {
        auto eq = l.find('=');
        if (eq == std::string::npos) continue;
        std::string k = l.substr(0, eq);
        int v = std::atoi(l.c_str() + eq + 1);
        if (k == "X") g.x = v;
        if (k == "Y") g.y = v;
        if (k == "WIDTH") g.width = v;
        if (k == "HEIGHT") g.height = v;
    }
    return g;
}

// A visible window of ours named `name` whose width passes `minWidth`; 0 if none
// appears within `ms`.
inline unsigned long WaitWindow(const std::string& name, int minWidth = 0, int ms = 8000) {
    unsigned long found = 0;
    WaitFor(
        [&] {
            for (unsigned long id : VisibleWindows(name))
                if (GeometryOf(id).width > minWidth) {
                    found = id;
                    return true;
                }
            return false;
        },
        ms);
    return found;
}

// Waits until a window holds the keyboard focus, so that keys typed next reach
// it (a window of ours takes the focus once the server has mapped it).
inline bool WaitFocus(unsigned long id, int ms = 5000) {
    std::string w = std::to_string(id);
    return WaitFor([&] { return ShOut("xdotool getwindowfocus 2>/dev/null") == w; }, ms);
}

// A window as WaitWindow finds it, once it also holds the focus; 0 if not.
inline unsigned long WaitFocusedWindow(const std::string& name, int minWidth = 0) {
    unsigned long id = WaitWindow(name, minWidth);
    return id && WaitFocus(id) ? id : 0;
}

inline bool WaitGone(const std::string& name, int ms = 8000) {
    return WaitFor([&] { return VisibleWindows(name).empty(); }, ms);
}

inline void Key(const std::string& keys) {
    Sh("xdotool key --clearmodifiers --delay 20 " + keys);
}

inline void Type(const std::string& text) {
    Sh("xdotool type --clearmodifiers --delay 5 " + Quote(text));
}

// Asks a window to close, as a window manager's close button does.
inline bool RequestClose(unsigned long id) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = id;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    Status ok = XSendEvent(d, id, False, NoEventMask, &e);
    XCloseDisplay(d);
    return ok != 0;
}

// True while another client holds the pointer grab (our own grab attempt fails).
inline bool PointerGrabbedElsewhere() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    int r = XGrabPointer(d, DefaultRootWindow(d), False, ButtonPressMask, GrabModeAsync,
                         GrabModeAsync, 0, 0, CurrentTime);
    if (r == GrabSuccess) XUngrabPointer(d, CurrentTime);
    XCloseDisplay(d);
    return r == AlreadyGrabbed;
}

// Gives a window the focus as a user's click would: activated through the
// window manager where one runs, focused directly where none does.
inline bool Activate(unsigned long id) {
    std::string w = std::to_string(id);
    if (!x11test::WithWindowManager()) return Sh("xdotool windowfocus " + w + " 2>/dev/null") == 0;
    Sh("xdotool windowactivate " + w + " 2>/dev/null");
    return WaitFor([&] { return ShOut("xdotool getactivewindow 2>/dev/null") == w; }, 2000);
}

// A window of ours is mapped (IsViewable) according to xwininfo.
inline bool Viewable(unsigned long id) {
    return ShOut("xwininfo -id " + std::to_string(id) + " 2>/dev/null | grep 'Map State'")
               .find("IsViewable") != std::string::npos;
}

inline bool FileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

// A file of w x h RGB triplets as a surface (0x00RRGGBB); empty when its size is
// not that.
inline Surface ReadRgbFile(const std::string& path, int w, int h) {
    std::ifstream f(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (bytes.size() != size_t(w) * size_t(h) * 3) return {};
    Surface s(w, h, 24);
    for (size_t i = 0; i < s.pixels.size(); ++i) {
        auto b = [&](size_t k) { return uint32_t(static_cast<unsigned char>(bytes[i * 3 + k])); };
        s.pixels[i] = (b(0) << 16) | (b(1) << 8) | b(2);
    }
    return s;
}

using x11test::TempDirCleanup;

// An image file as ImageMagick decodes it (0x00RRGGBB); empty when it cannot.
inline Surface DecodeWithMagick(const std::string& path) {
    std::string size = ShOut("identify -format '%w %h' " + Quote(path) + " 2>/dev/null");
    int w = 0, h = 0;
    std::istringstream(size) >> w >> h;
    if (w <= 0 || h <= 0) return {};
    std::string raw = path + ".rgb";
    if (Sh("convert " + Quote(path) + " -depth 8 rgb:" + Quote(raw) + " 2>/dev/null") != 0)
        return {};
    Surface s = ReadRgbFile(raw, w, h);
    std::remove(raw.c_str());
    return s;
}

// Writes a surface as a binary PPM (for ImageMagick to turn into other files).
inline bool WritePpm(const Surface& s, const std::string& path) {
    std::ofstream f(path, std::ios::binary);
    f << "P6\n" << s.width << " " << s.height << "\n255\n";
    for (uint32_t p : s.pixels) {
        char rgb[3] = {char(p >> 16), char(p >> 8), char(p)};
        f.write(rgb, 3);
    }
    return bool(f);
}

inline Surface Crop(const Surface& s, int x, int y, int w, int h) {
    Surface out(w, h, 24);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            out.at(i, j) = s.inside(x + i, y + j) ? s.at(x + i, y + j) : 0xff000000u;
    return out;
}

// Pixels of `want` that differ from `got` placed at (dx, dy) of it.
inline int Mismatches(const Surface& got, const Surface& want, int dx = 0, int dy = 0) {
    int bad = 0;
    for (int y = 0; y < want.height; ++y)
        for (int x = 0; x < want.width; ++x)
            if (!got.inside(x + dx, y + dy) || got.at(x + dx, y + dy) != want.at(x, y)) ++bad;
    return bad;
}

// Where `want` shows whole on `screen` (its top-left corner); (-1, -1) if nowhere.
inline Point FindOnScreen(const Surface& screen, const Surface& want) {
    if (want.width == 0 || want.height == 0) return Point{-1, -1};
    for (int y = 0; y + want.height <= screen.height; ++y)
        for (int x = 0; x + want.width <= screen.width; ++x) {
            if (screen.at(x, y) != want.at(0, 0)) continue;
            bool row = true;
            for (int i = 1; i < want.width && row; ++i)
                row = screen.at(x + i, y) == want.at(i, 0);
            if (row && Mismatches(screen, want, x, y) == 0) return Point{x, y};
        }
    return Point{-1, -1};
}

// A small hash, so that every pixel of a test image tells where it belongs.
inline uint32_t Noise(int x, int y, int seed) {
    uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(seed) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h & 0xffffff;
}

inline std::string Dir() {
    return x11test::TempDir();
}

// The root window of w x h painted with blocks of noise (seed) and a finer
// noise over them (seed + 1): any pixel out of place in a grab shows.
inline void PaintNoiseRoot(Display* dpy, int w, int h, int seed) {
    int scr = DefaultScreen(dpy);
    Window root = RootWindow(dpy, scr);
    Pixmap pm =
        XCreatePixmap(dpy, root, unsigned(w), unsigned(h), unsigned(DefaultDepth(dpy, scr)));
    XImage* img = XGetImage(dpy, pm, 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            XPutPixel(img, x, y,
                      (Noise(x / 16, y / 16, seed) & 0xf0f0f0) |
                          (Noise(x, y, seed + 1) & 0x0f0f0f));
    GC gc = XCreateGC(dpy, pm, 0, nullptr);
    XPutImage(dpy, pm, gc, img, 0, 0, 0, 0, unsigned(w), unsigned(h));
    XFreeGC(dpy, gc);
    XDestroyImage(img);
    XSetWindowBackgroundPixmap(dpy, root, pm);
    XClearWindow(dpy, root);
    XFreePixmap(dpy, pm);
    XSync(dpy, False);
}

// A 24-bit file of noise: any pixel out of place shows.
inline std::string Make24BitFile(const std::string& name, int w, int h) {
    Surface s(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            s.at(x, y) = Noise(x, y, 1);
    std::string ppm = Dir() + "/" + name + ".ppm", bmp = Dir() + "/" + name;
    if (!WritePpm(s, ppm) || Sh("convert " + ppm + " -type TrueColor BMP3:" + bmp) != 0) return "";
    return bmp;
}

// The vistrel binary running in a folder of its own (its WIN.INI there too).
class Program {
  public:
    // winIni, when given, is the WIN.INI the program starts with.
    explicit Program(const std::string& args, const std::string& winIni = "") {
        static int n = 0;
        dir_ = x11test::TempDir() + "/run" + std::to_string(++n);
        Sh("mkdir -p " + dir_ + "/windir");
        if (!winIni.empty()) std::ofstream(dir_ + "/windir/WIN.INI") << winIni;
        const char* exe = std::getenv("VST_VISTREL");
        std::string cmd =
            "sh -c " + Quote("cd " + Quote(dir_) + " && VISTREL_WINDIR=" + Quote(dir_ + "/windir") +
                             " exec " + Quote(exe ? exe : "vistrel") + " " + args + " >" +
                             Quote(dir_ + "/log") + " 2>&1");
        pid_ = x11test::Spawn(cmd);
    }
    // Ends the program as a user would, by closing the frame (the window
    // manager's close request); a sanitizer's report or an unclean exit fails.
    ~Program() {
        if (pid_ <= 0) return;
        int st = 0;
        bool ended = false;
        if (frame_ && RequestClose(frame_))
            ended = WaitFor([&] { return waitpid(pid_, &st, WNOHANG) == pid_; }, 5000);
        if (!ended) {
            x11test::Stop(pid_);
            ADD_FAILURE() << "vistrel did not end when its frame was closed";
        } else if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) {
            ADD_FAILURE() << "vistrel ended with status " << st;
        }
        std::ifstream f(dir_ + "/log");
        std::string log((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        if (log.find("Sanitizer") != std::string::npos ||
            log.find("runtime error") != std::string::npos)
            ADD_FAILURE() << "vistrel's sanitizer report:\n" << log;
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    const std::string& dir() const { return dir_; }
    bool running() const { return pid_ > 0 && kill(pid_, 0) == 0; }
    // The most memory the program has held so far (VmHWM, kB; 0 when unknown).
    long peakKb() const {
        std::ifstream f("/proc/" + std::to_string(pid_) + "/status");
        for (std::string line; std::getline(f, line);)
            if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
        return 0;
    }

    // Waits for the desktop icon and restores the frame with a double click on it;
    // the frame's X window, 0 on failure.
    unsigned long Restore() {
        unsigned long icon = WaitWindow("Vistrel", 0);
        if (!icon) return 0;
        Geometry g = GeometryOf(icon);
        Sh("xdotool mousemove " + std::to_string(g.x + g.width / 2) + " " +
           std::to_string(g.y + g.height / 2) + " click --repeat 2 --delay 100 1");
        frame_ = WaitFocusedWindow("Vistrel", 200);
        if (frame_) Sh("xdotool mousemove 1000 10"); // out of the way of what we read
        return frame_;
    }
    unsigned long frame() const { return frame_; }
    // The window whose close ends the program: the desktop icon of a copy
    // whose frame never opened.
    void closeThrough(unsigned long window) { frame_ = window; }

    // The active image through the Save dialog, with the Options frames: `keys`
    // are the mnemonics of the format and depth buttons (alt+w alt+4 ...).
    bool SaveActive(const std::string& path, const std::string& keys) {
        std::remove(path.c_str());
        Key("ctrl+s");
        if (!WaitFocusedWindow("Save Bitmap As")) return false;
        Type(path);
        Key("alt+o " + keys + " Return");
        return WaitFor(
            [&] { return FileExists(path) && VisibleWindows("Save Bitmap As").empty(); });
    }

  private:
    std::string dir_;
    pid_t pid_ = 0;
    unsigned long frame_ = 0;
};

} // namespace vst::e2e
