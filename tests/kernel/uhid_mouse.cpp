// bv-uhid-mouse: the virtual mouse behind /dev/uhid, so the kernel's HID stack, hidraw and udev see
// it as they would see the real mouse. Feature report requests from the kernel go to the
// VirtualMouse; faults (unplug, freeze, coming back) are injected here, on the kernel's side of
// the link, where the program under test cannot tell them from the hardware's.
//
//   bv-uhid-mouse [--state FILE] [--ready FILE] [--unplug-after N | --freeze-after N]
//                 [--come-back-after MS]
//
// Once the hidraw node exists, its path is printed and written to the --ready file. SIGTERM or
// SIGINT destroys the device and ends the program.
#include "device/virtual_mouse.h"

#include <linux/uhid.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

volatile std::sig_atomic_t g_stop = 0;

void onSignal(int)
{
    g_stop = 1;
}

struct Options {
    std::optional<fs::path> state;
    std::optional<fs::path> ready;
    std::uint64_t unplugAfter = 0;
    std::uint64_t freezeAfter = 0;
    std::optional<int> comeBackAfterMs;
};

[[noreturn]] void usage(const char* why)
{
    std::fprintf(stderr,
        "bv-uhid-mouse: %s\nusage: bv-uhid-mouse [--state FILE] [--ready FILE] "
        "[--unplug-after N | --freeze-after N] [--come-back-after MS]\n",
        why);
    std::exit(1);
}

std::uint64_t number(const char* text)
{
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 0);
    if (errno || !end || *end || text[0] == '-')
        usage("not a number");
    return value;
}

Options parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc)
            usage(("missing value for " + arg).c_str());
        const char* value = argv[++i];
        if (arg == "--state")
            o.state = value;
        else if (arg == "--ready")
            o.ready = value;
        else if (arg == "--unplug-after")
            o.unplugAfter = number(value);
        else if (arg == "--freeze-after")
            o.freezeAfter = number(value);
        else if (arg == "--come-back-after")
            o.comeBackAfterMs = static_cast<int>(number(value));
        else
            usage(("unknown option " + arg).c_str());
    }
    if (o.unplugAfter && o.freezeAfter)
        usage("--unplug-after and --freeze-after exclude each other");
    return o;
}

bool send(int fd, const uhid_event& ev)
{
    // uhid takes one whole event per write; a short write never happens for these sizes.
    return write(fd, &ev, sizeof ev) == static_cast<ssize_t>(sizeof ev);
}

bool create(int fd, const bv::VirtualMouse& mouse)
{
    uhid_event ev {};
    ev.type = UHID_CREATE2;
    auto& c = ev.u.create2;
    std::snprintf(reinterpret_cast<char*>(c.name), sizeof c.name, "Brisvane uhid mouse");
    std::snprintf(reinterpret_cast<char*>(c.phys), sizeof c.phys, "bv-uhid-mouse/input0");
    std::snprintf(reinterpret_cast<char*>(c.uniq), sizeof c.uniq, "bv-uhid-%d", static_cast<int>(getpid()));
    const auto rd = mouse.reportDescriptor();
    if (rd.size() > sizeof c.rd_data) {
        std::fprintf(stderr, "bv-uhid-mouse: report descriptor of %zu bytes does not fit uhid\n", rd.size());
        return false;
    }
    std::copy(rd.begin(), rd.end(), c.rd_data);
    c.rd_size = static_cast<std::uint16_t>(rd.size());
    c.bus = BUS_USB;
    c.vendor = bv::VirtualMouse::kVendorId;
    c.product = bv::VirtualMouse::kProductId;
    c.version = bv::VirtualMouse::kVersion;
    return send(fd, ev);
}

bool destroy(int fd)
{
    uhid_event ev {};
    ev.type = UHID_DESTROY;
    return send(fd, ev);
}

