// bvmon's tray layer over fakes: records, switching, focus source and clock.
#include "monitor_app.h"
#include "monitor_fakes.h"

#include "platform/monitor_link.h"
#include "ui/uiLanguage.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>

#include <memory>
#include <optional>
#include <stdexcept>

using namespace bv;
using namespace bv::monitor;
using namespace bv::monitor_app;
using namespace bv::test;

// Builds each MonitorApp over an environment of lambdas that read and write this object's fields.
// A test changes a field (the records, a failure flag, a chooser's answers) and the app sees it on
// its next call. init resets every field before each test, so no test depends on the order they
// run in.
class MonitorAppTest : public QObject {
    Q_OBJECT

    MonitorRecords records;
    // Rebuilt in init over `records`, so switches and edits land in the same records that
    // LoadRecords hands back to the app.
    std::unique_ptr<FakeSwitching> switching;
    FakeClock clock;
    TuiLanguage language;
    // Every text passed to Tell, in order; tests count the entries to check that a message is said
    // once and not again.
    QStringList told;
    // The handler the app gave to the last watcher it started; calling it makes a focus change. It
    // stays null while no watcher runs.
    platform::FocusWatcher::Handler focus;
    int watchersStarted = 0;
    bool watcherFails = false;
    bool autostart = false;
    bool autostartFails = false;
    bool trayAvailable = false;
    // Each chooser click takes the front entry; an empty list answers an empty string, which the
    // dialog treats as cancelled.
    QStringList browsed, running; // what the program choosers answer, front first

    // Builds a fresh environment on each call, so a test can take one, add hooks such as
    // ReadCPILevel, and move it into its own MonitorApp.
    MonitorEnvironment environment()
    {
        MonitorEnvironment env;
        env.LoadRecords = [this] {
            // A negative language is how the tests make loading fail; the throw checks that the
            // app keeps its last records and tells the failure.
            if (records.Language < 0)
                throw std::runtime_error("registry unreadable");
            // Returns a copy, so a test's later changes to `records` reach the app only on its
            // next load, for example after a settings or language message.
            return records;
        };
        env.Switching = switching.get();
        env.Clock = &clock;
        env.Language = &language;
        env.AutostartOn = [this] { return autostart; };
        env.SetAutostart = [this](bool on) {
            // On failure `autostart` is left as it was, so the action's check mark can be compared
            // with the entry as it really is.
            if (autostartFails)
                throw std::runtime_error("read-only folder");
            autostart = on;
        };
        env.StartFocusWatcher = [this](platform::FocusWatcher::Handler handler) {
            ++watchersStarted;
            platform::FocusWatchStart start;
            // Without a display the start carries only an error: no watcher is made and `focus`
            // stays null.
            if (watcherFails) {
                start.Error = "There is no X display to tell which window has the focus.";
                return start;
            }
            focus = std::move(handler);
            start.Watcher = std::make_unique<FakeWatcher>();
            return start;
        };
        env.Tell = [this](const QString& text) { told << text; };
        env.Programs.Browse = [this](QWidget*) { return browsed.isEmpty() ? QString() : browsed.takeFirst(); };
        env.Programs.PickRunning = [this](QWidget*) { return running.isEmpty() ? QString() : running.takeFirst(); };
        env.TrayAvailable = [this] { return trayAvailable; };
        // A short tray check lets a tray that appears later be noticed well within a QTRY wait.
        env.TrayCheck = std::chrono::milliseconds(10);
        return env;
    }

private slots:
    // The translations are loaded once from the build folder; every test that compares translated
    // texts needs them.
    void initTestCase() { QVERIFY(language.LoadFromFolder(BV_BUILD_DIR)); }

    void init()
    {
        records = MonitorRecords {};
        // Mode index 1 uses profile index 2, which the texts show as "Mode 2: PROFILE3"; most
        // tests below start from this.
        records.Mode = 1;
        records.ModeProfiles = { 0, 2 };
        switching = std::make_unique<FakeSwitching>(records);
        told.clear();
        focus = nullptr;
        watchersStarted = 0;
        // With no tray by default, each MonitorApp tells about the missing tray once, which is why
        // many tests expect `told` to hold one entry.
        watcherFails = autostart = autostartFails = trayAvailable = false;
        browsed.clear();
        running.clear();
    }

