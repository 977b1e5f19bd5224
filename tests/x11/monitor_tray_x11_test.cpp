// bvmon's tray icon on a real X display (run under xvfb-run, QT_QPA_PLATFORM=xcb): the test plays
// a system tray that starts after the monitor, as at login, and restarts, as a panel does.
#include "monitor_app.h"
#include "monitor_fakes.h"

#include <QSystemTrayIcon>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace bv;
using namespace bv::monitor_app;
using namespace bv::test;

namespace {

// A tray manager on its own connection: it owns _NET_SYSTEM_TRAY_S<screen> while it runs and
// notes every request to dock an icon.
class FakeTray {
public:
    FakeTray()
    {
        int screen = 0;
        c = xcb_connect(nullptr, &screen);
        if (xcb_connection_has_error(c))
            return;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < screen && it.rem; ++i)
            xcb_screen_next(&it);
        root = it.data->root;
        selection = atom("_NET_SYSTEM_TRAY_S" + std::to_string(screen));
        opcode = atom("_NET_SYSTEM_TRAY_OPCODE");
        manager = atom("MANAGER");
    }
    ~FakeTray() { xcb_disconnect(c); }
    bool ok() const { return !xcb_connection_has_error(c); }

    void start()
    {
        window = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
            XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_set_selection_owner(c, window, selection, XCB_CURRENT_TIME);
        xcb_client_message_event_t announce {};
        announce.response_type = XCB_CLIENT_MESSAGE;
        announce.format = 32;
        announce.window = root;
        announce.type = manager;
        announce.data.data32[0] = XCB_CURRENT_TIME;
        announce.data.data32[1] = selection;
        announce.data.data32[2] = window;
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&announce));
        xcb_flush(c);
    }
    // A panel that ends: its window, and the selection with it, goes.
    void stop()
    {
        xcb_destroy_window(c, window);
        xcb_flush(c);
        window = 0;
    }
    // The icon windows that asked to dock, oldest first.
    const std::vector<std::uint32_t>& requests()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
                const auto* m = reinterpret_cast<xcb_client_message_event_t*>(event);
                if (m->type == opcode && m->data.data32[1] == 0) // SYSTEM_TRAY_REQUEST_DOCK
                    docked.push_back(m->data.data32[2]);
            }
            std::free(event);
        }
        return docked;
    }

private:
    xcb_atom_t atom(const std::string& name)
    {
        auto* r = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr);
        const xcb_atom_t a = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        std::free(r);
        return a;
    }

    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0, window = 0;
    xcb_atom_t selection = 0, opcode = 0, manager = 0;
    std::vector<std::uint32_t> docked;
};

} // namespace

class MonitorTrayX11Test : public QObject {
    Q_OBJECT

private slots:
    void theIconDocksInATrayThatStartsLaterAndAgainAfterARestart()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X display: run under xvfb-run with QT_QPA_PLATFORM=xcb");
        FakeTray tray;
        QVERIFY(tray.ok());
        monitor::MonitorRecords records;
        FakeSwitching switching(records);
        FakeClock clock;
        MonitorEnvironment env;
        env.LoadRecords = [&records] { return records; };
        env.Switching = &switching;
        env.Clock = &clock;
        env.TrayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
        env.TrayCheck = std::chrono::milliseconds(50);
        MonitorApp app(std::move(env));

        QTest::qWait(300);
        QVERIFY(tray.requests().empty());
        tray.start();
        QTRY_COMPARE(tray.requests().size(), std::size_t { 1 });
        QTest::qWait(300);
        QCOMPARE(tray.requests().size(), std::size_t { 1 }); // asked once: no icon comes and goes

        tray.stop();
        QTest::qWait(200);
        tray.start();
        QTRY_COMPARE(tray.requests().size(), std::size_t { 2 });
        QTest::qWait(300);
        QCOMPARE(tray.requests().size(), std::size_t { 2 });
    }
};

QTEST_MAIN(MonitorTrayX11Test)
#include "monitor_tray_x11_test.moc"
