/*
 * Checks how the program's mouse parameters reach the operating system. A recording fake pins how
 * a profile's pointer speed, wheel lines and acceleration index become system calls, including
 * clamping of damaged values. It also shows that a session's Apply hands a snapshot to its system
 * worker in order with later calls, and that the environment switch keeps the system's settings
 * while still recording the request. On Linux, a shell script in gsettings' place logs every call,
 * so tests pin exact command lines, failure classification and speed scaling, and RunProcess is
 * checked for output capture, timeout and a missing program. On Windows, the real settings are set
 * and read back, with the user's own restored afterwards.
 */
#include "device/virtual_hid_backend.h"
#include "platform/registry.h"
#include "platform/system_mouse.h"
#include "platform_scoped_env.h"
#include "session/profile_session.h"
#include "settings/DMUnit.h"
#include "settings/system_mouse_params.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>

#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include "platform/run_process.h"

#include <fstream>
#include <iterator>
#include <sys/stat.h>
#endif

using namespace bv;
using namespace bv::platform;

namespace {

// Remembers every call in order; answers Applied unless told otherwise.
class FakeMouseSettings final : public SystemMouseSettings {
public:
    // One string per Do* call, naming the setting and its arguments, in the order the base class
    // invoked them.
    std::vector<std::string> Calls;
    // Returned by every call; one test sets it to Unsupported to show that a refusing system
    // neither stops the later calls nor the recording of what was asked.
    SettingResult Answer;

protected:
    SettingResult DoSetDoubleClickTime(std::uint32_t ms) override
    {
        return record("double-click " + std::to_string(ms));
    }
    SettingResult DoSetMouseAcceleration(const MouseAcceleration& v) override
    {
        // The three acceleration values, comma-separated in array order, so the expected strings
        // below read the triple directly.
        return record("acceleration " + std::to_string(v[0]) + "," + std::to_string(v[1]) + "," + std::to_string(v[2]));
    }
    SettingResult DoSetMouseSpeed(std::int32_t s) override { return record("speed " + std::to_string(s)); }
    SettingResult DoSetWheelScrollLines(std::uint32_t l) override { return record("wheel " + std::to_string(l)); }

private:
    SettingResult record(std::string call)
    {
        Calls.push_back(std::move(call));
        return Answer;
    }
};

} // namespace

// Each case lists parameters as speed, wheel lines and acceleration index, and the calls they must
// produce: acceleration, then speed, then wheel. Index 0 to 3 picks a triple, e.g. index 1 gives
// 7,0,1. An index outside 0 to 3 gives 0,0,0; speed is held within 1 to 20; wheel lines below 1
// become 1. For example, { 99, -3, -1 } gives speed 20, wheel 1 and acceleration 0,0,0.
TEST(SystemMouseParams, HandsAccelerationSpeedAndWheelToTheSystemInThatOrder)
{
    struct Case {
        TSystemMouseParams params;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        { { 10, 3, 0 }, { "acceleration 0,0,0", "speed 10", "wheel 3" } },
        { { 1, 20, 1 }, { "acceleration 7,0,1", "speed 1", "wheel 20" } },
        { { 20, 1, 2 }, { "acceleration 4,6,2", "speed 20", "wheel 1" } },
        { { 5, 5, 3 }, { "acceleration 4,0,1", "speed 5", "wheel 5" } },
        // Damaged profiles: no read outside the table, no speed the system refuses, no wheel that
        // stops scrolling everywhere.
        { { 0, 0, 4 }, { "acceleration 0,0,0", "speed 1", "wheel 1" } },
        { { 99, -3, -1 }, { "acceleration 0,0,0", "speed 20", "wheel 1" } },
    };
    for (const auto& c : cases) {
        // A new fake per case, so Calls holds exactly that case's three calls.
        FakeMouseSettings fake;
        ApplySystemMouseParams(fake, c.params);
        EXPECT_EQ(fake.Calls, c.calls) << c.params.PointerSpeed << "/" << c.params.WheelLines << "/"
                                       << c.params.AccelerationIndex;
    }
}

