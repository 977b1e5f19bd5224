/*
 * Runs the monitor's tray menu of two modes, five profiles and its settings actions, and keeps it
 * in step with the stored records. Reload is the one refresh path: it reads the records, applies
 * their language, hands the application rules to the focus follower, re-checks the menu, starts or
 * stops focus watching, re-arms the follower's single-shot tick and restarts CPI polling. Menu
 * choices and the follower's switches both go through the environment's Switching and then Reload;
 * while the configurator runs they are disabled, and when it ends the records are reloaded. Focus
 * events feed the follower, whose next deadline drives the tick timer. Warnings go to the tray
 * balloon and to Tell, some of them once per run.
 */
#include "monitor_app.h"

#include "applications_dialog.h"
#include "monitor_text.h"
#include "settings/cpi_levels.h"
#include "toolkit/theme.h"
#include "toolkit/translation.h"
#include "ui/uiLanguage.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <QTimer>

#include <chrono>
#include <exception>

namespace bv::monitor_app {

namespace {

// Kept untranslated and passed through Tr whenever shown, so a language change only needs
// Retranslate; the index is the mode value, 0 or 1, as FModes is.
const char* const kModeNames[2] = { "Mode 1", "Mode 2" };
const char* const kProfileNames[5] = { "PROFILE1", "PROFILE2", "PROFILE3", "PROFILE4", "PROFILE5" };
// The same sentence the switching refuses with, so both read alike once translated.
const char* const kConfiguratorRuns = "Close the configurator to switch here: it holds the settings while it runs.";

// Indexes FTold: each of these warnings is said at most once while the monitor runs.
enum Told { NoTray, NoFocus, LoadFailed, FocusLost };

// Often enough to follow the DPI button, rarely enough to cost nothing measurable.
constexpr int kCPIPollMs = 250;
// The DPI label stays this long after the last change it showed; each new level restarts the
// single-shot hide timer.
constexpr int kCPIShownMs = 1000;

} // namespace

/// The follower switches as the menu does, and a failure reaches the user the same way.
class MonitorApp::FollowerSwitching final : public monitor::ProfileSwitching {
public:
    explicit FollowerSwitching(MonitorApp& app)
        : FApp(app)
    {
    }
    int CurrentMode() const override { return FApp.FEnv.Switching->CurrentMode(); }
    int CurrentProfile() const override { return FApp.FEnv.Switching->CurrentProfile(); }
    bool ConfiguratorRunning() const override { return FApp.FEnv.Switching->ConfiguratorRunning(); }
    // A switch the follower asks for is reported like a menu choice: through LastError, by
    // TellSwitchFailure.
    bool SwitchProfile(int profile) override
    {
        if (FApp.FEnv.Switching->SwitchProfile(profile))
            return true;
        FApp.TellSwitchFailure();
        return false;
    }

private:
    MonitorApp& FApp;
};

MonitorApp::MonitorApp(MonitorEnvironment env, QObject* parent)
    : QObject(parent)
    , FEnv(std::move(env))
{
    // Made before FFollower, which keeps a reference to it.
    FFollowerSwitching = std::make_unique<FollowerSwitching>(*this);
    // What the mouse did not accept is known only after a switch returned.
    FEnv.Switching->TellLaterFailures([this](const util::UserText& why) { Say(Tr(why)); });
    FFollower = std::make_unique<monitor::FocusFollower>(*FFollowerSwitching, *FEnv.Clock);
    // The monitor's menu and dialogs look like the configurator.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        gui::ApplyTheme(*app);
    FMenu = std::make_unique<QMenu>();
    FMenu->setToolTipsVisible(true);
    // The group makes the checkable actions exclusive, so checking the stored mode in ShowRecords
    // unchecks the other one.
    auto* modes = new QActionGroup(FMenu.get());
    for (int g = 0; g < 2; ++g) {
        FModes[g] = FMenu->addAction(QString());
        FModes[g]->setCheckable(true);
        modes->addAction(FModes[g]);
        // Connected to triggered, which only a user's choice emits; ShowRecords' setChecked does
        // not start a switch.
        connect(FModes[g], &QAction::triggered, this, [this, g] { ChooseMode(g); });
    }
    FMenu->addSeparator();
    auto* profiles = new QActionGroup(FMenu.get());
    for (int k = 0; k < 5; ++k) {
        FProfiles[k] = FMenu->addAction(QString());
        FProfiles[k]->setCheckable(true);
        profiles->addAction(FProfiles[k]);
        connect(FProfiles[k], &QAction::triggered, this, [this, k] { ChooseProfile(k); });
    }
    FMenu->addSeparator();
    FOpen = FMenu->addAction(QString());
    connect(FOpen, &QAction::triggered, this, [this] {
        if (FEnv.OpenConfigurator)
            FEnv.OpenConfigurator();
    });
    FApplications = FMenu->addAction(QString());
    connect(FApplications, &QAction::triggered, this, &MonitorApp::OpenApplications);
    FPause = FMenu->addAction(QString());
    FPause->setCheckable(true);
    // Pausing also stops the focus watcher; resuming starts it again when the rules are active.
    connect(FPause, &QAction::toggled, this, [this](bool paused) {
        FFollower->SetPaused(paused);
        UpdateFocusWatching();
    });
    FCPIOnScreen = FMenu->addAction(QString());
    FCPIOnScreen->setCheckable(true);
    FCPIOnScreen->setVisible(static_cast<bool>(FEnv.ReadCPILevel));
    connect(FCPIOnScreen, &QAction::triggered, this, [this](bool on) { SetCPIOnScreen(on); });
    FAutostart = FMenu->addAction(QString());
    FAutostart->setCheckable(true);
    FAutostart->setVisible(static_cast<bool>(FEnv.SetAutostart));
    connect(FAutostart, &QAction::triggered, this, [this](bool on) { ToggleAutostart(on); });
    FMenu->addSeparator();
    FQuit = FMenu->addAction(QString());
    connect(FQuit, &QAction::triggered, qApp, &QCoreApplication::quit);
    // The configurator can start or end while the menu is closed, so availability is checked each
    // time it opens.
    connect(FMenu.get(), &QMenu::aboutToShow, this, &MonitorApp::RefreshAvailability);

    // Single-shot: ScheduleTick re-arms it for the follower's next deadline, or stops it when
    // there is none.
    FTickTimer = new QTimer(this);
    FTickTimer->setSingleShot(true);
    connect(FTickTimer, &QTimer::timeout, this, [this] {
        FFollower->Tick();
        Reload(); // shows what the follower switched to; the rules are the same, so nothing re-arms
    });

    FCPIPoll = new QTimer(this);
    FCPIPoll->setInterval(kCPIPollMs);
    connect(FCPIPoll, &QTimer::timeout, this, &MonitorApp::PollCPILevel);
    FCPIHide = new QTimer(this);
    FCPIHide->setSingleShot(true);
    FCPIHide->setInterval(kCPIShownMs);
    // A frameless, always-on-top label that takes no focus, so showing the level does not move the
    // focus from the program in use, which the follower watches.
    FCPIDisplay = std::make_unique<QLabel>();
    FCPIDisplay->setWindowFlags(
        Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    FCPIDisplay->setAttribute(Qt::WA_ShowWithoutActivating);
    FCPIDisplay->setAlignment(Qt::AlignCenter);
    FCPIDisplay->setStyleSheet(
        QStringLiteral("QLabel { background: #202428; color: #f0f0f0; border: 1px solid #e0483c; padding: 10px 18px; "
                       "font-size: 18px; }"));
    connect(FCPIHide, &QTimer::timeout, FCPIDisplay.get(), &QWidget::hide);

    if (FEnv.TrayAvailable) {
        // Read as PNG and nothing else: a reader free to guess loads every image plugin to ask it.
        QIcon logo;
        for (const int ratio : { 1, 2 }) {
            QImageReader reader(
                ratio == 1 ? QStringLiteral(":/monitor/logo.png") : QStringLiteral(":/monitor/logo@2x.png"), "PNG");
            reader.setAutoDetectImageFormat(false);
            // A file that cannot be read gives a null pixmap and is left out; the icon then has
            // fewer sizes, or none.
            QPixmap picture = QPixmap::fromImage(reader.read());
            picture.setDevicePixelRatio(ratio);
            if (!picture.isNull())
                logo.addPixmap(picture);
        }
        FTray = std::make_unique<QSystemTrayIcon>(logo);
        FTray->setContextMenu(FMenu.get());
        // Trigger is a plain click, which opens the configurator; the context menu comes up on its
        // own.
        connect(FTray.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger && FEnv.OpenConfigurator)
                FEnv.OpenConfigurator();
        });
        FTrayCheck = new QTimer(this);
        FTrayCheck->setInterval(FEnv.TrayCheck);
        connect(FTrayCheck, &QTimer::timeout, this, &MonitorApp::CheckTray);
    }
    Reload();
    // A tray found at once shows the icon; otherwise CheckTray polls until one appears.
    if (FTray && FEnv.TrayAvailable())
        FTray->show();
    else if (FTray)
        FTrayCheck->start();
    // Say shows a balloon only on a visible icon, so this warning reaches only Tell, the monitor's
    // log.
    if (!FTray || !FTray->isVisible())
        TellOnce(NoTray,
            Tr("There is no system tray on this desktop: bvmon runs without its icon, and profiles still follow the "
               "applications."));
}

