#include "core_switching.h"

#include "platform/monitor_link.h"
#include "platform/single_instance.h"
#include "platform/usage_and_page.h"
#include "session/settings_locks.h"
#include "settings/app_settings.h"

#include <exception>
#include <optional>

namespace bv::monitor_app {

namespace {

// bvctl takes the writer lock while it changes the settings; the monitor takes it too, so the two
// never store over each other.
using session::kSettingsWriterLock;

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += (text.empty() ? "" : " ") + line;
    return text;
}

/// Held while the monitor changes the records or the mouse: the configurator cannot start in the
/// middle and load half of it, and a bvctl that changes the settings waits for it.
class WriterLocks {
public:
    WriterLocks()
        : FWriter(platform::SingleInstanceLock::Acquire(kSettingsWriterLock))
    {
        // Never the window's lock without the writer lock: a starting window takes that for
        // another window, and ends instead of waiting.
        if (FWriter.status() != platform::SingleInstanceLock::Status::HeldByOther)
            FWindow.emplace(platform::SingleInstanceLock::Acquire(platform::kConfigWindowClass));
    }
    /// Why the monitor must not write now; empty when it may. A lock that cannot be made at all
    /// does not stop it: the configurator and bvctl could not run either.
    util::UserText Refusal() const
    {
        using Status = platform::SingleInstanceLock::Status;
        if (FWindow && FWindow->status() == Status::HeldByOther)
            return { "Close the configurator to switch here: it holds the settings while it runs.", {} };
        if (FWriter.status() == Status::HeldByOther)
            return { "bvctl is changing the settings: try again when it is done.", {} };
        return {};
    }

private:
    platform::SingleInstanceLock FWriter;
    std::optional<platform::SingleInstanceLock> FWindow;
};

} // namespace

CoreSwitching::CoreSwitching(SwitchingLinks links)
    : FLinks(std::move(links))
{
    session::SessionLinks session;
    session.Backend = FLinks.Backend;
    session.HidDeviceList = FLinks.HidDeviceList;
    session.Sleep = FLinks.Sleep;
    session.Deliver = FLinks.Deliver;
    // The records are loaded afresh for each change: the configurator and bvctl store them too.
    FSession = std::make_unique<session::ProfileSession>(nullptr, std::move(session));
}

CoreSwitching::~CoreSwitching()
{
    FSession.reset();
}

std::unique_ptr<TDM> CoreSwitching::OpenRecords()
{
    auto dm = std::make_unique<TDM>(FLinks.Records);
    dm->DataModuleCreate();
    return dm;
}

monitor::MonitorRecords CoreSwitching::LoadRecords() const
{
    TDM dm(FLinks.Records);
    dm.DataModuleCreate();
    return monitor::ReadMonitorRecords(dm);
}

// A store that cannot be read now shows what was read last; the monitor says so when it reloads.
int CoreSwitching::CurrentMode() const
{
    try {
        FLast = LoadRecords();
    } catch (const std::exception&) {
    }
    return FLast.Mode;
}

int CoreSwitching::CurrentProfile() const
{
    try {
        FLast = LoadRecords();
    } catch (const std::exception&) {
    }
    return FLast.CurrentProfile();
}

bool CoreSwitching::ConfiguratorRunning() const
{
    // While a change of ours is on its way to the mouse we hold the configurator's lock ourselves.
    return FLocks.expired() && platform::SingleInstanceLock::IsHeld(platform::kConfigWindowClass);
}

bool CoreSwitching::Fail(util::UserText why)
{
    FLastError = std::move(why);
    return false;
}

util::UserText CoreSwitching::Problem(const session::SessionOutcome& outcome) const
{
    if (outcome.Refused())
        return outcome.Refusal;
    std::string device;
    if (outcome.NoMouse)
        device = "no mouse was found";
    else if (outcome.DeviceError != 0)
        device = FLinks.Backend->describeError(outcome.DeviceError);
    const std::string stores = Joined(outcome.StoreFailures);
    if (!stores.empty() && !device.empty())
        return { "The settings could not be stored (%1), and the mouse did not accept the switch (%2). Connect "
                 "the mouse and choose again.",
            { stores, device } };
    if (!stores.empty())
        return { "The mouse switched, but the settings could not be stored: %1", { stores } };
    if (!device.empty())
        return { "The switch is stored, but the mouse did not accept it (%1). Connect the mouse and choose again.",
            { device } };
    return {};
}

session::ProfileSession::Completion CoreSwitching::Report(std::shared_ptr<void> locks)
{
    return [self = std::weak_ptr<CoreSwitching*>(FSelf), locks = std::move(locks)](session::SessionOutcome outcome) {
        const auto alive = self.lock();
        if (!alive)
            return;
        CoreSwitching& switching = **alive;
        switching.FLastError = switching.Problem(outcome);
        if (!switching.FLastError.Source.empty() && switching.FTellLater)
            switching.FTellLater(switching.FLastError);
    };
}

bool CoreSwitching::Write(const std::function<bool(const std::shared_ptr<void>& locks)>& change)
{
    // Our own changes still on their way to the mouse hold the locks already; they run in order.
    std::shared_ptr<void> locks = FLocks.lock();
    if (!locks) {
        auto fresh = std::make_shared<WriterLocks>();
        if (auto why = fresh->Refusal(); !why.Source.empty())
            return Fail(why);
        locks = fresh;
        FLocks = locks;
    }
    try {
        FSession->ReplaceRecords(OpenRecords());
    } catch (const std::exception& e) {
        return Fail({ "The settings could not be loaded: %1", { e.what() } });
    }
    FLastError = {};
    return change(locks);
}

bool CoreSwitching::SwitchProfile(int profile)
{
    return Write([&](const std::shared_ptr<void>& locks) {
        FSession->SwitchProfile(profile, Report(locks));
        return true;
    });
}

bool CoreSwitching::SwitchMode(int mode)
{
    return Write([&](const std::shared_ptr<void>& locks) {
        FSession->SwitchMode(mode, Report(locks));
        return true;
    });
}

bool CoreSwitching::EditProfile(int profile, const monitor::ProfileEdit& edit)
{
    return Write([&](const std::shared_ptr<void>&) {
        const session::SessionOutcome outcome = FSession->EditStoredProfile(profile, edit);
        if (outcome.Refused())
            return Fail(outcome.Refusal);
        if (!outcome.Stored())
            return Fail({ "The profile could not be stored: %1", { Joined(outcome.StoreFailures) } });
        return true;
    });
}

void CoreSwitching::ReadCPILevel(std::function<void(std::optional<int>)> done)
{
    // While bvctl changes the mouse, a level it sets is its own business.
    if (FLocks.expired() && platform::SingleInstanceLock::IsHeld(kSettingsWriterLock)) {
        done(std::nullopt);
        return;
    }
    FSession->ReadCPILevel(std::move(done));
}

} // namespace bv::monitor_app