// Apply hands the session's values to the system on its own worker, in order with the double-click
// time set afterwards; the window may go on editing meanwhile.
TEST(SystemMouseParams, ApplyHandsACopyToTheSystemWorkerInOrder)
{
    test::TempDir home;
    auto registry = openMemoryRegistry();
    auto dm = std::make_unique<TDM>(DMEnvironment { registry.get(), test::utf8(home / "Documents"), "", "0409" });
    dm->DataModuleCreate();
    auto fake = std::make_shared<FakeMouseSettings>();
    // Every call answers Unsupported, yet the calls must still all be made and the requested
    // values still recorded.
    fake->Answer = { SettingStatus::Unsupported, "not here" };
    session::SessionLinks links;
    links.Backend = std::make_shared<VirtualHidBackend>();
    links.MouseSettings = fake;
    links.Sleep = [](int) {};
    session::ProfileSession s(std::move(dm), std::move(links));

    // Apply runs with { 12, 7, 1 }. The change to { 1, 1, 0 } made right after it must not reach
    // the system, so the calls show Apply used the values it had when called. The double-click
    // time set afterwards comes last, on the same worker.
    s.SystemMouseParams() = { 12, 7, 1 };
    s.Apply({}, {});
    s.SystemMouseParams() = { 1, 1, 0 };
    s.SetDoubleClickTime(300, {});
    s.WaitIdle();

    EXPECT_EQ(
        fake->Calls, (std::vector<std::string> { "acceleration 7,0,1", "speed 12", "wheel 7", "double-click 300" }));
    const RequestedMouseSettings asked = fake->Requested();
    EXPECT_EQ(asked.PointerSpeed, 12);
    EXPECT_EQ(asked.WheelScrollLines, 7u);
    EXPECT_EQ(asked.Acceleration, (MouseAcceleration { 7, 0, 1 }));
}

// With the switch set, the system's settings are refused as Unsupported, the detail names the
// variable, and the asked-for time is still recorded.
TEST(SystemMouseSettings, TheDemoSwitchKeepsTheSystemsSettings)
{
    platform_test::ScopedEnv env;
    env.set("BV_KEEP_SYSTEM_MOUSE", "1");
    auto settings = OpenSystemMouseSettings();
    const SettingResult r = settings->SetDoubleClickTime(250);
    EXPECT_EQ(r.Status, SettingStatus::Unsupported);
    EXPECT_NE(r.Detail.find("BV_KEEP_SYSTEM_MOUSE"), std::string::npos);
    EXPECT_EQ(settings->Requested().DoubleClickTime, 250u);
}

#ifndef _WIN32

namespace {

// Reads the whole file as one string; a file that cannot be opened gives an empty string.
std::string readAll(const std::filesystem::path& p)
{
    std::ifstream in(p);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// A stand-in for gsettings: logs its arguments, then behaves as `body` says.
struct FakeGsettings {
    test::TempDir dir;
    std::filesystem::path program = dir / "gsettings";
    std::filesystem::path log = dir / "calls.log";

    // The script appends its arguments as one line to the log, then runs the body. The 0755 mode
    // lets it be run as a program. With an empty body it only logs.
    explicit FakeGsettings(const std::string& body)
    {
        std::ofstream(program) << "#!/bin/sh\necho \"$*\" >> '" << log.string() << "'\n" << body << "\n";
        ::chmod(program.c_str(), 0755);
    }
    std::string calls() const { return readAll(log); }
};

// Keeps what is set, one file per key beside the log, and prints it back.
constexpr const char* kWritable = R"(d=$(dirname "$0")
case "$1" in writable) echo true;; set) echo "$4" > "$d/$3";; get) cat "$d/$3";; esac; exit 0)";

} // namespace