MonitorApp::~MonitorApp()
{
    FEnv.Switching->TellLaterFailures({});
    delete FApplicationsDialog; // it stores through the switching, which may go with this
}

void MonitorApp::Reload()
{
    // When the records cannot be read, FRecords keeps what was read last and the rest of Reload
    // goes on with it; the failure is told once.
    try {
        FRecords = FEnv.LoadRecords();
    } catch (const std::exception& e) {
        TellOnce(
            LoadFailed, Tr("The settings could not be loaded.") + QLatin1Char('\n') + QString::fromStdString(e.what()));
    }
    // An index outside the loaded languages is ignored; the language is set only when it differs
    // from the current one.
    if (FEnv.Language && FRecords.Language >= 0 && FRecords.Language < FEnv.Language->LanguageCount()) {
        const std::string shortID = FEnv.Language->GetLanguageShortIDByIndex(FRecords.Language);
        if (shortID != FEnv.Language->LanguageName())
            FEnv.Language->SetLang(shortID);
    }
    FFollower->SetRules(FRecords.Rules());
    ShowLanguage();
    // Runs before ShowRecords, which builds the tooltip from the translated names.
    Retranslate();
    ShowRecords();
    UpdateFocusWatching();
    ScheduleTick();
    // The records may name another set or profile now: the next read is the new starting point,
    // not a change made on the mouse.
    FLastCPILevel.reset();
    // A CPI read still on its way answers with the old epoch, and PollCPILevel's callback drops
    // it.
    ++FCPIEpoch;
    UpdateCPIPolling();
}