    void menuShowsTheRecordsInTheirLanguageAndFollowsAChange()
    {
        records.Language = 1; // Simplified Chinese
        MonitorApp app(environment());
        QVERIFY(app.ModeAction(1)->isChecked());
        QVERIFY(app.ProfileAction(2)->isChecked());
        QCOMPARE(app.ModeAction(0)->text(), QStringLiteral("模式 1"));
        QCOMPARE(app.QuitAction()->text(), QStringLiteral("退出"));
        QCOMPARE(told.size(), 1); // no tray here: said once
        QVERIFY(told[0].contains(QStringLiteral("bvmon")));

        // The language message makes the app load the records again, so mode 2's new profile index
        // 4 shows as PROFILE5 in the tooltip and the menu.
        records.Language = 0;
        records.ModeProfiles[1] = 4;
        app.OnMessage({ platform::MSG_LANGUAGE_CHANGED, 0, 0 });
        QCOMPARE(app.ModeAction(0)->text(), QStringLiteral("Mode 1"));
        QCOMPARE(app.OpenAction()->text(), QStringLiteral("Open Brisvane Gaming Mouse Config"));
        QCOMPARE(app.ToolTip(), QStringLiteral("bvmon\nMode 2: PROFILE5"));
        QVERIFY(app.ProfileAction(4)->isChecked());
        QCOMPARE(told.size(), 1); // the missing tray is told once

        // The next load throws; the count rises to 2 while profile 4 stays checked from the last
        // good records.
        records.Language = -1; // the store cannot be read: told, and the last records stay
        app.OnMessage({ platform::MSG_SETTINGS_CHANGED, 0, 0 });
        QCOMPARE(told.size(), 2);
        QVERIFY(app.ProfileAction(4)->isChecked());
    }

    void theIconShowsOnceATrayIsThereEvenOneThatStartsLater()
    {
        MonitorApp late(environment());
        QVERIFY(!late.Tray()->isVisible());
        QCOMPARE(told.size(), 1); // said once, on the error stream
        trayAvailable = true; // the panel starts after the monitor, as at login
        // QTRY polls while the event loop runs, so the app's 10 ms tray check gets the chance to
        // find the new tray.
        QTRY_VERIFY(late.Tray()->isVisible());
        QCOMPARE(late.Tray()->toolTip(), late.ToolTip());

        MonitorApp early(environment());
        QVERIFY(early.Tray()->isVisible());
        // The tray is there from the start, so this second app tells nothing and the count stays
        // at 1.
        QCOMPARE(told.size(), 1);
    }

