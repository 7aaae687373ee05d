// The screenshot portal over the session bus (sd-bus): the Screenshot
// interface's version is asked first (which tells whether a portal and the
// interface are there at all), the Request object's Response signal is
// subscribed before the call (with a handle_token of ours, so its path is known
// in advance, and only from the peer that owns the portal's name), then the
// call, then the wait for the one answer. A response of 0
// names a PNG file by URI, read and decoded here and left where it is.
#include "display/x11/x11_portal.h"
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

namespace vst::display::x11 {

namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kScreenshot = "org.freedesktop.portal.Screenshot";
constexpr const char* kRequest = "org.freedesktop.portal.Request";

struct BusClose {
    void operator()(sd_bus* b) const { sd_bus_flush_close_unref(b); }
};
struct SlotUnref {
    void operator()(sd_bus_slot* s) const { sd_bus_slot_unref(s); }
};
struct MessageUnref {
    void operator()(sd_bus_message* m) const { sd_bus_message_unref(m); }
};
using Bus = std::unique_ptr<sd_bus, BusClose>;
using Slot = std::unique_ptr<sd_bus_slot, SlotUnref>;
using Message = std::unique_ptr<sd_bus_message, MessageUnref>;

struct BusError {
    sd_bus_error e = SD_BUS_ERROR_NULL;
    ~BusError() { sd_bus_error_free(&e); }
    bool is(const char* name) const { return sd_bus_error_has_name(&e, name); }
    std::string text() const { return e.message ? e.message : e.name ? e.name : "no reason given"; }
};

// What the Response signal said.
struct Answer {
    bool done = false;
    uint32_t code = 2;
    std::string uri;
};

int OnResponse(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto* a = static_cast<Answer*>(userdata);
    if (a->done) return 0;
    a->done = true;
    if (sd_bus_message_read(m, "u", &a->code) < 0) {
        a->code = 2;
        return 0;
    }
    if (sd_bus_message_enter_container(m, 'a', "{sv}") < 0) return 0;
    while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
        const char* key = nullptr;
        if (sd_bus_message_read(m, "s", &key) < 0) break;
        if (key && std::strcmp(key, "uri") == 0 &&
            sd_bus_message_enter_container(m, 'v', "s") > 0) {
            const char* uri = nullptr;
            if (sd_bus_message_read(m, "s", &uri) >= 0 && uri) a->uri = uri;
            sd_bus_message_exit_container(m);
        } else if (sd_bus_message_skip(m, "v") < 0) {
            break;
        }
        sd_bus_message_exit_container(m);
    }
    return 0;
}

// The part of a request's path that names us: the unique name without its
// colon, dots made underscores.
std::string SenderPart(sd_bus* bus) {
    const char* unique = nullptr;
    if (sd_bus_get_unique_name(bus, &unique) < 0 || !unique) return {};
    std::string s(unique[0] == ':' ? unique + 1 : unique);
    for (char& c : s)
        if (c == '.') c = '_';
    return s;
}

// The file the portal named, whole, within the size limit.
bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
              uint64_t(st.st_size) <= kMaxPortalFileBytes;
    if (ok) {
        bytes.resize(size_t(st.st_size));
        size_t at = 0;
        while (at < bytes.size()) {
            ssize_t n = read(fd, bytes.data() + at, bytes.size() - at);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            at += size_t(n);
        }
        bytes.resize(at);
        ok = at > 0;
    }
    close(fd);
    return ok;
}

// Asks the portal whether it offers Screenshot at all; false with the reason.
bool HasScreenshot(sd_bus* bus, std::string& error) {
    BusError e;
    uint32_t version = 0;
    if (sd_bus_get_property_trivial(bus, kPortal, kPortalPath, kScreenshot, "version", &e.e, 'u',
                                    &version) >= 0)
        return true;
    if (e.is(SD_BUS_ERROR_SERVICE_UNKNOWN) || e.is(SD_BUS_ERROR_NAME_HAS_NO_OWNER))
        error = "No screenshot portal runs on this desktop's session bus\n(xdg-desktop-portal), "
                "so Vistrel cannot read the screen.";
    else if (e.is(SD_BUS_ERROR_INVALID_ARGS) || e.is(SD_BUS_ERROR_UNKNOWN_INTERFACE) ||
             e.is(SD_BUS_ERROR_UNKNOWN_PROPERTY) || e.is(SD_BUS_ERROR_UNKNOWN_OBJECT) ||
             e.is(SD_BUS_ERROR_UNKNOWN_METHOD))
        error = "This desktop's portal offers no screenshots\n(it has no Screenshot interface), "
                "so Vistrel cannot read the screen.";
    else
        error = "The desktop's screenshot portal did not answer:\n" + e.text();
    return false;
}