void MonitorApp::OnMessage(const platform::WindowMessage& message)
{
    switch (message.Msg) {
    case platform::MSG_SETTINGS_CHANGED:
    case platform::MSG_LANGUAGE_CHANGED:
        // The configurator stored the language before telling; the record is the one truth.
        Reload();
        break;
    case platform::MSG_CLOSE_CONFIG:
        // A request to close, as the configurator takes it: scripts and tests end the monitor so.
        QCoreApplication::quit();
        break;
    default:
        break;
    }
}

void MonitorApp::Retranslate()
{
    for (int g = 0; g < 2; ++g)
        FModes[g]->setText(Tr(kModeNames[g]));
    for (int k = 0; k < 5; ++k)
        FProfiles[k]->setText(Tr(kProfileNames[k]));
    FOpen->setText(Tr("Open Brisvane Gaming Mouse Config"));
    FApplications->setText(Tr("Profiles for applications…"));
    FPause->setText(Tr("Pause switching by application"));
    FCPIOnScreen->setText(Tr("Show the DPI level on screen"));
    FAutostart->setText(Tr("Start at login"));
    FQuit->setText(Tr("Quit"));
}

void MonitorApp::ShowLanguage()
{
    // Reload runs on every message, but the font and the toolkit translations change only when the
    // language does.
    if (!FEnv.Language || FEnv.Language->LanguageName() == FLanguageShown)
        return;
    FLanguageShown = FEnv.Language->LanguageName();
    // Chinese needs its own glyph forms, and Qt's dialogs (the file chooser) speak the language too.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        gui::ApplyLanguageFont(*app, FLanguageShown);
    if (!gui::LoadToolkitTranslations(FLanguageShown, FEnv.ToolkitTranslations))
        qWarning("Qt's own translations for language %s are not installed; the file dialogs are in English.",
            FLanguageShown.c_str());
}