    void theLanguageReachesQtsTextsThePunctuationAndTheLook_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("toolTip");
        QTest::addColumn<QString>("cpi");
        QTest::addColumn<QString>("qtCancel"); // Qt's own dialogs, the file chooser among them
        QTest::newRow("en") << 0 << QStringLiteral("bvmon\nMode 2: PROFILE3") << QStringLiteral("DPI level 3: 1750 DPI")
                            << QStringLiteral("Cancel");
        QTest::newRow("zh_CN") << 1 << QStringLiteral("bvmon\n模式 2：配置文件3")
                               << QStringLiteral("DPI 第 3 档：1750 DPI") << QStringLiteral("取消");
        QTest::newRow("zh_TW") << 2 << QStringLiteral("bvmon\n模式 2：設定檔3")
                               << QStringLiteral("DPI 第 3 段：1750 DPI") << QStringLiteral("取消");
    }

    void theLanguageReachesQtsTextsThePunctuationAndTheLook()
    {
        QFETCH(int, language);
        records.Language = language;
        // Turning the option on for profile index 2 makes polling start with the app; the level at
        // index 2 is 1750, shown as "DPI level 3".
        records.CPIOnScreen[2] = true; // mode 2 uses profile 3
        records.Levels[2][2] = { 1750, 1750, 1 };
        int level = 1, reads = 0;
        MonitorEnvironment env = environment();
        env.ReadCPILevel = [&](std::function<void(std::optional<int>)> done) {
            ++reads;
            done(level);
        };
        MonitorApp app(std::move(env));
        QTEST(app.ToolTip(), "toolTip");
        // The first read only sets where the mouse is; changing the answer to index 2 afterwards
        // is what makes the display appear.
        QTRY_VERIFY(reads >= 1); // the first read is the starting point
        level = 2;
        QTRY_VERIFY(app.CPIDisplay()->isVisible());
        QTEST(app.CPIDisplay()->text(), "cpi");

        // A standard button shows whether Qt's own texts follow the language; the '&' is removed
        // because the mnemonic marks differ between languages.
        const QDialogButtonBox standard(QDialogButtonBox::Cancel);
        QTEST(standard.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')), "qtCancel");
        app.ApplicationsAction()->trigger();
        QVERIFY(app.Applications());
        QVERIFY(app.Applications()->palette().color(QPalette::Window).lightness() < 64); // the configurator's look
    }

    void menuSwitchesUnlessTheConfiguratorRuns()
    {
        MonitorApp app(environment());
        // Profile 3 is stored for the current mode, then mode index 0 is chosen, whose profile
        // index 0 gives "Mode 1: PROFILE1" in the tooltip.
        app.ProfileAction(3)->trigger();
        app.ModeAction(0)->trigger();
        QCOMPARE(switching->profiles, std::vector<int> { 3 });
        QCOMPARE(switching->modes, std::vector<int> { 0 });
        QVERIFY(app.ModeAction(0)->isChecked());
        QCOMPARE(app.ToolTip(), QStringLiteral("bvmon\nMode 1: PROFILE1"));

        // While the fake fails, the request is still logged, the error is told, and the menu keeps
        // showing profile index 0 because the records did not change.
        switching->error = "The mouse did not accept all settings. Connect it and press Apply again.";
        app.ProfileAction(1)->trigger();
        QCOMPARE(told.last(), QString::fromStdString(switching->error));
        QVERIFY(app.ProfileAction(0)->isChecked()); // the menu shows what the records hold

        switching->error.clear();
        switching->configurator = true;
        // Called directly so the test does not wait on a timer; every switching item must then be
        // disabled while Quit stays enabled.
        app.RefreshAvailability();
        for (int k = 0; k < 5; ++k) {
            QVERIFY(!app.ProfileAction(k)->isEnabled());
            QVERIFY(app.ProfileAction(k)->toolTip().contains(QStringLiteral("configurator")));
        }
        QVERIFY(!app.ModeAction(1)->isEnabled());
        QVERIFY(!app.CPIOnScreenAction()->isEnabled());
        QVERIFY(app.QuitAction()->isEnabled());
        switching->configurator = false;
        app.RefreshAvailability();
        QVERIFY(app.ProfileAction(4)->isEnabled());
        QVERIFY(!app.ProfileAction(4)->toolTip().contains(QStringLiteral("configurator")));
    }

    void focusIsWatchedOnlyWhileSomeProfileFollowsAProgram()
    {
        MonitorApp app(environment());
        QCOMPARE(watchersStarted, 0);
        // The watcher starts only after the settings message reloads the records and finds an
        // enabled profile with a program.
        records.Applications[3] = { true, { "/opt/game/game" } };
        app.OnMessage({ platform::MSG_SETTINGS_CHANGED, 0, 0 });
        QVERIFY(app.WatchingFocus());

        // The switch happens only once the fake clock has moved by the debounce time; moving to a
        // program in no list returns to profile index 2, the one mode 2 had before.
        focus("/opt/game/game");
        clock.now += kFocusDebounce;
        QTRY_COMPARE(switching->profiles, std::vector<int> { 3 });
        QTRY_COMPARE(app.ToolTip(), QStringLiteral("bvmon\nMode 2: PROFILE4"));
        focus("/usr/bin/shell");
        clock.now += kFocusDebounce;
        QTRY_COMPARE(switching->profiles, (std::vector<int> { 3, 2 }));

        // Pausing stops the watcher and a second trigger starts it again.
        app.PauseAction()->trigger();
        QVERIFY(!app.WatchingFocus());
        app.PauseAction()->trigger();
        QVERIFY(app.WatchingFocus());
    }

    void aFocusThatCannotBeSeenIsToldOnceAndTheRestWorks()
    {
        watcherFails = true;
        // An enabled program list makes the app try to watch; the failure is told once and
        // switching from the menu still works.
        records.Applications[0] = { true, { "game" } };
        MonitorApp app(environment());
        app.OnMessage({ platform::MSG_SETTINGS_CHANGED, 0, 0 });
        QVERIFY(!app.WatchingFocus());
        QCOMPARE(told.filter(QStringLiteral("no X display")).size(), 1);
        app.ProfileAction(1)->trigger();
        QCOMPARE(switching->profiles, std::vector<int> { 1 });
    }

    void theApplicationsDialogEditsEachProfileAndStoresOnlyWhatChanged()
    {
        // The only program list is turned off, so no watcher is needed at start.
        records.Applications[0] = { false, { "/usr/bin/old" } };
        MonitorApp app(environment());
        QVERIFY(!app.WatchingFocus());
        app.ApplicationsAction()->trigger();
        ApplicationsDialog* dialog = app.Applications();
        QVERIFY(dialog);
        // The dialog opens on the current mode's profile, index 2, which has no programs yet.
        QCOMPARE(dialog->ProfileBox()->currentIndex(), 2); // mode 2's profile
        QCOMPARE(dialog->Programs()->count(), 0);

        // Two equal answers: the second browse is refused as a duplicate and reported under the
        // list.
        browsed = { QStringLiteral("/opt/game/game"), QStringLiteral("/opt/game/game") };
        dialog->BrowseButton()->click();
        QCOMPARE(dialog->Programs()->item(0)->text(), QStringLiteral("/opt/game/game"));
        QVERIFY(dialog->AutoSwitchBox()->isChecked()); // the first program turns it on
        dialog->BrowseButton()->click();
        QCOMPARE(dialog->Programs()->count(), 1);
        QCOMPARE(dialog->Problem()->text(), QStringLiteral("The program is in the list already."));
        dialog->RunningButton()->click(); // cancelled: nothing
        QCOMPARE(dialog->Programs()->count(), 1);

        // Profile 1: one program added and removed again, so the profile stays as stored.
        dialog->ProfileBox()->setCurrentIndex(0);
        // Profile index 0 shows its stored program with auto switching off.
        QCOMPARE(dialog->Programs()->count(), 1);
        QVERIFY(!dialog->AutoSwitchBox()->isChecked());
        running = { QStringLiteral("/usr/bin/editor") };
        dialog->RunningButton()->click();
        // Auto switching turns on only when the first program goes into an empty list; this list
        // already had one.
        QVERIFY(!dialog->AutoSwitchBox()->isChecked()); // not the first program
        // Row 1 is the program just added; removing it leaves the list as stored, so profile index
        // 0 has nothing to store.
        dialog->Programs()->setCurrentRow(1);
        dialog->RemoveButton()->click();
        QCOMPARE(dialog->Programs()->count(), 1);

        // A failed store keeps the dialog open and shows the error in it.
        switching->error = "The profile could not be stored: read-only folder";
        dialog->accept();
        QVERIFY(app.Applications());
        QVERIFY(dialog->Problem()->text().contains(QStringLiteral("read-only folder")));
        switching->error.clear();
        // Cleared so that only the second accept's edits are counted: just profile index 2, while
        // index 0 stays untouched.
        switching->edits.clear();
        dialog->accept();
        QCOMPARE(switching->edits, std::vector<int> { 2 });
        QCOMPARE(records.Applications[2], (ProfileApplications { true, { "/opt/game/game" } }));
        QCOMPARE(records.Applications[0], (ProfileApplications { false, { "/usr/bin/old" } }));
        QVERIFY(app.WatchingFocus()); // the monitor follows the new list at once
    }

    void aNewCPILevelOnTheMouseShowsForASecondWhereTheProfileAsksForIt()
    {
        // Optional so that nullopt can play a mouse whose level cannot be read.
        std::optional<int> level = 1;
        int reads = 0;
        records.Levels[2][2] = { 1750, 1750, 1 }; // mode 2 uses profile 3
        MonitorEnvironment env = environment();
        env.ReadCPILevel = [&](std::function<void(std::optional<int>)> done) {
            ++reads;
            done(level);
        };
        MonitorApp app(std::move(env));
        // Triggering the action edits profile index 2, mode 2's profile, through EditProfile and
        // starts polling.
        QVERIFY(!app.PollingCPI()); // the profile's option is off: the mouse is never asked
        app.CPIOnScreenAction()->trigger();
        QCOMPARE(switching->edits, std::vector<int> { 2 });
        QVERIFY(app.CPIOnScreenAction()->isChecked());
        QVERIFY(app.PollingCPI());

        QTRY_VERIFY(reads >= 1);
        QVERIFY(!app.CPIDisplay()->isVisible()); // the first read is where the mouse is, not a change
        level = 2;
        QTRY_VERIFY(app.CPIDisplay()->isVisible());
        QCOMPARE(app.CPIDisplay()->text(), QStringLiteral("DPI level 3: 1750 DPI"));
        // The display hides itself again after about a second; 2000 ms leaves room for that.
        QTRY_VERIFY_WITH_TIMEOUT(!app.CPIDisplay()->isVisible(), 2000);

        const int before = reads;
        QTest::qWait(1000);
        // At four reads a second, 1000 ms allows five reads when one falls on the edge of the
        // wait.
        QVERIFY(reads - before <= 5); // at most four times a second

        // While the configurator runs the mouse is not asked at all, so the read count must not
        // move.
        switching->configurator = true;
        const int whileConfiguratorRuns = reads;
        level = std::nullopt; // an unplugged mouse shows nothing either
        QTest::qWait(600);
        QCOMPARE(reads, whileConfiguratorRuns);
        switching->configurator = false;
        // Reads resume; the nullopt answer shows nothing, and it sets no starting point, so the
        // following answer of 0 becomes the start rather than a change.
        QTRY_VERIFY(reads > whileConfiguratorRuns);
        QVERIFY(!app.CPIDisplay()->isVisible());
        level = 0;
        QTest::qWait(600);
        QVERIFY(!app.CPIDisplay()->isVisible()); // an unreadable level is no starting point

        app.CPIOnScreenAction()->trigger();
        QVERIFY(!app.PollingCPI());
    }

    void startAtLoginFollowsTheEntryAndReportsAFailure()
    {
        MonitorApp app(environment());
        QVERIFY(!app.AutostartAction()->isChecked());
        // The check mark follows the entry: after a failing trigger it stays on and the error is
        // told.
        app.AutostartAction()->trigger();
        QVERIFY(autostart);
        QVERIFY(app.AutostartAction()->isChecked());
        autostartFails = true;
        app.AutostartAction()->trigger();
        QVERIFY(autostart);
        QVERIFY(app.AutostartAction()->isChecked()); // shows the entry as it is
        QVERIFY(told.last().contains(QStringLiteral("read-only folder")));

        // Where start at login cannot be reached, the item is not offered.
        MonitorEnvironment without = environment();
        // Without either hook, the start at login item is hidden in that app only.
        without.AutostartOn = nullptr;
        without.SetAutostart = nullptr;
        MonitorApp plain(std::move(without));
        QVERIFY(app.AutostartAction()->isVisible());
        QVERIFY(!plain.AutostartAction()->isVisible());
    }
};

QTEST_MAIN(MonitorAppTest)
#include "monitor_app_test.moc"