// The unique name that owns the portal's name now: only its Response counts.
std::string PortalOwner(sd_bus* bus) {
    BusError e;
    sd_bus_message* raw = nullptr;
    if (sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus", "GetNameOwner", &e.e, &raw, "s", kPortal) < 0)
        return {};
    Message reply(raw);
    const char* owner = nullptr;
    if (sd_bus_message_read(reply.get(), "s", &owner) < 0 || !owner) return {};
    return owner;
}

} // namespace

bool PortalScreenshot(Surface& out, std::string& error, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    sd_bus* raw = nullptr;
    int r = sd_bus_open_user(&raw);
    Bus bus(raw);
    if (r < 0) {
        error = std::string("There is no session bus to ask the desktop for a screenshot\n(") +
                std::strerror(-r) + "), so Vistrel cannot read the screen.";
        return false;
    }
    if (!HasScreenshot(bus.get(), error)) return false;

    static unsigned serial = 0;
    std::string token = "vistrel" + std::to_string(getpid()) + "_" + std::to_string(++serial);
    std::string handle =
        std::string(kPortalPath) + "/request/" + SenderPart(bus.get()) + "/" + token;
    // The version asked above started the portal if it was not running: its
    // owner is known, and a Response from any other peer is not listened to.
    std::string owner = PortalOwner(bus.get());
    const char* sender = owner.empty() ? nullptr : owner.c_str();
    Answer answer;
    sd_bus_slot* rawSlot = nullptr;
    r = sd_bus_match_signal(bus.get(), &rawSlot, sender, handle.c_str(), kRequest, "Response",
                            OnResponse, &answer);
    Slot slot(rawSlot);
    if (r < 0) {
        error = std::string("Vistrel could not wait for the desktop's screenshot\n(") +
                std::strerror(-r) + ").";
        return false;
    }

    sd_bus_message* rawCall = nullptr;
    r = sd_bus_message_new_method_call(bus.get(), &rawCall, kPortal, kPortalPath, kScreenshot,
                                       "Screenshot");
    Message call(rawCall);
    if (r >= 0) r = sd_bus_message_append(call.get(), "s", "");
    if (r >= 0) r = sd_bus_message_open_container(call.get(), 'a', "{sv}");
    if (r >= 0) r = sd_bus_message_append(call.get(), "{sv}", "handle_token", "s", token.c_str());
    if (r >= 0) r = sd_bus_message_append(call.get(), "{sv}", "interactive", "b", 0);
    if (r >= 0) r = sd_bus_message_close_container(call.get());
    BusError callError;
    sd_bus_message* rawReply = nullptr;
    if (r >= 0)
        r = sd_bus_call(bus.get(), call.get(), uint64_t(timeoutMs) * 1000, &callError.e, &rawReply);
    Message reply(rawReply);
    if (r < 0) {
        error = "The desktop's screenshot portal refused the request:\n" + callError.text();
        return false;
    }
    const char* path = nullptr;
    Slot otherSlot;
    if (sd_bus_message_read(reply.get(), "o", &path) >= 0 && path && handle != path) {
        // A portal older than handle_token: its own path, subscribed now.
        sd_bus_slot* s = nullptr;
        if (sd_bus_match_signal(bus.get(), &s, sender, path, kRequest, "Response", OnResponse,
                                &answer) >= 0)
            otherSlot.reset(s);
        handle = path;
    }

    while (!answer.done) {
        r = sd_bus_process(bus.get(), nullptr);
        if (r < 0) {
            error = std::string("The session bus failed while Vistrel waited for the "
                                "screenshot\n(") +
                    std::strerror(-r) + ").";
            return false;
        }
        if (r > 0) continue;
        auto now = Clock::now();
        if (now >= deadline) {
            sd_bus_call_method(bus.get(), kPortal, handle.c_str(), kRequest, "Close", nullptr,
                               nullptr, "");
            error = "The desktop did not hand over the screenshot in time.";
            return false;
        }
        auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - now).count();
        sd_bus_wait(bus.get(), uint64_t(left));
    }

    if (answer.code == 1) {
        error = "The screenshot was cancelled, so nothing was grabbed.";
        return false;
    }
    if (answer.code != 0) {
        error = "The desktop refused the screenshot, so nothing was grabbed.";
        return false;
    }
    std::string file = FileUriPath(answer.uri);
    std::vector<uint8_t> bytes;
    if (file.empty() || !ReadFile(file, bytes)) {
        error = "The desktop's screenshot could not be read\n(" +
                (answer.uri.empty() ? std::string("no file named") : answer.uri) + ").";
        return false;
    }
    if (!PortalPngToSurface(bytes, out)) {
        error = "The desktop's screenshot is not a picture Vistrel can read\n(" + answer.uri + ").";
        return false;
    }
    return true;
}

} // namespace vst::display::x11
