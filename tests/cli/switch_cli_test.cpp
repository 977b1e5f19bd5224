// bvctl switch, apply-settings and --verify: the stored records and what the virtual mouse holds
// afterwards.
#include "bvctl_runner.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

using namespace bv::test;

// The tests share one setup: tmp and home() come from BvctlHomeTest, and every run that touches
// the device is pointed at a virtual mouse whose state file lives in tmp.
class SwitchCli : public BvctlHomeTest {
protected:
    // The configurator test reads the absence of this file as proof that no run reached the mouse.
    fs::path state() const { return tmp / "mouse.state"; }
    /// Runs against the test's own virtual mouse; the system's mouse settings stay as they are.
    RunResult run(const std::vector<std::string>& args, std::vector<std::string> env = {}) const
    {
        // The device arguments go ahead of the subcommand, so every call made through run()
        // addresses the same state file.
        std::vector<std::string> all { "--device", "virtual:" + state().string() };
        all.insert(all.end(), args.begin(), args.end());
        // env is taken by value, so adding the variable here leaves the caller's vector unchanged;
        // the verify test relies on this when it passes one fault list to two runs.
        env.push_back("BV_KEEP_SYSTEM_MOUSE=1");
        return bvctl(all, env);
    }
    Json mouse() const
    {
        // Reads the virtual device's own contents as JSON, so the tests check what the mouse holds
        // and not what the command reported.
        const auto r = run({ "virtual", "show" });
        EXPECT_EQ(r.code, 0) << r.err;
        return parseJson(r);
    }
    Json status() const
    {
        // This call goes without the --device arguments; the tests use it only to read back the
        // stored records.
        const auto r = bvctl({ "status" });
        EXPECT_EQ(r.code, 0) << r.err;
        return parseJson(r);
    }
    fs::path profileFile(int n) const
    {
        // The five profile files are written here; the apply-settings test edits profile 2's file
        // in this folder before applying.
        return home() / "Documents/Brisvane Gaming Mouse" / ("BVProfile" + std::to_string(n) + ".pfd");
    }
};

} // namespace

// The JSON counts profiles from 1 and the mouse counts from 0. With --profile 4, set_selector is
// 3, and mode_profiles {4, 2} shows that mode 2 keeps its factory profile 2.
TEST_F(SwitchCli, AProfileSwitchIsStoredAndToldToTheMouse)
{
    // Counted as the window counts: PROFILE4 is the fourth record and the mouse's profile 3.
    const auto r = run({ "switch", "--profile", "4" });
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(parseJson(r), Json({ { "schema", 2 }, { "mode", 1 }, { "profile", 4 }, { "mode_profiles", { 4, 2 } } }));
    // The records: a new run of the profile manager starts on PROFILE4 in mode 1.
    const Json s = status();
    EXPECT_EQ(s["profile"], 4);
    EXPECT_EQ(s["mode_profiles"], Json({ 4, 2 }));
    EXPECT_TRUE(fs::exists(home() / ".config/bvconfig/registry/HKCU/software/BrisvaneGMMouse/ProfileID"));

    // The mouse: the profile number at the set selector, the notice, and profile 4's teal light.
    const Json m = mouse();
    EXPECT_EQ(m["shared"]["set_selector"], 3);
    // The notice pairs 1 with the same zero-based profile number as the selector: the mode switch
    // below gives {1, 1} and apply-settings gives {1, 0}.
    EXPECT_EQ(m["settings_notice"], Json({ 1, 3 }));
    // G and B of 96 match {0, 96, 96}, the factory colour of the fourth profile in the profile
    // manager tests.
    EXPECT_EQ(m["live_light"]["G"], 96);
    EXPECT_EQ(m["live_light"]["B"], 96);
}

// Each mode keeps its own profile. After profile 5 is chosen in mode 1, switching to mode 2
// reports mode 2's profile 2 with set_selector 1, and mode_profiles still holds 5 for mode 1.
TEST_F(SwitchCli, AModeSwitchTakesTheModesProfile)
{
    ASSERT_EQ(run({ "switch", "--profile", "5" }).code, 0);
    const auto r = run({ "switch", "--mode", "2" });
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(parseJson(r), Json({ { "schema", 2 }, { "mode", 2 }, { "profile", 2 }, { "mode_profiles", { 5, 2 } } }));
    EXPECT_EQ(status()["mode"], 2);
    const Json m = mouse();
    EXPECT_EQ(m["shared"]["set_selector"], 1);
    EXPECT_EQ(m["settings_notice"], Json({ 1, 1 }));

    // Back to mode 1 returns to the profile chosen there.
    const auto back = run({ "switch", "--mode", "1" });
    EXPECT_EQ(parseJson(back)["profile"], 5);

    // Each of these forms exits with 1: no option at all, mode 3 (past the two modes), profile 6
    // (past the five profiles), and --mode given together with --profile. bad.back() names the
    // failing case.
    for (const std::vector<std::string>& bad :
        std::vector<std::vector<std::string>> { { "switch" }, { "switch", "--mode", "3" },
            { "switch", "--profile", "6" }, { "switch", "--mode", "1", "--profile", "2" } })
        EXPECT_EQ(run(bad).code, 1) << bad.back();
}