void MonitorApp::CheckTray()
{
    // A tray that has just started counts from the second check that finds it: Qt docks a shown
    // icon again when a tray announces itself, and one just found may not have done so yet. Once
    // shown, the icon is Qt's to keep: it docks it again when an X11 tray restarts and registers
    // it again with a restarted D-Bus tray (asking all along would open a bus connection each
    // time there).
    const bool available = FEnv.TrayAvailable();
    // Worked through: the first check that finds a tray only sets FTrayFound; the next one that
    // finds it again shows the icon and stops polling; a tray missing in between sets FTrayFound
    // back to false, and counting starts over.
    if (available && FTrayFound) {
        FTray->show();
        FTrayCheck->stop();
    }
    FTrayFound = available;
}

void MonitorApp::ShowRecords()
{
    // Takes the mode as 0 or 1 and the current profile as 0 to 4: both index the arrays of actions
    // directly.
    FModes[FRecords.Mode]->setChecked(true);
    FProfiles[FRecords.CurrentProfile()]->setChecked(true);
    {
        // Blocks the action's signals while the stored state is shown, so showing it changes
        // nothing stored.
        const QSignalBlocker block(FCPIOnScreen);
        FCPIOnScreen->setChecked(FRecords.CPIOnScreen[FRecords.CurrentProfile()]);
    }
    if (FEnv.AutostartOn) {
        const QSignalBlocker block(FAutostart);
        // Asked each time, so a switch made with bvmon --autostart shows on the next reload.
        FAutostart->setChecked(FEnv.AutostartOn());
    }
    FToolTip = QStringLiteral("bvmon\n")
        + NameAndValue(Tr(kModeNames[FRecords.Mode]), Tr(kProfileNames[FRecords.CurrentProfile()]));
    if (FTray)
        FTray->setToolTip(FToolTip);
    RefreshAvailability();
}

void MonitorApp::RefreshAvailability()
{
    const bool running = FEnv.Switching->ConfiguratorRunning();
    for (QAction* a : FModes) {
        a->setEnabled(!running);
        a->setToolTip(running ? Tr(kConfiguratorRuns) : QString());
    }
    for (QAction* a : FProfiles) {
        a->setEnabled(!running);
        a->setToolTip(running ? Tr(kConfiguratorRuns) : QString());
    }
    // Both store into the profiles, which the configurator would store over on its next Apply.
    for (QAction* a : { FApplications, FCPIOnScreen }) {
        a->setEnabled(!running);
        a->setToolTip(running ? Tr(kConfiguratorRuns) : QString());
    }
    // The configurator may have changed the records; what it left is shown, and the focused
    // program counts again.
    if (FConfiguratorWasRunning && !running) {
        FConfiguratorWasRunning = false;
        Reload();
        FFollower->Reconsider();
        ScheduleTick();
    }
    FConfiguratorWasRunning = running;
}

