// The least a desktop grab to a file needs, as its own process: open the
// display, one XShmGetImage of the root window, and the same 24-bit
// bottom-up BMP that `vistrel --grab desktop --save` writes, in one write.
//   bare_grab FILE.bmp
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>
#include <vector>

// Captures the screen through a shared memory segment, repacks its 32-bit pixels as 24-bit rows in
// a buffer that already holds the headers, and writes that buffer out. The exit code is 0 on
// success, 1 when a checked step fails and 2 on wrong usage.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bare_grab FILE.bmp\n");
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 1;
    int scr = DefaultScreen(d);
    int w = DisplayWidth(d, scr), h = DisplayHeight(d, scr);
    XShmSegmentInfo info{};
    XImage* img = XShmCreateImage(d, DefaultVisual(d, scr), unsigned(DefaultDepth(d, scr)), ZPixmap,
                                  nullptr, &info, unsigned(w), unsigned(h));
    if (!img || img->bits_per_pixel != 32) return 1;
    info.shmid = shmget(IPC_PRIVATE, size_t(img->bytes_per_line) * size_t(h), IPC_CREAT | 0600);
    info.shmaddr = img->data = static_cast<char*>(shmat(info.shmid, nullptr, 0));
    info.readOnly = False;
    XShmAttach(d, &info);
    XSync(d, False);
    // The XSync above makes the server attach first; the segment marked here then vanishes once
    // both sides let go, even on an early return.
    shmctl(info.shmid, IPC_RMID, nullptr);
    if (!XShmGetImage(d, RootWindow(d, scr), img, 0, 0, AllPlanes)) return 1;
    // Rows are padded to a multiple of 4 bytes: w = 1366 gives 4098, rounded up to 4100.
    size_t row = (size_t(w) * 3 + 3) & ~size_t(3);
    std::vector<uint8_t> file(54 + row * size_t(h));
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&file[at], &v, 4); };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, uint32_t(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(w));
    put32(22, uint32_t(h));
    // The vector starts zeroed, so setting the low byte is enough for these 16-bit fields.
    file[26] = 1;
    file[28] = 24;
    put32(34, uint32_t(row * size_t(h)));
    for (int y = 0; y < h; ++y) {
        const uint8_t* from =
            reinterpret_cast<const uint8_t*>(img->data) + size_t(y) * size_t(img->bytes_per_line);
        // Screen row 0 goes last, since a positive height means bottom-up.
        uint8_t* to = &file[54 + size_t(h - 1 - y) * row];
        for (int x = 0; x < w; ++x, from += 4, to += 3) {
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
        }
    }
    int fd = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // A short write counts as failure.
    bool ok = fd >= 0 && write(fd, file.data(), file.size()) == ssize_t(file.size());
    if (fd >= 0) close(fd);
    XShmDetach(d, &info);
    shmdt(info.shmaddr);
    img->data = nullptr;
    XDestroyImage(img);
    XCloseDisplay(d);
    return ok ? 0 : 1;
}
