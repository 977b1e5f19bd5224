// bvconfig: the mouse's configuration program.

#include "device/device_selection.h"
#include "device/udev_rule.h"
#include "device/uiHIDData.h"
#include "dialogs/Dialogs.h"
#include "mainwindow/MainConfig.h"
#include "platform/folders.h"
#include "platform/hid_access.h"
#include "platform/monitor_link.h"
#include "platform/registry.h"
#include "platform/system_mouse.h"
#include "session/profile_session.h"
#include "session/settings_locks.h"
#include "settings/DMUnit.h"
#include "toolkit/key_event_feed.h"
#include "toolkit/queued_delivery.h"
#include "toolkit/startup_probe.h"
#include "toolkit/theme.h"
#include "toolkit/translation.h"

#include <QApplication>
#include <QDir>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

std::filesystem::path toPath(const QString& s)
{
    const QByteArray u8 = s.toUtf8();
    return std::filesystem::path(std::u8string(u8.begin(), u8.end()));
}

} // namespace

int main(int argc, char* argv[])
{
    using namespace bv;
    using namespace bv::gui;

    // One window at a time. bvctl and bvmon hold the same lock for the moment they change the
    // settings: a start that meets them waits, a start that meets another window ends.
    using namespace std::chrono_literals;
    constexpr auto kPatience = 3s;
    auto instance = session::TakeWindowLock(kPatience);
    switch (instance.Result) {
    case session::WindowStart::Outcome::Acquired:
        break;
    case session::WindowStart::Outcome::AnotherWindow:
        // Windows raises it; elsewhere the program is only found.
        (void)platform::OpenSystemMonitorLink()->BringToFront(platform::kConfigWindowClass);
        std::fprintf(stderr, "bvconfig is already running: use its window.\n");
        return 0;
    case session::WindowStart::Outcome::Busy:
        std::fprintf(stderr,
            "bvconfig did not start: bvctl or bvmon kept changing the settings for %lld seconds. Start it again "
            "when they are done.\n",
            static_cast<long long>(kPatience.count()));
        return 1;
    case session::WindowStart::Outcome::Unavailable:
        std::fprintf(stderr, "bvconfig: running without the single-instance lock: %s\n", instance.Lock.error().c_str());
        break;
    }

    StartupPhase("process");
    QApplication app(argc, argv);
    StartupPhase("application");
    QApplication::setApplicationName("bvconfig");
    QApplication::setOrganizationName("Brisvane");
    // Desktops match the window to its menu entry and icon by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.brisvane.bvconfig"));
    ApplyTheme(app);
    StartupPhase("theme");
    KeyEventFeed::InstallForApplication(app);
    ModalDialogs dialogs;

    // The profile manager comes first: the window shows what it loaded.
    std::unique_ptr<platform::Registry> registry;
    std::unique_ptr<TDM> DM;
    DeviceLink link;
    try {
        registry = platform::openUserRegistry();
        DM = std::make_unique<TDM>(DMEnvironment::FromSystem(*registry));
        DM->DataModuleCreate();
        link = OpenDeviceLink(DeviceSelectionFromEnvironment());
    } catch (const std::exception& e) {
        dialogs.ShowMessageDialog(
            nullptr, Tr("Warning"), Tr("The settings could not be loaded."), QString::fromStdString(e.what()));
        return 1;
    }
    for (const std::string& problem : DM->StartupProblems())
        std::fprintf(stderr, "bvconfig: %s\n", problem.c_str());
    StartupPhase("profiles");

    auto monitor = platform::OpenSystemMonitorLink();
    // The session's completions come back through this object's queue, on this thread; it outlives
    // the session, which finishes its device work when it ends.
    QObject deliveries;
    session::SessionLinks links;
    links.Backend = link.backend;
    links.HidDeviceList = TuiHIDData::LoadHidDeviceList(platform::programFolder());
    links.TellMonitor = [to = monitor.get()](std::int64_t wParam, std::int64_t lParam) {
        (void)to->Send(platform::kMonitorWindowClass, { platform::MSG_SETTINGS_CHANGED, wParam, lParam });
    };
    links.MouseSettings = platform::OpenSystemMouseSettings();
    links.Deliver = DeliverTo(&deliveries);
    session::ProfileSession profiles(std::move(DM), std::move(links));

    MainWindowEnvironment env;
    env.Session = &profiles;
    env.UserDialogs = &dialogs;
    env.Monitor = monitor.get();
    env.ProgramFolder = platform::programFolder();
    env.ExecutableFolder = toPath(QCoreApplication::applicationDirPath());
    if (!link.virtualMouse)
        env.WhyMouseDenied = []() -> std::optional<std::pair<util::UserText, util::UserText>> {
            const auto node = DeniedMouseNode(platform::InspectHidNodes());
            if (!node)
                return std::nullopt;
            return std::make_pair(DeniedMouseText(*node), DeniedMouseAdvice(platform::FindInstalledUdevRule()));
        };

    TBrisvaneCfgMain window(std::move(env));
    if (window.IsTerminating())
        return 0;
    ReportFirstPaintWhenProbed(&window);
    window.show();
    StartupPhase("show");
    // What start-up replaced with factory values (a damaged record, an unreadable file) is told
    // once the window stands, in the stored language.
    if (const auto& startupProblems = profiles.Records()->StartupProblems(); !startupProblems.empty()) {
        QStringList problems;
        for (const std::string& problem : startupProblems)
            problems << QString::fromStdString(problem);
        QTimer::singleShot(0, &window, [&dialogs, &window, problems] {
            dialogs.ShowMessageDialog(
                &window, Tr("Warning"), Tr("The settings could not be loaded."), problems.join('\n'));
        });
    }
    return app.exec();
}