void MonitorApp::ChooseMode(int g)
{
    // The configurator may have started since the menu opened: nothing is switched, and the menu
    // goes back to the stored choice, which Qt had already moved to the clicked one.
    if (FEnv.Switching->ConfiguratorRunning()) {
        RefreshAvailability();
        ShowRecords();
        return;
    }
    if (!FEnv.Switching->SwitchMode(g))
        TellSwitchFailure();
    // Reloads after a failure too, so the check marks follow the stored records and not the click.
    Reload();
}

void MonitorApp::ChooseProfile(int k)
{
    if (FEnv.Switching->ConfiguratorRunning()) {
        RefreshAvailability();
        ShowRecords();
        return;
    }
    if (!FEnv.Switching->SwitchProfile(k))
        TellSwitchFailure();
    Reload();
}

void MonitorApp::TellSwitchFailure()
{
    Say(Tr(FEnv.Switching->LastError()));
}

void MonitorApp::OpenApplications()
{
    if (FEnv.Switching->ConfiguratorRunning()) {
        RefreshAvailability();
        return;
    }
    // Only one dialog at a time: a second request raises the open one.
    if (FApplicationsDialog) {
        FApplicationsDialog->raise();
        FApplicationsDialog->activateWindow();
        return;
    }
    FApplicationsDialog = new ApplicationsDialog(FRecords, FRecords.CurrentProfile(), *FEnv.Switching, FEnv.Programs);
    FApplicationsDialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog stores through the switching; accepting it reloads so the menu and the follower
    // see what it stored.
    connect(FApplicationsDialog, &QDialog::accepted, this, &MonitorApp::Reload);
    FApplicationsDialog->show();
}

void MonitorApp::SetCPIOnScreen(bool on)
{
    if (FEnv.Switching->ConfiguratorRunning()) {
        RefreshAvailability();
        ShowRecords();
        return;
    }
    // Changes only the on-screen flag of the current profile, storing 1 or 0.
    if (!FEnv.Switching->EditProfile(
            FRecords.CurrentProfile(), [on](TMOUSECONFIGINFO& c) { c.UseCPIOnScreenFlyShow = on ? 1 : 0; }))
        TellSwitchFailure();
    Reload();
}

bool MonitorApp::PollingCPI() const
{
    return FCPIPoll->isActive();
}

void MonitorApp::UpdateCPIPolling()
{
    // Polls only when a reader exists and the current profile asks for the level on screen.
    const bool wanted = FEnv.ReadCPILevel && FRecords.CPIOnScreen[FRecords.CurrentProfile()];
    if (!wanted)
        FCPIPoll->stop();
    else if (!FCPIPoll->isActive())
        FCPIPoll->start();
}

void MonitorApp::PollCPILevel()
{
    // The configurator talks to the mouse while it runs; a level it sets is its own business.
    if (FEnv.Switching->ConfiguratorRunning()) {
        FLastCPILevel.reset();
        return;
    }
    // At most one read is outstanding: the 250 ms ticks that come while one is on its way are
    // skipped.
    if (FCPIAsked)
        return;
    FCPIAsked = true;
    // The QPointer makes an answer that comes after this app is gone do nothing; the epoch marks
    // which Reload the read belongs to.
    FEnv.ReadCPILevel([self = QPointer<MonitorApp>(this), epoch = FCPIEpoch](std::optional<int> level) {
        if (!self)
            return;
        self->FCPIAsked = false;
        if (epoch != self->FCPIEpoch)
            return;
        // Shows a level only when it differs from the last good read: reads of 1, 1, 2 show the
        // third; a first read after Reload, or one after a failed read, only sets the new starting
        // point, so 1, none, 2 shows nothing.
        if (level && self->FLastCPILevel && *level != *self->FLastCPILevel)
            self->ShowCPILevel(*level);
        self->FLastCPILevel = level;
    });
}

