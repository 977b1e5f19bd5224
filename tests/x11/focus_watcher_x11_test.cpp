// The X11 focus watcher against a real X server (run under xvfb-run): real windows, whose
// active-window and process-ID properties the test sets as a window manager would.
#include "platform/focus_watcher.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// posix_spawnp below passes the test's own environment to the child through this.
extern char** environ;

using namespace bv::platform;

namespace {

// The test's own connection: it plays the window manager.
class FakeWindowManager {
public:
    FakeWindowManager()
    {
        // The connection goes to DISPLAY on its default screen. If it fails, the atoms stay 0 and
        // ok() reports the failure.
        c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c))
            return;
        root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        active = atom("_NET_ACTIVE_WINDOW");
        pid = atom("_NET_WM_PID");
        supported = atom("_NET_SUPPORTED");
    }
    ~FakeWindowManager() { xcb_disconnect(c); }
    bool ok() const { return !xcb_connection_has_error(c); }

    // Intern with only_if_exists 0 creates the atom if it is missing. XCB_ATOM_NONE comes back
    // when there is no reply, and the reply is freed either way.
    xcb_atom_t atom(const char* name)
    {
        auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
        const xcb_atom_t a = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        std::free(r);
        return a;
    }
    void announceActiveWindow() { announce(active); }
    // This replaces _NET_SUPPORTED with a single atom, so announcing one feature withdraws every
    // other.
    void announce(xcb_atom_t feature)
    {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, supported, XCB_ATOM_ATOM, 32, 1, &feature);
        xcb_flush(c);
    }
    // Deleting the property withdraws every feature at once.
    void withdrawAnnouncement()
    {
        xcb_delete_property(c, root, supported);
        xcb_flush(c);
    }
    // A mapped window; `owner` 0 leaves it without a process ID.
    xcb_window_t window(std::uint32_t owner)
    {
        // This creates a 10 by 10 child of the root. A nonzero owner is written as one 32-bit
        // CARDINAL in _NET_WM_PID before the window is mapped.
        const xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, root, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
            XCB_COPY_FROM_PARENT, 0, nullptr);
        if (owner)
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, pid, XCB_ATOM_CARDINAL, 32, 1, &owner);
        xcb_map_window(c, w);
        xcb_flush(c);
        return w;
    }
    // `format` is 8, 16 or 32 bits per item, and `count` is given in those items, not in bytes.
    void set(xcb_window_t w, const char* property, xcb_atom_t type, int format, const void* data, std::size_t count)
    {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom(property), type, static_cast<std::uint8_t>(format),
            static_cast<std::uint32_t>(count), data);
        xcb_flush(c);
    }
    // Writing _NET_ACTIVE_WINDOW on the root is the property change a watcher follows.
    void activate(xcb_window_t w)
    {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, active, XCB_ATOM_WINDOW, 32, 1, &w);
        xcb_flush(c);
    }

    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t active = 0, pid = 0, supported = 0;
};

