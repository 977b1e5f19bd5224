/*
 * Tests the bvctl command line by running the real binary in a throwaway home from BvctlHomeTest,
 * then checking its exit code, standard output and error, its JSON and what it left on disk. The
 * three ProfileToJson tests call the JSON conversion directly on records built in memory. The
 * cases expect exit 0 on success, 1 for a usage error and 2 for bad input. Most tests loop over a
 * table of cases with SCOPED_TRACE, so a failure names its case.
 */
#include "bvctl_runner.h"
#include "profile_json.h"
#include "settings/record_text.h"
#include "util/version.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

using namespace bv;
namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

using namespace bv::test;

class BvctlTest : public BvctlHomeTest {
protected:
    // The emulated registry lives under the test home's config folder, so writing a value there
    // changes what bvctl reads without touching any real settings.
    fs::path registryKey() const { return home() / ".config/bvconfig/registry/HKCU/software/BrisvaneGMMouse"; }
};

TEST_F(BvctlTest, ProfileNewWritesAFactoryProfileWithTheColourOfItsIndex)
{
    struct Case {
        std::vector<std::string> indexArgs;
        std::uint8_t r, g, b;
    };
    // With no --index the expected colour is 255,0,0; index 4 expects 0,96,96 and index 5 expects
    // 255,0,255.
    const Case cases[] = {
        { {}, 255, 0, 0 },
        { { "--index", "4" }, 0, 96, 96 },
        { { "--index", "5" }, 255, 0, 255 },
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case writes its own file, so no case can read an earlier case's output.
        const fs::path file = tmp / ("p" + std::to_string(n++) + ".pfd");
        std::vector<std::string> args { "profile", "new", "-o", file.string() };
        args.insert(args.end(), c.indexArgs.begin(), c.indexArgs.end());
        SCOPED_TRACE(file.filename().string());
        const auto r = bvctl(args);
        ASSERT_EQ(r.code, 0) << r.err;
        // A written profile is exactly 109888 bytes; readProfile also fails the test when the size
        // differs from the record's.
        EXPECT_EQ(fs::file_size(file), 109888u);
        const auto p = readProfile(file);
        const TLEDCONFIG led = p->ConfigInfo.LEDConfig;
        EXPECT_EQ(led.R, c.r);
        EXPECT_EQ(led.G, c.g);
        EXPECT_EQ(led.B, c.b);
        EXPECT_EQ(p->ProfileHeader.FFileVersion, 258);
    }
}

