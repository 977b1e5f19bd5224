// The X11 focus watcher; built into its own library (bvcore_x11) so that only the programs that
// watch the focus link libxcb.
#include "platform/focus_watcher.h"
#include "platform/running_programs.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace bv::platform {

namespace {

// libxcb replies are malloc'd blocks, so they are released with free; Reply lets every early
// return release its reply.
struct ReplyDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, ReplyDeleter>;

// Passing 0 as only_if_exists makes the server create an atom it does not know yet; a failed
// request gives XCB_ATOM_NONE, which Supports treats as unsupported.
xcb_atom_t Intern(xcb_connection_t* c, std::string_view name)
{
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// The 32-bit items of a property, empty when it is missing or of another kind. `most` counts items.
std::vector<std::uint32_t> Cardinals(
    xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type, std::uint32_t most = 1024)
{
    // `most` is the request's long_length, which counts 32-bit units, so the default 1024 reads at
    // most 4096 bytes from offset 0.
    std::vector<std::uint32_t> items;
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, most), nullptr));
    if (!reply || reply->format != 32)
        return items;
    const auto* data = static_cast<const std::uint8_t*>(xcb_get_property_value(reply.get()));
    const int length = xcb_get_property_value_length(reply.get());
    // Only whole 4-byte groups are decoded, and a group SingleCardinal gives nothing for is left
    // out: a 12-byte value gives up to three items, read at offsets 0, 4 and 8.
    for (int at = 0; at + 4 <= length; at += 4)
        if (auto v = SingleCardinal(reply->format, std::span<const std::uint8_t>(data + at, 4)))
            items.push_back(*v);
    return items;
}

// A window's title: UTF-8 from _NET_WM_NAME, else Latin-1 from WM_NAME; empty when it has neither.
std::string WindowTitle(xcb_connection_t* c, xcb_window_t window, xcb_atom_t netName, xcb_atom_t utf8)
{
    // _NET_WM_NAME as UTF8_STRING is tried first, then WM_NAME as STRING; a property that is
    // missing, not 8-bit, of another type or empty falls through to the next try.
    for (const bool net : { true, false }) {
        const xcb_atom_t property = net ? netName : static_cast<xcb_atom_t>(XCB_ATOM_WM_NAME);
        const xcb_atom_t type = net ? utf8 : static_cast<xcb_atom_t>(XCB_ATOM_STRING);
        Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 256), nullptr));
        if (!reply || reply->format != 8 || reply->type != type)
            continue;
        const auto* data = static_cast<const unsigned char*>(xcb_get_property_value(reply.get()));
        const int length = xcb_get_property_value_length(reply.get());
        std::string title;
        for (int i = 0; i < length; ++i) {
            const unsigned char ch = data[i];
            // A Latin-1 byte above 0x7F becomes two UTF-8 bytes: 0xE9 gives 0xC0|(0xE9>>6) = 0xC3
            // and 0x80|(0xE9&0x3F) = 0xA9.
            if (net || ch < 0x80) {
                title += static_cast<char>(ch);
            } else {
                title += static_cast<char>(0xC0 | (ch >> 6));
                title += static_cast<char>(0x80 | (ch & 0x3F));
            }
        }
        if (!title.empty())
            return title;
    }
    return {};
}

struct Display {
    xcb_connection_t* Connection = nullptr;
    xcb_window_t Root = 0;
};

// Opens $DISPLAY's screen; null Connection and the reason in `error` when it cannot. `what` ends
// the message for a missing display ("to tell which window has the focus").
Display OpenDisplay(std::string& error, const std::string& what)
{
    const char* display = std::getenv("DISPLAY");
    // Checked before connecting so that a Wayland session without an X display gets its own
    // message instead of a connect failure.
    if (!display || !*display) {
        error = std::getenv("WAYLAND_DISPLAY")
            ? "This Wayland desktop does not tell other programs " + what + " (there is no X display)."
            : "There is no X display to tell " + what + ".";
        return {};
    }
    int screenNumber = 0;
    // With a null name xcb_connect reads DISPLAY itself and reports which screen it names.
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    // xcb_connect returns a connection object even when it fails, so it is disconnected before
    // returning.
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        error = std::string("The X display ") + display + " could not be opened.";
        return {};
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Steps the roots iterator to the named screen: ":0.1" gives screenNumber 1 and one step; when
    // the server lists fewer screens, rem reaches 0.
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem) {
        xcb_disconnect(c);
        error = std::string("The X display ") + display + " has no such screen.";
        return {};
    }
    // The caller owns the returned connection and must disconnect it.
    return { c, it.data->root };
}

// Takes ownership of the connection and disconnects it when destroyed; Dispatch sees changes only
// because StartFocusWatcher selected property-change events on the root first.
class X11FocusWatcher final : public FocusWatcher {
public:
    X11FocusWatcher(xcb_connection_t* c, xcb_window_t root, xcb_atom_t active, xcb_atom_t pid, Handler handler)
        : FConnection(c)
        , FRoot(root)
        , FActive(active)
        , FPid(pid)
        , FHandler(std::move(handler))
    {
        FLast = FocusedProgram();
    }
    ~X11FocusWatcher() override { xcb_disconnect(FConnection); }