/// The hidraw node of the device made by this process (found by its uniq), waiting up to 10 s.
std::optional<std::string> findHidraw()
{
    const std::string uniq = "HID_UNIQ=bv-uhid-" + std::to_string(getpid());
    for (int attempt = 0; attempt < 200 && !g_stop; ++attempt) {
        std::error_code ec;
        for (const auto& dev : fs::directory_iterator("/sys/bus/hid/devices", ec)) {
            std::ifstream uevent(dev.path() / "uevent");
            std::string line;
            bool ours = false;
            while (std::getline(uevent, line))
                ours = ours || line == uniq;
            if (!ours)
                continue;
            std::error_code ec2;
            for (const auto& node : fs::directory_iterator(dev.path() / "hidraw", ec2))
                return "/dev/" + node.path().filename().string();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
}

void announce(const Options& o)
{
    const auto node = findHidraw();
    const std::string text = node.value_or("none");
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
    if (o.ready) {
        // Written whole then renamed, so a waiting script never reads half a line.
        const fs::path tmp = o.ready->string() + ".tmp";
        std::ofstream(tmp) << text << '\n';
        fs::rename(tmp, *o.ready);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const Options o = parse(argc, argv);
    std::optional<bv::VirtualMouse> mouse;
    try {
        if (o.state)
            mouse.emplace(*o.state);
        else
            mouse.emplace();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bv-uhid-mouse: %s\n", e.what());
        return 2;
    }

    struct sigaction sa { };
    sa.sa_handler = onSignal;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);

    const int fd = open("/dev/uhid", O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "bv-uhid-mouse: /dev/uhid: %s\n", std::strerror(errno));
        return 2;
    }
    if (!create(fd, *mouse)) {
        std::fprintf(stderr, "bv-uhid-mouse: creating the device failed: %s\n", std::strerror(errno));
        return 2;
    }

    std::uint64_t transfers = 0;
    bool faultDone = false; // faults fire once; the mouse that comes back is healthy
    bool frozen = false;
    bool present = true;
    std::optional<Clock::time_point> comeBackAt;
    bool announced = false;

    while (!g_stop) {
        const auto now = Clock::now();
        if (comeBackAt && now >= *comeBackAt) {
            comeBackAt.reset();
            if (!present) {
                if (!create(fd, *mouse)) {
                    std::fprintf(stderr, "bv-uhid-mouse: creating the device again failed\n");
                    break;
                }
                present = true;
                announced = false;
                std::fprintf(stderr, "bv-uhid-mouse: plugged in again\n");
            } else {
                frozen = false;
                std::fprintf(stderr, "bv-uhid-mouse: answering again\n");
            }
        }

        pollfd p { fd, POLLIN, 0 };
        const int r = poll(&p, 1, 100);
        if (r < 0 && errno != EINTR) {
            std::perror("bv-uhid-mouse: poll");
            break;
        }
        if (r <= 0)
            continue;
        uhid_event ev {};
        const ssize_t n = read(fd, &ev, sizeof ev);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            std::perror("bv-uhid-mouse: read");
            break;
        }

        if (ev.type == UHID_START) {
            if (!announced) {
                announced = true;
                announce(o);
            }
            continue;
        }
        if (ev.type != UHID_GET_REPORT && ev.type != UHID_SET_REPORT)
            continue; // open, close, output reports: nothing to answer
        if (frozen)
            continue; // the kernel gives up after its own timeout

        ++transfers;
        uhid_event reply {};
        if (ev.type == UHID_GET_REPORT) {
            const auto& req = ev.u.get_report;
            auto& rep = reply.u.get_report_reply;
            reply.type = UHID_GET_REPORT_REPLY;
            rep.id = req.id;
            const std::uint16_t size = mouse->featureReportSize(req.rnum);
            if (req.rtype != UHID_FEATURE_REPORT || size == 0) {
                rep.err = EIO;
            } else {
                rep.data[0] = req.rnum;
                const std::uint32_t err = mouse->getFeature(std::span<std::uint8_t>(rep.data, size));
                rep.err = static_cast<std::uint16_t>(err);
                rep.size = err ? 0 : size;
            }
        } else {
            const auto& req = ev.u.set_report;
            auto& rep = reply.u.set_report_reply;
            reply.type = UHID_SET_REPORT_REPLY;
            rep.id = req.id;
            if (req.rtype != UHID_FEATURE_REPORT || req.size > sizeof req.data) {
                rep.err = EIO;
            } else {
                const std::uint32_t err = mouse->setFeature(std::span<const std::uint8_t>(req.data, req.size));
                rep.err = static_cast<std::uint16_t>(err);
            }
        }
        if (!send(fd, reply)) {
            std::perror("bv-uhid-mouse: reply");
            break;
        }

        if (!faultDone && o.unplugAfter && transfers >= o.unplugAfter) {
            faultDone = true;
            present = false;
            (void)destroy(fd); // a failed destroy shows up as the device staying; the checks see it
            std::fprintf(
                stderr, "bv-uhid-mouse: unplugged after %llu transfers\n", static_cast<unsigned long long>(transfers));
        } else if (!faultDone && o.freezeAfter && transfers >= o.freezeAfter) {
            faultDone = true;
            frozen = true;
            std::fprintf(
                stderr, "bv-uhid-mouse: frozen after %llu transfers\n", static_cast<unsigned long long>(transfers));
        } else {
            continue;
        }
        if (o.comeBackAfterMs)
            comeBackAt = Clock::now() + std::chrono::milliseconds(*o.comeBackAfterMs);
    }

    if (present)
        (void)destroy(fd); // the kernel destroys it on close anyway
    close(fd);
    return 0;
}