TEST_F(BvctlTest, ProfileNewIntoAMissingFolderFailsAsBadInput)
{
    // A folder that does not exist is bad input (exit 2), not a usage error, and the message names
    // the missing folder.
    const auto r = bvctl({ "profile", "new", "-o", (tmp / "no-such-folder" / "p.pfd").string() });
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("no-such-folder"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

TEST_F(BvctlTest, ProfileShowPrintsTheRecordFields)
{
    const fs::path file = tmp / "p.pfd";
    ASSERT_EQ(bvctl({ "profile", "new", "--index", "4", "-o", file.string() }).code, 0);

    const auto r = bvctl({ "profile", "show", file.string() });
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    Json j = parseJson(r);
    Json& c = j["ConfigInfo"];
    // ordered_json keeps keys in the order they were printed, so begin() is the first key bvctl
    // wrote.
    EXPECT_EQ(j.begin().key(), "schema") << "every output starts with its schema";
    EXPECT_EQ(j["schema"], 2);
    EXPECT_EQ(j["ProfileHeader"]["FFileVersion"], 258);
    EXPECT_EQ(c["ButtonCount"], 7);
    EXPECT_EQ(c["CPIState"][0]["X"], 400);
    EXPECT_EQ(c["HWCPIState"][1]["X"], 750);
    EXPECT_EQ(c["ButtonFuncInfo"][5]["MenuID"], 13);
    EXPECT_EQ(c["LEDConfig"]["G"], 96);
    // These sizes follow the record's arrays: 15 buttons, two entries for each wheel and 10
    // applications.
    EXPECT_EQ(c["ButtonFuncInfo"].size(), 15u);
    EXPECT_EQ(c["VWheelButtonFuncInfo"].size(), 2u);
    EXPECT_EQ(c["HWheelButtonFuncInfo"].size(), 2u);
    EXPECT_EQ(c["ApplicationList"].size(), 10u);
    Json& macros = j["MacroKeyInfoList"];
    // A factory profile's macro count fits the array, so every counted macro is printed and no
    // clamping flag appears.
    EXPECT_EQ(macros["MacroInfos"].size(), macros["nMacroInfoCount"].get<std::size_t>());
    EXPECT_FALSE(macros.contains("nMacroInfoCountClamped"));
}

TEST_F(BvctlTest, ProfileShowRefusesWhatIsNotAProfile)
{
    // A full-size file that holds 259 in its first two bytes, low byte first; its size is right,
    // so only its version can make bvctl refuse it.
    std::vector<std::uint8_t> wrongVersion(109888, 0);
    wrongVersion[0] = 259 & 0xFF;
    wrongVersion[1] = 259 >> 8;
    struct Case {
        const char* name;
        std::optional<std::vector<std::uint8_t>> bytes; // nullopt: no file
        const char* why;
    };
    const Case cases[] = {
        { "missing.pfd", std::nullopt, "does not exist" },
        { "empty.pfd", std::vector<std::uint8_t> {}, "holds 0 bytes" },
        { "short.pfd", std::vector<std::uint8_t>(1000, 0x5A), "holds 1000 bytes" },
        { "version.pfd", wrongVersion, "version is 259" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = tmp / c.name;
        // A case without bytes writes no file, which tests a missing path.
        if (c.bytes)
            writeBytes(file, *c.bytes);
        const auto r = bvctl({ "profile", "show", file.string() });
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.out, "");
        // Each refusal must name the file and include the reason listed in its case.
        EXPECT_NE(r.err.find(file.string()), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
    }
}

// Usage errors share one form, "bvctl: WHAT: why", exit 1, and touch nothing; numbers count as
// the window shows them, and a 0 is told how to count.
TEST_F(BvctlTest, UsageErrorsExitWithOne)
{
    const std::string file = (tmp / "p.pfd").string();
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        { {}, "bvctl: name a command; bvctl --help lists them" },
        { { "frobnicate" }, "bvctl: \"frobnicate\" is not a command" },
        { { "profile" }, "bvctl: " },
        { { "profile", "show" }, "bvctl: FILE is required" },
        { { "profile", "show", file, "--bogus" }, "bvctl: " },
        { { "status", "--bogus" }, "bvctl: " },
        { { "profile", "new" }, "bvctl: --output is required" },
        { { "profile", "new", "--index", "6", "-o", file }, "bvctl: --index: \"6\" is not a number from 1 to 5" },
        { { "profile", "new", "--index", "0", "-o", file },
            "bvctl: --index: \"0\" is no profile: they count from 1 to 5, as the window shows them" },
        { { "profile", "new", "--index", "-1", "-o", file }, "is not a number from 1 to 5" },
        { { "profile", "new", "--index", "two", "-o", file }, "is not a number from 1 to 5" },
        { { "switch", "--profile", "0" }, "bvctl: --profile: \"0\" is no profile: they count from 1 to 5" },
        { { "switch", "--profile", "6" }, "bvctl: --profile: \"6\" is not a number from 1 to 5" },
        { { "switch", "--mode", "0" }, "bvctl: --mode: \"0\" is no mode: they count from 1 to 2" },
        { { "switch", "--mode", "x" }, "bvctl: --mode: \"x\" is not a number from 1 to 2" },
    };
    // Each expected message is matched as a substring; cases that give only "bvctl: " check the
    // form alone.
    for (const auto& c : cases) {
        std::string line;
        for (const auto& a : c.args)
            line += a + ' ';
        SCOPED_TRACE(line);
        const auto r = bvctl(c.args);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("bvctl: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // No usage error may create the output file, including the profile new cases whose other
    // options are valid.
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(BvctlTest, ItExplainsItself)
{
    // A word that is no command is named; help and the version are answers, not usage errors.
    const auto unknown = bvctl({ "frobnicate" });
    EXPECT_EQ(unknown.code, 1);
    EXPECT_NE(unknown.err.find("\"frobnicate\" is not a command; bvctl --help lists them"), std::string::npos)
        << unknown.err;
    for (const char* asked : { "help", "--help" }) {
        SCOPED_TRACE(asked);
        const auto help = bvctl({ asked });
        EXPECT_EQ(help.code, 0);
        EXPECT_NE(help.out.find("switch"), std::string::npos);
        EXPECT_NE(help.out.find("Exit codes: 0 done, 1 usage error"), std::string::npos) << help.out;
    }
    const auto version = bvctl({ "--version" });
    EXPECT_EQ(version.code, 0);
    // The version output is exactly the program version and a newline.
    EXPECT_EQ(version.out, std::string(util::ProgramVersion()) + "\n");
    // Help can also be asked of a single command, through its own --help.
    const auto write = bvctl({ "write", "--help" });
    EXPECT_NE(write.out.find("straight into the mouse's memory"), std::string::npos) << write.out;
}

// status only looks: on a fresh home it shows the factory start and leaves nothing behind.
TEST_F(BvctlTest, StatusOnAFreshHomeShowsTheStartAndWritesNothing)
{
    // Collects every entry under the home that is not a folder, for a before-and-after comparison.
    const auto filesUnderHome = [&] {
        std::vector<fs::path> files;
        for (const auto& e : fs::recursive_directory_iterator(home()))
            if (!e.is_directory())
                files.push_back(e.path());
        return files;
    };
    const auto before = filesUnderHome();
    const auto r = bvctl({ "status" });
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    Json j = parseJson(r);
    // Mode and profile numbers count from 1, the same way the window counts them.
    EXPECT_EQ(j["mode"], 1) << "counted as the window counts";
    EXPECT_EQ(j["profile"], 1);
    EXPECT_EQ(j["mode_profiles"], Json::array({ 1, 2 }));
    const fs::path docs = home() / "Documents" / "Brisvane Gaming Mouse";
    EXPECT_EQ(j["documents_folder"], docs.string());
    ASSERT_EQ(j["profiles"].size(), 5u);
    for (int i = 0; i < 5; ++i) {
        Json& p = j["profiles"][i];
        EXPECT_EQ(p["storage"], "file");
        // Each of the five profiles is stored as a file named BVProfile1.pfd to BVProfile5.pfd in
        // the documents folder.
        EXPECT_EQ(p["file"], (docs / ("BVProfile" + std::to_string(i + 1) + ".pfd")).string());
    }
    // status must not create, remove or rename any file under the home.
    EXPECT_EQ(filesUnderHome(), before);

    const auto again = bvctl({ "status" });
    EXPECT_EQ(again.code, 0);
    // A second run gives identical JSON, because the first run left nothing behind that could
    // change it.
    EXPECT_EQ(parseJson(again), j);
}

#ifndef _WIN32 // FIFOs are POSIX's
// A FIFO where a file is expected is refused at once, with a clear message, never waited on.
TEST_F(BvctlTest, APipeOrEndlessInputIsRefusedNotWaitedOnOrReplaced)
{
    const fs::path fifo = tmp / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(bvctl({ "profile", "new", "-o", (tmp / "p.pfd").string() }).code, 0);
    // The FIFO is given in a different role each time: a profile to show, input to encode, a
    // profile to apply, a macro, and the file after virtual: in --device.
    const std::vector<std::vector<std::string>> commands = {
        { "profile", "show", fifo.string() },
        { "encode", fifo.string() },
        { "--device", "virtual", "apply", fifo.string(), (tmp / "p.pfd").string() },
        { "macro", "show", fifo.string() },
        { "--device", "virtual:" + fifo.string(), "virtual", "show" },
    };
    for (const auto& args : commands) {
        const auto r = bvctl(args);
        EXPECT_EQ(r.code, 2) << args[0] << " " << args[1];
        EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << r.err;
    }

    // Nor is one replaced by a file where output goes.
    for (const auto& args : std::vector<std::vector<std::string>> {
             { "profile", "new", "-o", fifo.string() }, { "profile", "set", fifo.string(), "--rate", "500" } }) {
        const auto r = bvctl(args);
        EXPECT_EQ(r.code, 2) << args[1];
        EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << r.err;
        // After each refusal the FIFO must still be a FIFO, not replaced by a regular file.
        EXPECT_TRUE(fs::is_fifo(fifo));
    }

    // Standard input is held to the limit of a named file: endless input is refused, not gathered.
    const auto endless = runBvctl(
        environment(), { "profile", "import", "-", "-o", (tmp / "x.pfd").string() }, tmp / "capture", "/dev/zero");
    EXPECT_EQ(endless.code, 2);
    EXPECT_NE(endless.err.find("standard input cannot be read"), std::string::npos) << endless.err;
    EXPECT_NE(endless.err.find("too large"), std::string::npos) << endless.err;
    EXPECT_FALSE(fs::exists(tmp / "x.pfd"));

    // At start-up a pipe in a profile's place is an unreadable file: told, left alone, and the
    // profile starts from factory values.
    const fs::path second = home() / "Documents" / "Brisvane Gaming Mouse" / "BVProfile2.pfd";
    fs::create_directories(second.parent_path());
    // Profile 2's file is a FIFO: status must warn about it, still succeed, and leave the FIFO in
    // place.
    ASSERT_EQ(::mkfifo(second.c_str(), 0600), 0);
    const auto r = bvctl({ "status" });
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("warning: Profile 2"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_fifo(second));
}
#endif

TEST_F(BvctlTest, StatusWarnsAboutDamagedModesAndUsesFactoryModes)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> value;
    };
    // Neither value is a valid mode record: one is arbitrary bytes and the other is a short binary
    // value; both must give the factory modes and a warning.
    const Case cases[] = {
        { "garbage", { 0xDE, 0xAD, 0xBE, 0xEF, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06 } },
        { "short binary", { 3, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x07, 0x07 } },
    };
    const fs::path value = registryKey() / "BVProfileSettingGroup.pfd";
    fs::create_directories(registryKey());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(value, c.value);
        const auto r = bvctl({ "status" });
        EXPECT_EQ(r.code, 0);
        // The warning must be the first thing on the error stream.
        EXPECT_EQ(r.err.rfind("warning: ", 0), 0u) << r.err;
        Json j = parseJson(r);
        EXPECT_EQ(j["mode"], 1);
        EXPECT_EQ(j["profile"], 1);
        EXPECT_EQ(j["mode_profiles"], Json::array({ 1, 2 }));
        EXPECT_EQ(j["profiles"].size(), 5u);
        // Only a look: the damaged value is left for the window to mend.
        EXPECT_TRUE(readText(value) == std::string(c.value.begin(), c.value.end()));
    }
}

// The profile is built in memory: counts that point past the arrays must be clamped, not followed.
TEST(ProfileToJson, ClampsStoredCountsToTheArrays)
{
    struct Case {
        std::uint16_t macroCount;
        std::size_t shown;
        bool clamped;
    };
    // MacroInfos holds 21 entries: counts up to 21 are shown as stored, and anything above is cut
    // to 21 and flagged, while the raw count is still printed.
    const Case cases[]
        = { { 0, 0, false }, { 21, 21, false }, { 22, 21, true }, { 500, 21, true }, { 65535, 21, true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.macroCount);
        auto p = std::make_unique<TMOUSEPROFILEINFO>();
        p->MacroKeyInfoList.nMacroInfoCount = c.macroCount;
        // The last macro of the record: reading past its actions would leave the allocation.
        p->MacroKeyInfoList.MacroInfos[20].MacroListCount = 9999;
        p->MacroKeyInfoList.MacroInfos[20].MacroList[127] = { 4, 1, 0x41, 0 };
        Json list = cli::ProfileToJson(*p)["MacroKeyInfoList"];
        EXPECT_EQ(list["nMacroInfoCount"], c.macroCount);
        EXPECT_EQ(list.value("nMacroInfoCountClamped", false), c.clamped);
        EXPECT_EQ(list.contains("nMacroInfoCountClamped"), c.clamped);
        ASSERT_EQ(list["MacroInfos"].size(), c.shown);
        if (c.shown == 21) {
            Json& last = list["MacroInfos"][20];
            EXPECT_EQ(last["MacroListCount"], 9999);
            ASSERT_EQ(last["MacroList"].size(), 128u);
            EXPECT_EQ(last["MacroList"][127],
                Json({ { "nKeyType", 4 }, { "nKeyState", 1 }, { "VALUE1", 0x41 }, { "VALUE2", 0 } }));
        }
    }

    // Negative counts show no actions, and counts above 128 show 128.
    const std::pair<std::int32_t, std::size_t> actionCounts[]
        = { { -3, 0 }, { INT_MIN, 0 }, { 0, 0 }, { 1, 1 }, { 128, 128 }, { 129, 128 } };
    for (const auto& [count, shown] : actionCounts) {
        SCOPED_TRACE(count);
        auto m = std::make_unique<TMACROKEYINFO>();
        m->MacroListCount = count;
        Json j = cli::MacroToJson(*m);
        EXPECT_EQ(j["MacroListCount"], count);
        EXPECT_EQ(j["MacroList"].size(), shown);
    }
}

TEST(ProfileToJson, ShowsSignedFieldsAndTextAsStored)
{
    auto p = std::make_unique<TMOUSEPROFILEINFO>();
    auto& c = p->ConfigInfo;
    // Negative values must come out negative, not as large unsigned numbers.
    c.HWVWheelValue = -1;
    c.WheelLedOnOff = -128;
    c.CurrentCPIIndex = -2;
    // Non-ASCII paths check that stored text comes out as the same UTF-8.
    ASSERT_TRUE(SetRecordText(c.ApplicationList[9].FilePath, "C:\\Spiele\\Größe.exe"));
    ASSERT_TRUE(SetRecordText(c.MacroPath.FilePath, "/home/ü/macros"));
    // A name that fills all 50 units has no terminator.
    auto& macro = c.ButtonFuncInfo[14].MacroKeyInfo;
    for (auto& unit : macro.szMacroName)
        unit = u'M';
    macro.Version = 258;

    Json j = cli::ProfileToJson(*p)["ConfigInfo"];
    EXPECT_EQ(j["HWVWheelValue"], -1);
    EXPECT_EQ(j["WheelLedOnOff"], -128);
    EXPECT_EQ(j["CurrentCPIIndex"], -2);
    EXPECT_EQ(j["ApplicationList"][9], "C:\\Spiele\\Größe.exe");
    EXPECT_EQ(j["ApplicationList"][0], "");
    EXPECT_EQ(j["MacroPath"], "/home/ü/macros");
    // All 50 units are printed: reading stops at the end of the array when no terminator is found.
    EXPECT_EQ(j["ButtonFuncInfo"][14]["MacroKeyInfo"]["szMacroName"], std::string(50, 'M'));
    EXPECT_EQ(j["ButtonFuncInfo"][14]["MacroKeyInfo"]["Version"], 258);
}

// Scripts read these names; a rename or a reordering is a format change.
TEST(ProfileToJson, KeepsTheRecordNamesInRecordOrder)
{
    auto p = std::make_unique<TMOUSEPROFILEINFO>();
    Json j = cli::ProfileToJson(*p);
    // Collects an object's keys in stored order; ordered_json keeps them as bvctl emitted them.
    auto keys = [](const Json& o) {
        std::vector<std::string> k;
        for (const auto& [key, v] : o.items())
            k.push_back(key);
        return k;
    };
    using Names = std::vector<std::string>;
    // The top level must hold these three records, in this order.
    EXPECT_EQ(keys(j), (Names { "ProfileHeader", "ConfigInfo", "MacroKeyInfoList" }));
    EXPECT_EQ(keys(j["ConfigInfo"]),
        (Names { "ButtonFuncInfo", "VWheelButtonFuncInfo", "HWheelButtonFuncInfo", "VWheelType", "HWheelType",
            "VWheelSpeed", "HWheelSpeed", "HWVWheelValue", "WheelLedOnOff", "DoubleClickSpeed", "PointerSpeed",
            "PointerAcceleration", "UseSystemPointerSpeedSetting", "ReportRate", "CurrentCPIIndex", "CurrentCPIX",
            "CurrentCPIY", "MinCPI", "MaxCPI", "UseDiffentXY", "UseCPIOnScreenFlyShow", "CPIState", "HWCPIState",
            "CPILevel", "AutoSwitchProfileWhenAppRun", "ApplicationList", "LEDConfig", "Sensorlift", "ButtonCount",
            "ProfilePath", "MacroPath", "ApplyCPISettingEachProfile", "ApplyAccelaration", "ApplyDiffirentXY",
            "FireKeySpeed", "FireKeyCount" }));
    EXPECT_EQ(keys(j["ConfigInfo"]["ButtonFuncInfo"][0]),
        (Names { "nReserved", "SingleKey", "ComboKey", "MediaKey", "MacroKeyInfo", "FireKey", "WheelParam", "RawCode",
            "nButtonIndex", "nMenuRow", "FuncKind", "DeviceCode", "MenuID" }));
    EXPECT_EQ(keys(j["ConfigInfo"]["ButtonFuncInfo"][0]["MacroKeyInfo"]),
        (Names { "szMacroName", "MacroListCount", "nAutoAddDelay", "nLoopCount", "nMacroIndex", "MacroUse", "Version",
            "HaveErrors", "ErrorCount", "MacroList" }));
}

} // namespace