TEST_F(SwitchCli, ApplySettingsStoresAndWritesBothModes)
{
    ASSERT_EQ(run({ "switch", "--profile", "1" }).code, 0); // makes the five profile files
    // This edits the profile file directly, without a device, setting rate 1000 and button 3 on
    // profile 2, the profile mode 2 uses by default.
    ASSERT_EQ(bvctl({ "profile", "set", profileFile(2).string(), "--rate", "1000", "--button", "3=Copy" }).code, 0);
    const auto r = run({ "apply-settings", "--verify" });
    ASSERT_EQ(r.code, 0) << r.err;
    const Json j = parseJson(r);
    EXPECT_EQ(j["schema"], 2);
    EXPECT_EQ(j["stored"], true);
    EXPECT_EQ(j["written"], true);
    EXPECT_EQ(j["verify"]["matches"], true);
    // The system pointer speed is reported as unsupported while the command still exits with 0.
    EXPECT_EQ(j["system_mouse"]["pointer_speed"]["status"], "unsupported");

    const Json m = mouse();
    // Mode 1 with profile 1 is current, so the selector is 0. sets[1] is the mode 2 block and
    // carries profile 2's edits, while sets[0] keeps the factory rate of 125.
    EXPECT_EQ(m["shared"]["set_selector"], 0);
    EXPECT_EQ(m["sets"][1]["ReportRate"], 1000) << "mode 2 uses profile 2";
    EXPECT_EQ(m["sets"][1]["buttons"][2]["nModifier"], 2);
    EXPECT_EQ(m["sets"][0]["ReportRate"], 125);
    EXPECT_EQ(m["sets"][1]["LEDConfig"]["B"], 255) << "profile 2 is blue";
    EXPECT_EQ(m["settings_notice"], Json({ 1, 0 }));
}

// A transfer that fails leaves bytes in the mouse that differ from what was sent; --verify names
// them. The count starts anew in every process, so transfer 6 is the first block write.
TEST_F(SwitchCli, VerifyNamesTheAddressesAFailedTransferLeftBehind)
{
    // One fresh profile is used for both modes, so every block written carries the same image.
    const fs::path profile = tmp / "a.pfd";
    ASSERT_EQ(bvctl({ "profile", "new", "-o", profile.string() }).code, 0);
    const std::vector<std::string> fault { "BV_VIRTUAL_MOUSE_FAULTS=fail-transfer=6" };

    // A run without faults comes first and shows that the profile passes --verify, so the later
    // mismatch comes only from the injected failure.
    const auto ok = run({ "apply", profile.string(), profile.string(), "--verify" });
    ASSERT_EQ(ok.code, 0) << ok.err;
    EXPECT_EQ(parseJson(ok)["verify"]["matches"], true);
    // Removing the state makes the next run start on a fresh virtual mouse. If the mouse still
    // held the bytes just written, the failed block could already match and --verify would find
    // nothing.
    fs::remove(state());

    const auto applied = run({ "apply", profile.string(), profile.string(), "--verify" }, fault);
    EXPECT_EQ(applied.code, 2);
    // A failed apply prints nothing on stdout, only its messages on stderr; apply-settings below
    // still prints its JSON when it exits with 2.
    EXPECT_EQ(applied.out, "");
    EXPECT_NE(applied.err.find("the Mode 1 button block failed"), std::string::npos) << applied.err;
    // The differing addresses are reported as a range followed by a single byte: 0x0090-0x0091,
    // then 0x0095.
    EXPECT_NE(
        applied.err.find("The mouse does not hold what was written: Mode 1 button block at 0x0090-0x0091, 0x0095"),
        std::string::npos)
        << applied.err;
    // Only the block hit by transfer 6 is named; the Mode 2 block arrived intact.
    EXPECT_EQ(applied.err.find("Mode 2 button block"), std::string::npos) << "the other blocks arrived";
    fs::remove(state());

    // The same fault during apply-settings gives written false and a list of differing blocks, and
    // stderr repeats the address.
    const auto settings = run({ "apply-settings", "--verify" }, fault);
    EXPECT_EQ(settings.code, 2);
    const Json j = parseJson(settings);
    EXPECT_EQ(j["written"], false);
    EXPECT_EQ(j["verify"]["matches"], false);
    ASSERT_FALSE(j["verify"]["differing"].empty());
    EXPECT_EQ(j["verify"]["differing"][0]["what"], "Mode 1 button block");
    EXPECT_NE(
        settings.err.find("The mouse does not hold what was written: Mode 1 button block at 0x0090"), std::string::npos)
        << settings.err;
}