// The log shows "writable" asked once, before the first set, and each set followed by a get that
// reads it back. Speed 15 is written as 0.5000. The triple 7,0,1 sets accel-profile 'adaptive' and
// 0,0,0 sets 'flat'. The wheel is answered Unsupported without any command, so it leaves no line
// in the log.
TEST(GsettingsMouseSettings, WritesTheDesktopsMouseKeysAndAsksOnce)
{
    FakeGsettings gsettings(kWritable);
    auto settings = OpenGsettingsMouseSettings(gsettings.program);

    EXPECT_EQ(settings->SetDoubleClickTime(350).Status, SettingStatus::Applied);
    const auto r = ApplySystemMouseParams(*settings, { 15, 20, 1 });
    EXPECT_EQ(r.Acceleration.Status, SettingStatus::Applied);
    EXPECT_EQ(r.PointerSpeed.Status, SettingStatus::Applied);
    EXPECT_EQ(r.WheelLines.Status, SettingStatus::Unsupported) << "no desktop key for lines per notch";
    EXPECT_EQ(settings->SetMouseAcceleration({ 0, 0, 0 }).Status, SettingStatus::Applied);

    EXPECT_EQ(gsettings.calls(),
        "writable org.gnome.desktop.peripherals.mouse double-click\n"
        "set org.gnome.desktop.peripherals.mouse double-click 350\n"
        "get org.gnome.desktop.peripherals.mouse double-click\n"
        "set org.gnome.desktop.peripherals.mouse accel-profile 'adaptive'\n"
        "get org.gnome.desktop.peripherals.mouse accel-profile\n"
        "set org.gnome.desktop.peripherals.mouse speed 0.5000\n"
        "get org.gnome.desktop.peripherals.mouse speed\n"
        "set org.gnome.desktop.peripherals.mouse accel-profile 'flat'\n"
        "get org.gnome.desktop.peripherals.mouse accel-profile\n");
    EXPECT_EQ(settings->Requested().WheelScrollLines, 20u) << "kept even though the desktop cannot take it";
}

// Each case makes the script behave one way and checks the status and a fragment of the detail for
// a speed change. The request must be recorded in every case, even when nothing was applied.
TEST(GsettingsMouseSettings, ReportsWhatTheDesktopCannotTakeInsteadOfClaimingSuccess)
{
    struct Case {
        const char* name;
        const char* body; // empty: no program at all
        SettingStatus status;
        const char* detail;
    };
    const Case cases[] = {
        { "no gsettings", nullptr, SettingStatus::Unsupported, "not found" },
        { "no mouse schema", R"(echo "No such schema" >&2; exit 1)", SettingStatus::Unsupported, "No such schema" },
        // Without a session bus the write would only go to memory and be lost.
        { "memory backend", R"(echo "GLib-GIO-Message: Using the 'memory' GSettings backend." >&2; echo true)",
            SettingStatus::Unsupported, "memory" },
        { "locked key", "echo false", SettingStatus::Unsupported, "locked" },
        { "refused write", R"(case "$1" in writable) echo true;; *) echo "bad value" >&2; exit 1;; esac)",
            SettingStatus::Failed, "bad value" },
        // gsettings says yes, but the value is not there when read back.
        { "dropped write", R"(case "$1" in writable) echo true;; get) echo 0.0;; esac)", SettingStatus::Failed,
            "did not keep" },
    };
    for (const auto& c : cases) {
        FakeGsettings gsettings(c.body ? c.body : "");
        platform_test::ScopedEnv env;
        std::filesystem::path program = gsettings.program;
        // With no body, the script is deleted and PATH points only at its folder. An empty program
        // path then makes the lookup along PATH find nothing.
        if (!c.body) { // looked up along a PATH that does not have it
            std::filesystem::remove(gsettings.program);
            env.set("PATH", gsettings.dir.str());
            program.clear();
        }
        auto settings = OpenGsettingsMouseSettings(program);
        const SettingResult r = settings->SetMouseSpeed(3);
        EXPECT_EQ(r.Status, c.status) << c.name;
        EXPECT_NE(r.Detail.find(c.detail), std::string::npos) << c.name << ": " << r.Detail;
        EXPECT_EQ(settings->Requested().PointerSpeed, 3) << c.name;
    }
}

// Maps 1 to -1, 10 to 0 and 20 to 1, with 15 landing at 0.5 in the upper half; 0 and 99 clamp to
// the two ends.
TEST(GsettingsMouseSettings, PointerSpeedKeepsTheDefaultInTheMiddleAndBothEnds)
{
    const std::pair<int, double> cases[]
        = { { 1, -1.0 }, { 10, 0.0 }, { 20, 1.0 }, { 15, 0.5 }, { 0, -1.0 }, { 99, 1.0 } };
    for (const auto& [speed, desktop] : cases)
        EXPECT_DOUBLE_EQ(DesktopPointerSpeed(speed), desktop) << speed;
}

