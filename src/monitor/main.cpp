// bvmon: the companion monitor of bvconfig. Tray icon, quick switching, start at login, and
// profiles that follow the focused application.

#include "core_switching.h"
#include "monitor_app.h"
#include "monitor_log.h"
#include "monitor_text.h"
#include "running_program_picker.h"

#include "device/device_selection.h"
#include "device/uiHIDData.h"
#include "platform/autostart.h"
#include "platform/folders.h"
#include "platform/log_file.h"
#include "platform/monitor_link.h"
#include "platform/registry.h"
#include "platform/single_instance.h"
#include "settings/DMUnit.h"
#include "ui/uiLanguage.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QProcess>
#include <QSocketNotifier>
#include <QSystemTrayIcon>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Both the --autostart command and the menu's start-at-login toggle register and query the entry
// under this one name, so they switch the same entry.
constexpr const char* kAutostartName = "bvmon";

#ifdef _WIN32
// The configurator is looked for beside the monitor's own executable, under this file name.
constexpr const char* kConfiguratorFile = "bvconfig.exe";
#else
constexpr const char* kConfiguratorFile = "bvconfig";
#endif

// Builds the path from the UTF-8 bytes as a u8string, so a folder with non-ASCII characters
// reaches std::filesystem unchanged, whatever the narrow encoding of the system is.
std::filesystem::path toPath(const QString& s)
{
    const QByteArray u8 = s.toUtf8();
    return std::filesystem::path(std::u8string(u8.begin(), u8.end()));
}