    std::string FocusedProgram() override
    {
        // Reads _NET_ACTIVE_WINDOW from the root, then that window's _NET_WM_PID; no active
        // window, no pid or a pid of 0 each give an empty name.
        const auto windows = Cardinals(FConnection, FRoot, FActive, XCB_ATOM_WINDOW);
        if (windows.empty() || windows[0] == XCB_WINDOW_NONE)
            return {};
        const auto pids = Cardinals(FConnection, windows[0], FPid, XCB_ATOM_CARDINAL);
        return pids.empty() || pids[0] == 0 ? std::string() : ProgramOfProcess(pids[0]);
    }

    // The caller waits for this descriptor to become readable and then calls Dispatch.
    int WaitHandle() const override { return xcb_get_file_descriptor(FConnection); }

    bool Dispatch() override
    {
        bool changed = false;
        // Drains every queued event without blocking, so several active-window changes in one
        // batch lead to one lookup afterwards.
        while (xcb_generic_event_t* event = xcb_poll_for_event(FConnection)) {
            // The top bit of response_type marks an event sent by another client, so it is masked
            // off before the type is compared.
            if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY) {
                const auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
                if (notify->window == FRoot && notify->atom == FActive)
                    changed = true;
            }
            // Every event is freed here, whatever its kind.
            std::free(event);
        }
        // Checked after draining, since polling returns null both for an empty queue and for a
        // broken connection.
        if (xcb_connection_has_error(FConnection)) {
            FError = "The connection to the X display was lost; the focused program cannot be seen.";
            return false;
        }
        // The handler runs only when the focused program's name actually changed; false is
        // returned only for a lost connection.
        if (changed) {
            std::string program = FocusedProgram();
            if (program != FLast) {
                FLast = program;
                FHandler(program);
            }
        }
        return true;
    }

    const std::string& Error() const override { return FError; }

private:
    xcb_connection_t* FConnection;
    xcb_window_t FRoot;
    xcb_atom_t FActive;
    xcb_atom_t FPid;
    Handler FHandler;
    std::string FLast;
    std::string FError;
};

} // namespace

namespace {

// Whether the window manager names `feature` among what it supports.
bool Supports(xcb_connection_t* c, xcb_window_t root, xcb_atom_t feature)
{
    // An atom that could not be interned counts as unsupported.
    if (feature == XCB_ATOM_NONE)
        return false;
    const auto features = Cardinals(c, root, Intern(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM);
    return std::find(features.begin(), features.end(), feature) != features.end();
}

} // namespace

FocusWatchStart StartFocusWatcher(FocusWatcher::Handler handler)
{
    FocusWatchStart start;
    const auto [c, root] = OpenDisplay(start.Error, "which window has the focus");
    if (!c)
        return start;
    const xcb_atom_t active = Intern(c, "_NET_ACTIVE_WINDOW");
    const xcb_atom_t pid = Intern(c, "_NET_WM_PID");
    // Asking _NET_SUPPORTED first turns a window manager that never sets _NET_ACTIVE_WINDOW into
    // an error now, instead of a watcher that never fires.
    if (!Supports(c, root, active)) {
        xcb_disconnect(c);
        start.Error = "The window manager does not tell which window has the focus (_NET_ACTIVE_WINDOW).";
        return start;
    }
    // Selecting property changes on the root makes the server send the PropertyNotify events
    // Dispatch looks for; the flush sends the request before anyone waits on the descriptor.
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    // From here on the watcher owns the connection.
    start.Watcher = std::make_unique<X11FocusWatcher>(c, root, active, pid, std::move(handler));
    return start;
}

ProgramWindowList ListProgramWindows()
{
    ProgramWindowList list;
    const auto [c, root] = OpenDisplay(list.Error, "which programs have a window");
    if (!c)
        return list;
    const xcb_atom_t clients = Intern(c, "_NET_CLIENT_LIST");
    const xcb_atom_t pid = Intern(c, "_NET_WM_PID");
    const xcb_atom_t name = Intern(c, "_NET_WM_NAME");
    const xcb_atom_t utf8 = Intern(c, "UTF8_STRING");
    const xcb_atom_t icon = Intern(c, "_NET_WM_ICON");
    if (!Supports(c, root, clients)) {
        xcb_disconnect(c);
        list.Error = "The window manager does not list the open windows (_NET_CLIENT_LIST).";
        return list;
    }
    // The list icon's size; an icon as large as the largest PickWindowIcon takes is 4 MiB.
    constexpr int kIconSize = 32;
    // Two leading items for width and height plus 1024 × 1024 pixels, the largest icon fetched.
    constexpr std::uint32_t kIconItems = 2 + 1024 * 1024;
    for (const std::uint32_t window : Cardinals(c, root, clients, XCB_ATOM_WINDOW)) {
        ProgramWindow w;
        // Only the first item of _NET_WM_PID is asked for; a window without one gets Pid 0 and no
        // Program, yet it is still listed with its title and icon.
        const auto pids = Cardinals(c, window, pid, XCB_ATOM_CARDINAL, 1);
        w.Pid = pids.empty() ? 0 : pids[0];
        if (w.Pid)
            w.Program = ProgramOfProcess(w.Pid);
        w.Title = WindowTitle(c, window, name, utf8);
        const auto pixels = Cardinals(c, window, icon, XCB_ATOM_CARDINAL, kIconItems);
        w.Icon = PickWindowIcon(pixels, kIconSize);
        list.Windows.push_back(std::move(w));
    }
    // After a lost connection the replies are null and the lists come back empty, so the windows
    // gathered may be incomplete; the error is returned alongside them.
    if (xcb_connection_has_error(c))
        list.Error = "The connection to the X display was lost while the windows were listed.";
    xcb_disconnect(c);
    return list;
}

} // namespace bv::platform
