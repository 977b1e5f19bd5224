#pragma once
// The monitor's switching on the stored records and the mouse, through the session operations
// that the configurator's mode and profile buttons use.

#include "monitor/monitor_records.h"
#include "platform/hid_backend.h"
#include "session/profile_session.h"
#include "settings/DMUnit.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bv::monitor_app {

/// Where the switching finds the records and the mouse.
struct SwitchingLinks {
    DMEnvironment Records; // what each switch loads the profile manager from
    std::shared_ptr<HidBackend> Backend;
    std::vector<std::string> HidDeviceList; // config.ini's accepted interfaces
    session::Sleeper Sleep; // the device sequences' waits, on the session's worker
    /// Runs the end of a switch on the monitor's thread; default: on the session's worker.
    std::function<void(std::function<void()>)> Deliver;
};

class CoreSwitching final : public monitor::MonitorSwitching {
public:
    explicit CoreSwitching(SwitchingLinks links);
    ~CoreSwitching() override;

    /// The records as stored now; throws when they cannot be read.
    monitor::MonitorRecords LoadRecords() const;

    int CurrentMode() const override;
    int CurrentProfile() const override;
    bool ConfiguratorRunning() const override;
    /// The switch of the configurator's buttons: the records change and are stored at once, and
    /// the mouse hears of it on the session's worker. True once the records switched; what the
    /// mouse did not accept is told later, through TellLaterFailures.
    bool SwitchProfile(int profile) override;
    bool SwitchMode(int mode) override;
    bool EditProfile(int profile, const monitor::ProfileEdit& edit) override;
    util::UserText LastError() const override { return FLastError; }
    void TellLaterFailures(std::function<void(const util::UserText&)> tell) override { FTellLater = std::move(tell); }

    /// The mouse's current CPI level, to `done`: nothing when it cannot be read, while bvctl talks
    /// to it (then at once), or for a while after the mouse did not answer.
    void ReadCPILevel(std::function<void(std::optional<int>)> done);
    /// Returns when the switches asked for so far have reached the mouse and been reported.
    void WaitIdle() { FSession->WaitIdle(); }

private:
    std::unique_ptr<TDM> OpenRecords();
    /// Loads the records afresh into the session while the configurator and bvctl are kept out,
    /// then runs `change`; the locks stay held until the mouse has heard of it.
    bool Write(const std::function<bool(const std::shared_ptr<void>& locks)>& change);
    bool Fail(util::UserText why);
    /// What the end of a switch tells the user; empty when all went through.
    util::UserText Problem(const session::SessionOutcome& outcome) const;
    session::ProfileSession::Completion Report(std::shared_ptr<void> locks);

    SwitchingLinks FLinks;
    std::unique_ptr<session::ProfileSession> FSession;
    util::UserText FLastError;
    std::function<void(const util::UserText&)> FTellLater;
    mutable monitor::MonitorRecords FLast;
    // Held from a change until the mouse has heard of it; the changes queued meanwhile share it.
    std::weak_ptr<void> FLocks;
    // Completions delivered after the switching is gone find it gone.
    std::shared_ptr<CoreSwitching*> FSelf = std::make_shared<CoreSwitching*>(this);
};

} // namespace bv::monitor_app