TEST_F(SwitchCli, NothingChangesWhileTheConfiguratorRuns)
{
    // status runs first, so the group record exists and can be compared afterwards.
    ASSERT_EQ(bvctl({ "status" }).code, 0);
    const std::string groupBefore
        = readText(home() / ".config/bvconfig/registry/HKCU/software/BrisvaneGMMouse/BVProfileSettingGroup.pfd");
    // The window's single-instance lock, held as the window holds it.
    const int fd = ::open((tmp / "run/TBrisvaneCfgMain.lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // LOCK_NB makes the test fail at once if the lock is already taken, instead of hanging.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>> {
             { "switch", "--profile", "2" }, { "switch", "--mode", "1" }, { "apply-settings" } }) {
        SCOPED_TRACE(args[0]);
        const auto r = run(args);
        // All three commands must exit with 2 and print nothing on stdout; SCOPED_TRACE names the
        // command that failed.
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("bvconfig is running: close it before bvctl"), std::string::npos) << r.err;
    }
    ::close(fd);
    // The group record is compared byte for byte with the copy read before the lock was taken.
    EXPECT_TRUE(readText(home() / ".config/bvconfig/registry/HKCU/software/BrisvaneGMMouse/BVProfileSettingGroup.pfd")
        == groupBefore);
    EXPECT_FALSE(fs::exists(state())) << "the mouse was not touched";
    // After close() releases the lock, the same switch succeeds.
    EXPECT_EQ(run({ "switch", "--profile", "2" }).code, 0) << "and works once the window is gone";
}

// Another bvctl or bvmon changing the settings is waited for, in words after a moment.
TEST_F(SwitchCli, AnotherWriterIsWaitedForInWords)
{
    // O_CLOEXEC keeps the process under test from inheriting this descriptor. An inherited copy
    // would share the lock and keep it held after the thread closes its own.
    const int fd = ::open((tmp / "run/bvctl-settings.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    // The thread releases the lock after 1.5 s while run() blocks. That is long enough for the
    // waiting message to appear before the command goes on.
    std::thread holder([fd] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        ::close(fd);
    });
    const auto r = run({ "switch", "--profile", "2" });
    holder.join();
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("bvctl: waiting for the settings (held by another bvctl or bvmon)"), std::string::npos)
        << r.err;
    EXPECT_EQ(status()["profile"], 2);
}

TEST_F(SwitchCli, AMouseThatIsNotThereIsReportedAfterTheRecordsAreStored)
{
    fs::create_directories(tmp / "program");
    // This program folder has a config.ini that lists one HID device id. With BV_PROGRAM_DIR
    // pointing here, the runs below find no mouse.
    std::ofstream(tmp / "program/config.ini") << "[IncludeHIDDeviceList]\nid1=HID\\VID_1234&PID_5678\n";
    const std::vector<std::string> env { "BV_PROGRAM_DIR=" + (tmp / "program").string() };
    const auto sw = run({ "switch", "--profile", "2" }, env);
    EXPECT_EQ(sw.code, 2);
    // The command exits with 2, yet stdout still carries the stored switch, and status confirms
    // the record.
    EXPECT_EQ(parseJson(sw)["profile"], 2);
    EXPECT_NE(sw.err.find("The switch is stored, but the mouse did not accept it: no mouse found"), std::string::npos)
        << sw.err;
    EXPECT_EQ(status()["profile"], 2);

    // apply-settings in the same setup still stores the settings, then reports the missing mouse
    // with the window's own wording.
    const auto ap = run({ "apply-settings" }, env);
    EXPECT_EQ(ap.code, 2);
    EXPECT_EQ(parseJson(ap)["stored"], true);
    EXPECT_NE(ap.err.find("Please connect your mouse device before apply new settings!"), std::string::npos) << ap.err;
}