// A child program that waits, so that its window belongs to another process.
struct Child {
    // pid stays 0 when the spawn fails, and each test asserts it is positive.
    pid_t pid = 0;
    Child()
    {
        // posix_spawnp takes a non-const argv, hence the casts.
        char* argv[] = { const_cast<char*>("sleep"), const_cast<char*>("60"), nullptr };
        if (posix_spawnp(&pid, "sleep", nullptr, nullptr, argv, environ) != 0)
            pid = 0;
    }
    ~Child()
    {
        // The child is killed and then reaped, so no zombie outlives the test.
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

// Waits for the watcher's events and dispatches them until `seen` holds `count` entries.
void Await(FocusWatcher& watcher, const std::vector<std::string>& seen, std::size_t count)
{
    // This runs at most 50 rounds of a 100 ms poll, about five seconds in all. Dispatch runs every
    // round, even after a poll that timed out.
    for (int i = 0; i < 50 && seen.size() < count; ++i) {
        pollfd p { watcher.WaitHandle(), POLLIN, 0 };
        ::poll(&p, 1, 100);
        // ASSERT_TRUE returns only from Await. The caller's check on `seen` then reports what is
        // missing.
        ASSERT_TRUE(watcher.Dispatch()) << watcher.Error();
    }
}

// The X server resets when its last client leaves, and a connection made during the reset fails:
// one connection stays open for the whole run.
class KeepServer : public ::testing::Environment {
public:
    // Created before any test, this connection keeps the server from resetting between tests.
    void SetUp() override { FConnection = xcb_connect(nullptr, nullptr); }
    void TearDown() override { xcb_disconnect(FConnection); }

private:
    xcb_connection_t* FConnection = nullptr;
};

// The environment is registered during static initialization, and gtest takes ownership of it.
const auto* const kKeepServer = ::testing::AddGlobalTestEnvironment(new KeepServer);

} // namespace

TEST(X11FocusWatcher, ReportsTheProgramOfEachWindowThatTakesTheFocus)
{
    FakeWindowManager wm;
    ASSERT_TRUE(wm.ok()) << "no X display (run under xvfb-run)";
    // The watcher starts only where _NET_SUPPORTED lists _NET_ACTIVE_WINDOW.
    wm.announceActiveWindow();
    Child child;
    ASSERT_GT(child.pid, 0);
    // canonical resolves the /proc exe links, so the expected paths match what the watcher
    // reports.
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    const std::string sleep = std::filesystem::canonical("/proc/" + std::to_string(child.pid) + "/exe").string();

    // The three windows belong to this process, to the child, and to no process.
    const xcb_window_t mine = wm.window(static_cast<std::uint32_t>(::getpid()));
    const xcb_window_t theirs = wm.window(static_cast<std::uint32_t>(child.pid));
    const xcb_window_t nobodys = wm.window(0);
    wm.activate(mine);

    std::vector<std::string> seen;
    FocusWatchStart start = StartFocusWatcher([&](const std::string& program) { seen.push_back(program); });
    ASSERT_TRUE(start.Watcher) << start.Error;
    FocusWatcher& watcher = *start.Watcher;
    // Before any event arrives, FocusedProgram reports the window that was active at start.
    EXPECT_EQ(watcher.FocusedProgram(), self);

    wm.activate(theirs);
    Await(watcher, seen, 1);
    // Activating the same window again adds no entry. The window with no pid is reported as an
    // empty string, which gives {sleep, "", self}.
    wm.activate(theirs); // the same again tells nothing new
    wm.activate(nobodys);
    Await(watcher, seen, 2);
    wm.activate(mine);
    Await(watcher, seen, 3);
    EXPECT_EQ(seen, (std::vector<std::string> { sleep, "", self }));
}

TEST(X11FocusWatcher, SaysSoWhereTheFocusCannotBeSeen)
{
    FakeWindowManager wm;
    ASSERT_TRUE(wm.ok()) << "no X display (run under xvfb-run)";
    // Without the announcement, starting fails and the error names the missing atom.
    wm.withdrawAnnouncement();
    FocusWatchStart start = StartFocusWatcher([](const std::string&) {});
    EXPECT_FALSE(start.Watcher);
    EXPECT_NE(start.Error.find("_NET_ACTIVE_WINDOW"), std::string::npos) << start.Error;

    // DISPLAY is removed and WAYLAND_DISPLAY set only for the next start. Both are then restored,
    // so later tests still reach X.
    const std::string display = std::getenv("DISPLAY");
    ::unsetenv("DISPLAY");
    ::setenv("WAYLAND_DISPLAY", "wayland-0", 1);
    start = StartFocusWatcher([](const std::string&) {});
    ::setenv("DISPLAY", display.c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    EXPECT_FALSE(start.Watcher);
    EXPECT_NE(start.Error.find("Wayland"), std::string::npos) << start.Error;
}

TEST(X11FocusWatcher, PropertyValuesAndExeLinksAreReadWithCare)
{
    // These four bytes form one 32-bit item whose value is 42. Format 8 is refused, and three
    // bytes are too few for one 32-bit item.
    const std::uint8_t four[] = { 0x2A, 0, 0, 0 };
    EXPECT_EQ(SingleCardinal(32, four), 42u);
    EXPECT_EQ(SingleCardinal(8, four), std::nullopt);
    EXPECT_EQ(SingleCardinal(32, std::span<const std::uint8_t>(four, 3)), std::nullopt);
    // A trailing " (deleted)" is stripped, but a link that is nothing but that suffix is kept as
    // it is.
    EXPECT_EQ(ProgramFromExeLink("/opt/game/game (deleted)"), "/opt/game/game");
    EXPECT_EQ(ProgramFromExeLink(" (deleted)"), " (deleted)");
}

TEST(X11ProgramWindows, ListTheWindowManagersClientsWithProgramTitleAndIcon)
{
    FakeWindowManager wm;
    ASSERT_TRUE(wm.ok()) << "no X display (run under xvfb-run)";
    Child child;
    ASSERT_GT(child.pid, 0);
    const std::string sleep = std::filesystem::canonical("/proc/" + std::to_string(child.pid) + "/exe").string();

    const xcb_window_t game = wm.window(static_cast<std::uint32_t>(child.pid));
    const std::string title = "Spiel \u2013 l\u00e4uft";
    // The UTF-8 title in _NET_WM_NAME wins over WM_NAME.
    wm.set(game, "_NET_WM_NAME", wm.atom("UTF8_STRING"), 8, title.data(), title.size());
    wm.set(game, "WM_NAME", XCB_ATOM_STRING, 8, "ignored", 7);
    // A small icon, the one nearest the list's size, and a damaged one that claims more than it has.
    std::vector<std::uint32_t> icons { 16, 16 };
    icons.insert(icons.end(), 16 * 16, 0xFF00FF00u);
    icons.insert(icons.end(), { 32, 32 });
    icons.insert(icons.end(), 32 * 32, 0xFFFF0000u);
    icons.insert(icons.end(), { 32, 32, 1, 2, 3 });
    wm.set(game, "_NET_WM_ICON", XCB_ATOM_CARDINAL, 32, icons.data(), icons.size());
    const xcb_window_t old = wm.window(0);
    // A window with no pid is listed with an empty program. Its Latin-1 WM_NAME comes back as
    // UTF-8.
    wm.set(old, "WM_NAME", XCB_ATOM_STRING, 8, "caf\xe9", 4); // Latin-1
    (void)wm.window(static_cast<std::uint32_t>(child.pid)); // mapped, but no client of the window manager
    const xcb_window_t clients[] = { game, old };
    // Only these two windows are clients, and the list keeps their order.
    wm.set(wm.root, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW, 32, clients, 2);
    wm.announce(wm.atom("_NET_CLIENT_LIST"));

    const ProgramWindowList list = ListProgramWindows();
    EXPECT_EQ(list.Error, "");
    ASSERT_EQ(list.Windows.size(), 2u);
    EXPECT_EQ(list.Windows[0].Pid, static_cast<std::uint32_t>(child.pid));
    EXPECT_EQ(list.Windows[0].Program, sleep);
    EXPECT_EQ(list.Windows[0].Title, title);
    EXPECT_EQ(list.Windows[0].Icon.Width, 32);
    ASSERT_EQ(list.Windows[0].Icon.Pixels.size(), 32u * 32u);
    EXPECT_EQ(list.Windows[0].Icon.Pixels.front(), 0xFFFF0000u);
    EXPECT_EQ(list.Windows[1].Pid, 0u);
    EXPECT_EQ(list.Windows[1].Program, "");
    EXPECT_EQ(list.Windows[1].Title, "caf\u00e9");
    EXPECT_TRUE(list.Windows[1].Icon.Pixels.empty());

    // Once _NET_CLIENT_LIST is no longer announced, the list is empty and its error names that
    // atom.
    wm.withdrawAnnouncement();
    const ProgramWindowList unlisted = ListProgramWindows();
    EXPECT_TRUE(unlisted.Windows.empty());
    EXPECT_NE(unlisted.Error.find("_NET_CLIENT_LIST"), std::string::npos) << unlisted.Error;
}

TEST(X11ProgramWindows, TheIconNearestTheSizeIsTakenAndDamagedValuesAreNot)
{
    // `value` holds the raw _NET_WM_ICON items, and `size` is the size the caller wants.
    struct Case {
        const char* what;
        std::vector<std::uint32_t> value;
        int size;
        int width, height; // 0: no icon
    };
    // For "the nearer of two", 1x1 and 2x2 at size 1 give 1x1. For "the larger on a tie", 1x1 and
    // 3x3 at size 2 are each 1 off, and 3x3 wins. In "a short entry", the 4x4 entry has only 1 of
    // its 16 pixels, so the 1x1 entry is kept.
    const Case cases[] = {
        { "nothing", {}, 32, 0, 0 },
        { "a size alone", { 2, 2 }, 32, 0, 0 },
        { "an empty entry", { 0, 0 }, 32, 0, 0 },
        { "one whole entry", { 2, 1, 7, 7 }, 32, 2, 1 },
        { "the nearer of two", { 1, 1, 7, 2, 2, 7, 7, 7, 7 }, 1, 1, 1 },
        { "the larger on a tie", { 1, 1, 7, 3, 3, 7, 7, 7, 7, 7, 7, 7, 7, 7 }, 2, 3, 3 },
        { "a short entry after a whole one", { 1, 1, 7, 4, 4, 7 }, 4, 1, 1 },
        { "sizes that overflow", { 0xFFFFFFFFu, 0xFFFFFFFFu, 7 }, 32, 0, 0 },
        { "larger than any list shows", { 4096, 1, 7 }, 32, 0, 0 },
    };
    for (const Case& c : cases) {
        const WindowIcon icon = PickWindowIcon(c.value, c.size);
        EXPECT_EQ(icon.Width, c.width) << c.what;
        EXPECT_EQ(icon.Height, c.height) << c.what;
        // The pixel count must equal width times height, which is 0 when no icon is taken.
        EXPECT_EQ(icon.Pixels.size(), static_cast<std::size_t>(c.width * c.height)) << c.what;
    }
}