void MonitorApp::ShowCPILevel(int level)
{
    // The level is counted from 0 and shown from 1: level 2 reads "DPI level 3".
    QString text = Tr(util::UserText { "DPI level %1", { std::to_string(level + 1) } });
    // The DPI value is added only for a level within the used ones; any other shows its number
    // alone.
    if (level >= 0 && level < kCPILevelsUsed) {
        const CPILevelEntry used = DeviceCPILevel(FRecords.Levels[FRecords.CurrentProfile()][level]);
        text = NameAndValue(text, QStringLiteral("%1 DPI").arg(used.X));
    }
    FCPIDisplay->setText(text);
    FCPIDisplay->adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Centred across the screen with its bottom edge a tenth of the free height above the
        // area's bottom: for an area 0 to 1039 high and a 50-pixel label, y = 1039 − 50 − 104 =
        // 885.
        FCPIDisplay->move(
            area.center().x() - FCPIDisplay->width() / 2, area.bottom() - FCPIDisplay->height() - area.height() / 10);
    }
    FCPIDisplay->show();
    FCPIHide->start();
}

void MonitorApp::ToggleAutostart(bool on)
{
    try {
        if (FEnv.SetAutostart)
            FEnv.SetAutostart(on);
    } catch (const std::exception& e) {
        Say(Tr("Start at login could not be changed.") + QLatin1Char('\n') + QString::fromStdString(e.what()));
    }
    // Shows the state as read back afterwards, so a change that failed leaves the box as it was.
    ShowRecords();
}

void MonitorApp::UpdateFocusWatching()
{
    // Not wanted: the notifier goes before the watcher whose handle it watches.
    const bool wanted = !FFollower->Paused() && FFollower->Rules().Active();
    if (!wanted) {
        FWatcherNotifier.reset();
        FWatcher.reset();
        return;
    }
    // A running watcher is kept; without a start function, nothing is watched.
    if (FWatcher || !FEnv.StartFocusWatcher)
        return;
    platform::FocusWatchStart start = FEnv.StartFocusWatcher([this](const std::string& program) {
        FFollower->OnFocus(program);
        ScheduleTick();
    });
    // The failure is told once; a later Reload tries again, since no watcher was kept.
    if (!start.Watcher) {
        TellOnce(NoFocus,
            Tr("Profiles cannot follow the applications here: the focused program cannot be seen.") + QLatin1Char('\n')
                + Tr(start.Error));
        return;
    }
    FWatcher = std::move(start.Watcher);
    // The program focused at start counts at once, without waiting for the focus to move.
    FFollower->OnFocus(FWatcher->FocusedProgram());
    if (FWatcher->WaitHandle() >= 0) {
        FWatcherNotifier = std::make_unique<QSocketNotifier>(FWatcher->WaitHandle(), QSocketNotifier::Read);
        connect(FWatcherNotifier.get(), &QSocketNotifier::activated, this, &MonitorApp::OnFocusEvents);
    }
    ScheduleTick();
}

void MonitorApp::OnFocusEvents()
{
    // Dispatch returns false when the watcher can no longer report: it is told once and dropped,
    // and the next UpdateFocusWatching starts a fresh one.
    if (FWatcher && !FWatcher->Dispatch()) {
        TellOnce(FocusLost, Tr(FWatcher->Error()));
        FWatcherNotifier.reset();
        FWatcher.reset();
    }
}

void MonitorApp::ScheduleTick()
{
    const auto deadline = FFollower->NextDeadline();
    if (!deadline) {
        FTickTimer->stop();
        return;
    }
    // A deadline already passed gives a negative wait, clamped to 0 so the tick runs at the next
    // turn of the loop: 30 ms late starts the timer at 0.
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - FEnv.Clock->Now());
    FTickTimer->start(static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, wait.count())));
}

void MonitorApp::TellOnce(int which, const QString& text)
{
    if (FTold[which])
        return;
    FTold[which] = true;
    Say(text);
}

void MonitorApp::Say(const QString& text)
{
    // A balloon only on a visible icon; Tell, when set, gets every message.
    if (FTray && FTray->isVisible())
        FTray->showMessage(QStringLiteral("bvmon"), text, QSystemTrayIcon::Warning);
    if (FEnv.Tell)
        FEnv.Tell(text);
}

} // namespace bv::monitor_app