// bvmon --autostart on|off: switches start at login without starting the monitor.
int AutostartCommand(int argc, char* argv[])
{
    // A console application is enough here: the command shows no window and needs no tray, and it
    // ends before the monitor would start.
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // main calls this only when the first argument is --autostart, so it is found; the value must
    // follow it, and "bvmon --autostart" alone gives an empty value and the usage text.
    const int at = args.indexOf(QStringLiteral("--autostart"));
    const QString value = at + 1 < args.size() ? args[at + 1] : QString();
    if (value != QLatin1String("on") && value != QLatin1String("off")) {
        std::fprintf(stderr, "usage: bvmon [--autostart on|off]\n");
        return 1;
    }
    // SetAutostart reports a failure by throwing; the exit code 2 keeps that apart from a usage
    // error, which returns 1.
    try {
        bv::platform::SetAutostart(kAutostartName, value == QLatin1String("on"), toPath(app.applicationFilePath()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bvmon: start at login could not be switched %s: %s\n", qPrintable(value), e.what());
        return 2;
    }
    // Reports where the entry now lives, as AutostartLocation tells it, so the user can check it
    // by hand.
    std::printf(
        "start at login: %s (%s)\n", qPrintable(value), bv::platform::AutostartLocation(kAutostartName).c_str());
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    using namespace bv;
    // Only the first argument decides: --autostart hands all of them to AutostartCommand, and
    // anything else ends with the usage text; "bvmon on --autostart" is a usage error.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--autostart") == 0)
            return AutostartCommand(argc, argv);
        std::fprintf(stderr, "usage: bvmon [--autostart on|off]\n");
        return 1;
    }

    // Started by the window or at login, the monitor has no terminal: what it says is kept in its
    // log.
    monitor_app::StartMonitorLog(platform::logFolder() / "bvmon.log");

    // A second start (the configurator starts the monitor each time) ends at once.
    auto instance = platform::SingleInstanceLock::Acquire(platform::kMonitorWindowClass);
    // A monitor already running makes this start end quietly with 0; a lock that cannot be made at
    // all only warns, and the monitor runs without the guard.
    if (instance.status() == platform::SingleInstanceLock::Status::HeldByOther)
        return 0;
    if (instance.status() == platform::SingleInstanceLock::Status::Unavailable)
        qWarning("bvmon: running without the single-instance lock: %s", instance.error().c_str());

    // Made only after the lock check, so a second start ends before any window system setup.
    QApplication app(argc, argv);
    QApplication::setApplicationName("bvmon");
    QApplication::setOrganizationName("Brisvane");
    // The tray menu, the applications dialog and the DPI label are the only windows; without this,
    // closing the last of them would end the monitor.
    QApplication::setQuitOnLastWindowClosed(false);

    std::unique_ptr<platform::Registry> registry;
    try {
        registry = platform::openUserRegistry();
    } catch (const std::exception& e) {
        qWarning("bvmon: the settings could not be opened: %s", e.what());
        return 2;
    }
    // The mouse link and the registry are both needed before anything is shown; either failing
    // ends the monitor with 2, told only in its log.
    DeviceLink device;
    try {
        device = OpenDeviceLink(DeviceSelectionFromEnvironment());
    } catch (const std::exception& e) {
        qWarning("bvmon: the mouse cannot be reached: %s", e.what());
        return 2;
    }
    // A language folder that cannot be loaded is not fatal: the texts fall back to the English
    // source strings.
    TuiLanguage language;
    if (!language.LoadFromFolder(platform::programFolder()))
        qWarning("bvmon: %s; the menu shows English", language.LastLoadError().c_str());

    monitor_app::SwitchingLinks links;
    links.Records = DMEnvironment::FromSystem(*registry);
    links.Backend = device.backend;
    links.HidDeviceList = TuiHIDData::LoadHidDeviceList(platform::programFolder());
    // The end of a switch and the CPI level come back on this thread.
    QObject deliveries;
    // It outlives the switching, whose session finishes its work before it goes; what was
    // posted and not yet run goes with it.
    links.Deliver = [context = &deliveries](std::function<void()> f) {
        // A queued call posts the function to the thread of `deliveries`, the one running
        // app.exec, so it runs from the event loop even when called on the session's worker.
        QMetaObject::invokeMethod(context, std::move(f), Qt::QueuedConnection);
    };
    monitor_app::CoreSwitching switching(std::move(links));
    monitor::SteadyMonitorClock clock;
    auto link = platform::OpenSystemMonitorLink();
    const QString configurator = QDir(QCoreApplication::applicationDirPath()).filePath(kConfiguratorFile);

    monitor_app::MonitorEnvironment env;
    env.LoadRecords = [&switching] { return switching.LoadRecords(); };
    env.Switching = &switching;
    env.Clock = &clock;
    env.Language = &language;
    // A configurator known to run is brought to the front; when it is not running, or cannot be
    // raised, a new process is started detached, so it outlives the monitor.
    env.OpenConfigurator = [&link, configurator] {
        if (platform::SingleInstanceLock::IsHeld(platform::kConfigWindowClass)
            && link->BringToFront(platform::kConfigWindowClass))
            return;
        if (!QProcess::startDetached(configurator, {}))
            qWarning("bvmon: %s could not be started", qPrintable(configurator));
    };
    // Where start at login cannot be reached, both functions stay empty, and the monitor hides its
    // menu item.
    if (platform::AutostartReachable()) {
        env.AutostartOn = [] { return platform::IsAutostartOn(kAutostartName); };
        env.SetAutostart = [](bool on) {
            platform::SetAutostart(kAutostartName, on, toPath(QCoreApplication::applicationFilePath()));
        };
    }
    env.StartFocusWatcher
        = [](platform::FocusWatcher::Handler handler) { return platform::StartFocusWatcher(std::move(handler)); };
    env.ReadCPILevel
        = [&switching](std::function<void(std::optional<int>)> done) { switching.ReadCPILevel(std::move(done)); };
    env.Programs.Browse
        = [](QWidget* parent) { return QFileDialog::getOpenFileName(parent, monitor_app::Tr("Choose a program")); };
    env.Programs.PickRunning = [](QWidget* parent) { return monitor_app::PickRunningProgram(parent); };
    env.Tell = [](const QString& text) { qWarning("bvmon: %s", qPrintable(text)); };
    env.TrayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    // Passed through a UTF-16 string so a program folder with non-ASCII characters stays intact in
    // the QString.
    env.ToolkitTranslations = QString::fromStdU16String((platform::programFolder() / "translations").u16string());

    // Declared after `switching`, so it is destroyed first, and its destructor clears the
    // late-failure callback before the switching goes.
    monitor_app::MonitorApp monitorApp(std::move(env));

    // The configurator's messages: MSG_SETTINGS_CHANGED, MSG_LANGUAGE_CHANGED.
    platform::MessageEndpoint endpoint(
        platform::kMonitorWindowClass, [&monitorApp](const platform::WindowMessage& m) { monitorApp.OnMessage(m); });
    // Declared after the endpoint, so it is destroyed first and no activation reaches an endpoint
    // already gone; only a non-negative wait handle gets a notifier, which runs Dispatch when it
    // becomes readable.
    std::unique_ptr<QSocketNotifier> messages;
    if (!endpoint.IsOpen())
        qWarning("bvmon: the configurator's messages cannot be received: %s", endpoint.Error().c_str());
    else if (endpoint.WaitHandle() >= 0) {
        messages = std::make_unique<QSocketNotifier>(endpoint.WaitHandle(), QSocketNotifier::Read);
        QObject::connect(messages.get(), &QSocketNotifier::activated, [&endpoint] { endpoint.Dispatch(); });
    }
    // Runs until the menu's Quit or the configurator's MSG_CLOSE_CONFIG ends the event loop.
    return app.exec();
}
