/*
 * Test doubles for the monitor's clock, its focus watcher and its switching. The clock returns
 * whatever time a test sets, and the watcher answers a fixed program with no error. FakeSwitching
 * reads and writes a MonitorRecords owned by the test, logs every request before it checks
 * `error`, and fails every request while `error` is set.
 */
#pragma once
// The monitor tests' clock, focus source and switching.

#include "monitor/focus_follower.h"
#include "monitor/monitor_records.h"
#include "platform/focus_watcher.h"

#include <memory>
#include <string>
#include <vector>

namespace bv::test {

class FakeClock final : public monitor::MonitorClock {
public:
    monitor::MonitorTime Now() const override { return now; }
    // Public so that tests can move time by hand, for example by kFocusDebounce.
    monitor::MonitorTime now {};
};

/// Reports `focused` when asked; the test calls the handler for each focus change.
class FakeWatcher final : public platform::FocusWatcher {
public:
    std::string FocusedProgram() override { return focused; }
    int WaitHandle() const override { return -1; }
    bool Dispatch() override { return true; }
    const std::string& Error() const override { return error; }
    std::string focused = "/usr/bin/shell";
    std::string error;
};

/// Switches and edits `records` in place; fails every request while `error` is set.
class FakeSwitching final : public monitor::MonitorSwitching {
public:
    // Holds a reference: the records must outlive the fake, which the test keeps by rebuilding it
    // in init over its own member.
    explicit FakeSwitching(monitor::MonitorRecords& r)
        : records(r)
    {
    }
    int CurrentMode() const override { return records.Mode; }
    int CurrentProfile() const override { return records.CurrentProfile(); }
    bool ConfiguratorRunning() const override { return configurator; }
    bool SwitchProfile(int k) override
    {
        profiles.push_back(k);
        if (!error.empty())
            return false;
        // Changes only the profile of the current mode; the other modes keep theirs.
        records.ModeProfiles[records.Mode] = k;
        return true;
    }
    bool SwitchMode(int g) override
    {
        modes.push_back(g);
        if (!error.empty())
            return false;
        records.Mode = g;
        return true;
    }
    bool EditProfile(int k, const monitor::ProfileEdit& edit) override
    {
        edits.push_back(k);
        if (!error.empty())
            return false;
        // The profile's programs and option are written into a fresh config, the edit runs on it,
        // and both are read back, so the edit sees the profile as the records hold it.
        auto config = std::make_unique<TMOUSECONFIGINFO>();
        monitor::WriteProfileApplications(*config, records.Applications[k]);
        config->UseCPIOnScreenFlyShow = records.CPIOnScreen[k];
        edit(*config);
        records.Applications[k] = monitor::ReadProfileApplications(*config);
        records.CPIOnScreen[k] = config->UseCPIOnScreenFlyShow != 0;
        return true;
    }
    util::UserText LastError() const override { return { error, {} }; }

    monitor::MonitorRecords& records;
    bool configurator = false;
    std::string error;
    std::vector<int> profiles, modes, edits;
};

} // namespace bv::test