// The first run needs stdout and stderr kept apart and exit code 3 reported. The second is cut off
// after 100 ms and reports TimedOut with exit code -1; exec makes sleep itself the process that is
// stopped. A program that does not exist is never started and gets an error text.
TEST(RunProcess, CollectsOutputAndStopsAProgramThatHangs)
{
    const ProcessResult ok
        = RunProcess({ "/bin/sh", "-c", "echo out; echo err >&2; exit 3" }, std::chrono::seconds(10));
    EXPECT_TRUE(ok.Started);
    EXPECT_EQ(ok.ExitCode, 3);
    EXPECT_EQ(ok.Out, "out\n");
    EXPECT_EQ(ok.Err, "err\n");

    const ProcessResult hung = RunProcess({ "/bin/sh", "-c", "exec sleep 30" }, std::chrono::milliseconds(100));
    EXPECT_TRUE(hung.TimedOut);
    EXPECT_EQ(hung.ExitCode, -1);

    const ProcessResult missing = RunProcess({ "/nonexistent/program" }, std::chrono::seconds(1));
    EXPECT_FALSE(missing.Started);
    EXPECT_FALSE(missing.Error.empty());
}

#else

namespace {

// The user's settings before the test, put back afterwards: on a real desktop these tests change
// what every program sees.
struct SavedWindowsMouse {
    // Captures the current values when the test starts. The destructor writes them back with
    // SPIF_UPDATEINIFILE | SPIF_SENDCHANGE, and it runs even when an ASSERT ends the test early.
    UINT doubleClick = GetDoubleClickTime();
    int accel[3] = {};
    int speed = 0;
    UINT lines = 0;
    SavedWindowsMouse()
    {
        SystemParametersInfoW(SPI_GETMOUSE, 0, accel, 0);
        SystemParametersInfoW(SPI_GETMOUSESPEED, 0, &speed, 0);
        SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    }
    ~SavedWindowsMouse()
    {
        SetDoubleClickTime(doubleClick);
        SystemParametersInfoW(SPI_SETMOUSE, 0, accel, SPIF_UPDATEINIFILE | SPIF_SENDCHANGE);
        // SPI_SETMOUSESPEED takes the speed itself in the pointer argument, cast to a
        // pointer-sized integer, not a pointer to it.
        SystemParametersInfoW(SPI_SETMOUSESPEED, static_cast<UINT>(speed),
            reinterpret_cast<void*>(static_cast<INT_PTR>(speed)), SPIF_UPDATEINIFILE | SPIF_SENDCHANGE);
        // SPI_SETWHEELSCROLLLINES takes the line count in uiParam.
        SystemParametersInfoW(SPI_SETWHEELSCROLLLINES, lines, nullptr, SPIF_UPDATEINIFILE | SPIF_SENDCHANGE);
    }
};

} // namespace

// Sets double-click 350, speed 7, wheel 20 and acceleration index 1, then reads each back through
// Win32; index 1 must arrive as the triple 7,0,1.
TEST(WindowsMouseSettings, TheSystemReportsWhatWasSet)
{
    SavedWindowsMouse saved;
    auto settings = OpenSystemMouseSettings();
    ASSERT_EQ(settings->SetDoubleClickTime(350).Status, SettingStatus::Applied);
    const auto r = ApplySystemMouseParams(*settings, { 7, 20, 1 });
    EXPECT_EQ(r.Acceleration.Status, SettingStatus::Applied) << r.Acceleration.Detail;
    EXPECT_EQ(r.PointerSpeed.Status, SettingStatus::Applied) << r.PointerSpeed.Detail;
    EXPECT_EQ(r.WheelLines.Status, SettingStatus::Applied) << r.WheelLines.Detail;

    EXPECT_EQ(GetDoubleClickTime(), 350u);
    // Filled with -1 so that a read that writes nothing cannot be mistaken for the expected
    // values.
    int accel[3] = { -1, -1, -1 };
    int speed = 0;
    UINT lines = 0;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETMOUSE, 0, accel, 0));
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETMOUSESPEED, 0, &speed, 0));
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0));
    EXPECT_EQ((MouseAcceleration { accel[0], accel[1], accel[2] }), (MouseAcceleration { 7, 0, 1 }));
    EXPECT_EQ(speed, 7);
    EXPECT_EQ(lines, 20u);
}

#endif
