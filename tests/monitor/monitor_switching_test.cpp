// The whole monitor on the virtual mouse: the tray layer with the real switching over a profile
// manager of its own, a focus source and a clock driven by the test. What counts is what the
// mouse holds afterwards.
#include "core_switching.h"
#include "monitor_app.h"
#include "monitor_fakes.h"

#include "device/Function_Solmarchs.h"
#include "device/uiHIDData.h"
#include "device/virtual_hid_backend.h"
#include "device/virtual_mouse.h"
#include "platform/monitor_link.h"
#include "platform/registry.h"
#include "platform/single_instance.h"
#include "settings/DMUnit.h"
#include "settings/app_settings.h"
#include "temp_dir.h"
#include "ui/uiLanguage.h"

#include <QAction>
#include <QApplication>
#include <QTest>

#include <algorithm>
#include <memory>
#include <optional>

using namespace bv;
using namespace bv::monitor;
using namespace bv::monitor_app;
using namespace bv::test;

namespace {

constexpr const char* kGame = "/opt/games/arena/arena";

} // namespace

// Each test gets a fresh temporary home, an in-memory registry and a virtual mouse behind a
// virtual HID backend, all built in init(); a CoreSwitching runs over them. Any MonitorApp a test
// builds from environment() shares these same objects.
class MonitorSwitchingTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempDir> home;
    std::unique_ptr<platform::Registry> registry;
    std::shared_ptr<VirtualMouse> mouse;
    std::shared_ptr<VirtualHidBackend> backend;
    std::unique_ptr<CoreSwitching> switching;
    // The test moves this clock forward by hand, so the focus debounce passes without any real
    // waiting.
    FakeClock clock;
    TuiLanguage language;
    // This is the handler MonitorApp passed to StartFocusWatcher, and calling it plays a focus
    // change. It is null until an app starts watching, and init() clears it.
    platform::FocusWatcher::Handler focus;
    // This collects every text MonitorApp passes to Tell. Tests clear it after building the app
    // and then expect it to stay empty, unless a failure is meant to be reported.
    QStringList told;

    // This builds the records' environment: this run's registry, a Documents folder under the
    // temporary home, the build folder as the program folder, and a fixed OS default language
    // string.
    DMEnvironment records() const
    {
        DMEnvironment env;
        env.Registry = registry.get();
        env.DocumentsFolder = test::utf8(home->path() / "Documents");
        env.ProgramFolder = BV_BUILD_DIR;
        env.OSDefaultLang = "0409";
        return env;
    }

    // This ties MonitorApp to this fixture's switching, clock and language. Starting the focus
    // watcher stores the app's handler in `focus` and hands back a FakeWatcher.
    MonitorEnvironment environment()
    {
        MonitorEnvironment env;
        env.LoadRecords = [this] { return switching->LoadRecords(); };
        env.Switching = switching.get();
        env.Clock = &clock;
        env.Language = &language;
        env.StartFocusWatcher = [this](platform::FocusWatcher::Handler handler) {
            focus = std::move(handler);
            platform::FocusWatchStart start;
            auto watcher = std::make_unique<FakeWatcher>();
            // This is the program reported as focused when watching begins. The first test returns
            // the focus to it to switch back.
            watcher->focused = "/usr/bin/xterm";
            start.Watcher = std::move(watcher);
            return start;
        };
        // The answer comes through `done`, which CoreSwitching hands to Links.Deliver, so it
        // arrives on this thread's event loop.
        env.ReadCPILevel
            = [this](std::function<void(std::optional<int>)> done) { switching->ReadCPILevel(std::move(done)); };
        env.Tell = [this](const QString& text) { told << text; };
        return env;
    }

    // This is the byte at kAddrSetSelector, the set the mouse uses, and it holds the zero-based
    // profile index. PROFILE3 shows here as 2 and PROFILE2 as 1.
    std::uint8_t selector() const { return mouse->state().memory[kAddrSetSelector]; }

    /// The settings notice of the last switch, once the switch has reached the mouse.
    std::array<std::uint8_t, 2> notice()
    {
        // WaitIdle comes first, so the notice is read only after the queued switch has reached the
        // mouse. QTRY_COMPARE calls this again until the notice matches.
        switching->WaitIdle();
        return mouse->state().notice;
    }

    /// The CPI level as the poll sees it, on this thread.
    std::optional<int> readLevel()
    {
        // The outer optional stays empty until the callback runs, while the inner one is the level
        // itself, which is empty when the read yields nothing.
        std::optional<std::optional<int>> answer;
        switching->ReadCPILevel([&answer](std::optional<int> level) { answer = level; });
        // QTRY_VERIFY returns from the function it sits in when it fails, so it is wrapped in a
        // lambda, letting readLevel still return. While it waits, it spins the event loop, so the
        // queued delivery can run.
        [&] { QTRY_VERIFY(answer.has_value()); }();
        return answer.value_or(std::nullopt);
    }

private slots:
    // The tooltips and messages compared later come from these language files.
    void initTestCase() { QVERIFY(language.LoadFromFolder(BV_BUILD_DIR)); }

    void init()
    {
        // A fresh temporary home comes first, because the runtime directory below points into it.
        home = std::make_unique<test::TempDir>();
        // The locks of this run only: another test's configurator must not grey this monitor.
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(home->path().string()));
        registry = platform::openMemoryRegistry();
        mouse = std::make_shared<VirtualMouse>();
        backend = std::make_shared<VirtualHidBackend>();
        backend->add(mouse);
        SwitchingLinks links;
        links.Records = records();
        links.Backend = backend;
        // Sleep requests return at once, so no wait inside the switching takes real time.
        links.Sleep = [](int) {};
        links.Deliver
            = [this](std::function<void()> f) { QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection); };
        switching = std::make_unique<CoreSwitching>(std::move(links));
        told.clear();
        // This keeps a handler left by an earlier test's app from being called.
        focus = nullptr;
    }

    void aListedProgramsFocusSwitchesToItsProfileAndLeavingSwitchesBack()
    {
        // Mode index 1 is the one the tooltip shows as "Mode 2".
        QVERIFY(switching->SwitchMode(1)); // mode 2 uses PROFILE2 from the factory
        // This lists kGame in profile index 2, which is named PROFILE3. The result of
        // AddApplication is ignored.
        QVERIFY(switching->EditProfile(2, [](TMOUSECONFIGINFO& c) { (void)AddApplication(c, kGame); }));
        switching->WaitIdle();
        // This snapshot lets the test check later that the switch left the CPI sets alone.
        const VirtualMouseState before = mouse->state();
        MonitorApp app(environment());
        told.clear(); // no tray here
        QVERIFY(app.WatchingFocus());

        // As the configurator's profile button: the profile's number and light; its functions
        // reach the mouse's sets at the next Apply.
        focus(kGame);
        // Moving the clock by exactly kFocusDebounce makes the focus on kGame count as settled.
        clock.now += kFocusDebounce;
        // The second notice byte is the chosen profile index, which is 2 for kGame's profile.
        QTRY_COMPARE(notice(), (std::array<std::uint8_t, 2> { 1, 2 }));
        QCOMPARE(selector(), 2);
        QCOMPARE(app.ToolTip(), QStringLiteral("bvmon\nMode 2: PROFILE3"));
        QVERIFY(std::equal(before.memory.begin() + kAddrCPIBlock, before.memory.end(),
            mouse->state().memory.begin() + kAddrCPIBlock)); // the sets are as they were

        // xterm is not listed in any profile, so mode 2's own profile, index 1, returns.
        focus("/usr/bin/xterm");
        clock.now += kFocusDebounce;
        QTRY_COMPARE(notice(), (std::array<std::uint8_t, 2> { 1, 1 }));
        QCOMPARE(selector(), 1);
        QCOMPARE(app.ToolTip(), QStringLiteral("bvmon\nMode 2: PROFILE2"));
        // The short wait lets any late Tell arrive before the test checks that none came.
        QTest::qWait(50);
        QVERIFY2(told.isEmpty(), qPrintable(told.join('|')));
    }

    void theMenuSwitchesTheRecordsAndTheMouse()
    {
        MonitorApp app(environment());
        told.clear(); // no tray here
        // This switches the current mode, index 0, to profile 3, while mode 1 keeps profile 1.
        // That is why ModeProfiles reads {3, 1}.
        app.ProfileAction(3)->trigger();
        QCOMPARE(notice(), (std::array<std::uint8_t, 2> { 1, 3 }));
        QCOMPARE(selector(), 3);
        QCOMPARE(switching->LoadRecords().ModeProfiles, (std::array<int, 2> { 3, 1 }));
        // value_or(9) makes a missing ProfileID fail the comparison.
        QCOMPARE(registry->readDword(platform::RootKey::CurrentUser, kRegistryKeyPath, "ProfileID").value_or(9), 3u);

        // Switching to mode 1 brings back that mode's profile 1, so the selector reads 1 and
        // profile action 1 is checked.
        app.ModeAction(1)->trigger();
        switching->WaitIdle();
        QCOMPARE(selector(), 1);
        QCOMPARE(switching->LoadRecords().Mode, 1);
        QVERIFY(app.ProfileAction(1)->isChecked());
        QTest::qWait(50);
        QVERIFY2(told.isEmpty(), qPrintable(told.join('|')));
    }

    void theCPILevelIsReadFromTheSetInUseButNotWhileBvctlTalksToTheMouse()
    {
        // Mode 1 uses profile index 1, so the mouse selects set 1.
        QVERIFY(switching->SwitchMode(1));
        switching->WaitIdle();
        TuiHIDData hid(backend);
        // This writes level 3 into set 0's CPI level byte. A return of 0 means the write
        // succeeded.
        QCOMPARE(WriteDeviceByte(hid, 3, kAddrCPIBlock + 1), 0u); // set 0 at another level
        // Set 1 starts one kSetStride after set 0, and its level byte gets level 2.
        QCOMPARE(WriteDeviceByte(hid, 2, kAddrCPIBlock + kSetStride + 1), 0u);
        // Reading 2 and not 3 shows that the level comes from set 1, the one selected.
        QCOMPARE(readLevel(), std::optional<int>(2));
        {
            // While this lock is held, the read yields no level at all.
            auto bvctl = platform::SingleInstanceLock::Acquire("bvctl-settings");
            QCOMPARE(readLevel(), std::optional<int>());
        }
        mouse->unplug();
        QCOMPARE(readLevel(), std::optional<int>());
    }

    void aMouseThatDoesNotAnswerIsNotPolledAgainAtOnce()
    {
        VirtualMouseFaults silent;
        // The mouse answers one transfer and then goes silent.
        silent.freezeAfter = 1;
        silent.freezeMs = 1;
        mouse->setFaults(silent);
        QCOMPARE(readLevel(), std::optional<int>());
        QCOMPARE(mouse->transferCount(), 2u); // the selector request, then its unanswered fetch; nothing after
        // Clearing the faults does not end the pause. The next read still yields nothing and sends
        // no transfer to the mouse.
        mouse->setFaults({});
        QCOMPARE(readLevel(), std::optional<int>());
        QCOMPARE(mouse->transferCount(), 0u); // the next polls wait for the pause to end
    }

    void aFailureIsToldAndNothingIsWrittenBesideTheConfigurator()
    {
        MonitorApp app(environment());
        told.clear(); // no tray here
        // Only the second transfer fails, so the profile is stored but the mouse refuses the
        // change.
        mouse->setFaults({ .failTransfer = 2 }); // the settings notice
        app.ProfileAction(4)->trigger();
        // The test waits until exactly one message has been told.
        QTRY_VERIFY2(told.size() == 1, qPrintable(told.join('|')));
        QVERIFY(told[0].contains(QStringLiteral("did not accept")));
        QCOMPARE(switching->LoadRecords().CurrentProfile(), 4); // stored all the same

        mouse->setFaults({});
        switching->WaitIdle();
        const VirtualMouseState before = mouse->state();
        // Holding the configurator's lock makes the monitor stand aside.
        auto configurator = platform::SingleInstanceLock::Acquire(platform::kConfigWindowClass);
        QCOMPARE(configurator.status(), platform::SingleInstanceLock::Status::Acquired);
        // This re-checks the lock, so the menu's profile actions turn grey.
        app.RefreshAvailability();
        QVERIFY(!app.ProfileAction(1)->isEnabled());
        QVERIFY(!switching->SwitchProfile(1));
        QVERIFY(!switching->SwitchMode(1));
        // The stored error names the configurator as the reason for the refusal.
        QVERIFY(QString::fromStdString(switching->LastError().Source).contains(QStringLiteral("configurator")));
        // Neither refused switch wrote anything: the mouse and the stored profile are unchanged.
        QVERIFY(mouse->state() == before);
        QCOMPARE(switching->LoadRecords().CurrentProfile(), 4);
    }
};

QTEST_MAIN(MonitorSwitchingTest)
#include "monitor_switching_test.moc"
