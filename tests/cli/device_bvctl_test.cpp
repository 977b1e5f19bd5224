// bvctl list, write, read and virtual dump, run as a real process on a virtual mouse.
#include "bvctl_runner.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

using namespace bv::test;

// Fixture whose program folder holds a config.ini with an empty IncludeHIDDeviceList section. It
// adds helpers that name a virtual mouse kept in a state file under the test's temporary folder.
class DeviceCli : public BvctlHomeTest {
protected:
    void SetUp() override
    {
        BvctlHomeTest::SetUp();
        fs::create_directories(tmp / "program");
        // The section has no entries, and under it the first list shows the virtual mouse as
        // accepted. ListShowsTheMouseCollectionsAndTheIdentifierList overwrites this file to try
        // other lists.
        std::ofstream(tmp / "program" / "config.ini") << "[IncludeHIDDeviceList]\n";
    }

    // The state file appears only once a transfer happens, so tests use its absence to show that
    // bvctl never reached the mouse.
    fs::path state() const { return tmp / "mouse.state"; }
    // "virtual:" plus a path names a mouse whose memory lives in that file, so separate processes
    // see the same mouse. Bare "virtual" needs no file.
    std::string virtualDevice() const { return "virtual:" + state().string(); }

    /// Every run reads its config.ini from the test's own program folder.
    RunResult bvctl(const std::vector<std::string>& args, std::vector<std::string> extraEnv = {}) const
    {
        // The variable is appended after any caller-supplied entries. Calls that go to runBvctl
        // directly bypass this and must add it themselves, as
        // ProgramsReadingAtOnceEachGetTheirOwnAnswers does.
        extraEnv.push_back("BV_PROGRAM_DIR=" + (tmp / "program").string());
        return BvctlHomeTest::bvctl(args, extraEnv);
    }
};

} // namespace

// The write and the read run as separate processes, so the only link between them is the state
// file.
TEST_F(DeviceCli, AWriteIsReadBackByAnotherProcess)
{
    // 0x48 is 72 decimal, the address the read below uses. The upper-case digits "FFab" come back
    // lower-case.
    const auto w = bvctl({ "--device", virtualDevice(), "write", "0x48", "0102FFab" });
    ASSERT_EQ(w.code, 0) << w.err;
    EXPECT_EQ(w.out, "");
    EXPECT_EQ(w.err, "");
    ASSERT_TRUE(fs::exists(state()));

    const auto r = bvctl({ "--device", virtualDevice(), "read", "72", "5" });
    ASSERT_EQ(r.code, 0) << r.err;
    // Reading 5 bytes at 72 returns the four written bytes plus one untouched byte, which reads as
    // 00.
    EXPECT_EQ(parseJson(r), Json({ { "schema", 2 }, { "address", 72 }, { "data", "0102ffab00" } }));

    // BV_VIRTUAL_MOUSE names the same mouse when --device is left out.
    const auto viaEnv = bvctl({ "read", "0x4A", "2" }, { "BV_VIRTUAL_MOUSE=" + state().string() });
    ASSERT_EQ(viaEnv.code, 0) << viaEnv.err;
    // 0x4A is 74, two bytes past the write's start, so a 2-byte read yields the written bytes at
    // 74 and 75.
    EXPECT_EQ(parseJson(viaEnv)["data"], "ffab");

    const auto d = bvctl({ "virtual", "dump" }, { "BV_VIRTUAL_MOUSE=" + state().string() });
    ASSERT_EQ(d.code, 0) << d.err;
    const std::string memory = parseJson(d)["memory"];
    // The dump is 4608 bytes in hex: 72 zero bytes (144 digits), the 4 written bytes at 72..75,
    // then 4608 − 76 zero bytes to the end.
    EXPECT_EQ(memory, std::string(2 * 72, '0') + "0102ffab" + std::string(2 * (4608 - 76), '0'));
}

// Two processes append to one trace file. The write adds one SET line, and the read adds a SET
// followed by a GET.
TEST_F(DeviceCli, TraceAppendsEveryFeatureReport)
{
    const fs::path trace = tmp / "trace.txt";
    ASSERT_EQ(bvctl({ "--device", virtualDevice(), "--trace", trace.string(), "write", "300", "aa" }).code, 0);
    ASSERT_EQ(bvctl({ "--device", virtualDevice(), "--trace", trace.string(), "read", "300", "1" }).code, 0);
    // Each expected line ends with these 14 zero digits after its data byte.
    const std::string zeros(14, '0');
    EXPECT_EQ(readText(trace),
        "SET 02022c010100fafaaa" + zeros + "\n" + "SET 02032c010100fafa00" + zeros + "\n" + "GET 02032c010100fafaaa"
            + zeros + "\n");
}

TEST_F(DeviceCli, ListShowsTheMouseCollectionsAndTheIdentifierList)
{
    // Bare "virtual" needs no state file, so list runs without creating one.
    const auto r = bvctl({ "--device", "virtual", "list" });
    ASSERT_EQ(r.code, 0) << r.err;
    const Json out = parseJson(r);
    EXPECT_EQ(out["schema"], 2);
    const Json& j = out["items"];
    // The vendor collection comes first and is checked field by field; the second item is checked
    // only for its input length of 5.
    ASSERT_EQ(j.size(), 2u);
    const Json& vendor = j[0];
    // Json is ordered_json, which keeps keys in insertion order, so this collects the fields in
    // the order bvctl printed them.
    std::vector<std::string> keys;
    for (const auto& [k, v] : vendor.items())
        keys.push_back(k);
    EXPECT_EQ(keys,
        (std::vector<std::string> { "path", "hardware_ids", "usage_page", "usage", "input_length", "output_length",
            "feature_length", "accepted", "access" }));
    EXPECT_EQ(vendor["access"], "granted");
    EXPECT_EQ(vendor["usage_page"], 0xFFA0);
    EXPECT_EQ(vendor["usage"], 1);
    EXPECT_EQ(vendor["feature_length"], 4096);
    EXPECT_EQ(vendor["hardware_ids"][0], "HID\\VID_B5A0&PID_0C0F&REV_0100&Col01");
    EXPECT_EQ(vendor["accepted"], true);
    EXPECT_EQ(j[1]["input_length"], 5);

    // A config.ini list that names another device: listed as not accepted, and requests find nothing.
    std::ofstream(tmp / "program" / "config.ini") << "[IncludeHIDDeviceList]\nid1=HID\\VID_1234&PID_5678\n";
    EXPECT_EQ(parseJson(bvctl({ "--device", "virtual", "list" }))["items"][0]["accepted"], false);
    const auto read = bvctl({ "--device", virtualDevice(), "read", "0", "1" });
    // Exit 2 marks a device problem, as opposed to exit 1 for bad arguments.
    EXPECT_EQ(read.code, 2);
    EXPECT_EQ(read.out, "");
    EXPECT_NE(read.err.find("no mouse found"), std::string::npos) << read.err;

    // The forms of the mouse's own ID: with its collection it is accepted; without, it names no
    // interface of a mouse with two collections, and the refusal says what to list instead.
    const std::string listIt = "List it as HID\\VID_B5A0&PID_0C0F&REV_0100&Col01 or HID\\VID_B5A0&PID_0C0F&Col01";
    // Each pair is an identifier and whether it should accept the mouse. The lower-case pair shows
    // that matching ignores letter case. Each round rewrites config.ini, then runs list, read and
    // doctor against it.
    for (const auto& [id, accepted] : { std::pair { "HID\\VID_B5A0&PID_0C0F&Col01", true },
             std::pair { "hid\\vid_b5a0&pid_0c0f&col01", true }, std::pair { "HID\\VID_B5A0&PID_0C0F", false } }) {
        std::ofstream(tmp / "program" / "config.ini") << "[IncludeHIDDeviceList]\nid1=" << id << "\n";
        EXPECT_EQ(parseJson(bvctl({ "--device", "virtual", "list" }))["items"][0]["accepted"], accepted) << id;
        const auto r = bvctl({ "--device", virtualDevice(), "read", "64", "1" });
        // A refused read exits 2 and its message carries listIt. An accepted one exits 0 and does
        // not.
        EXPECT_EQ(r.code, accepted ? 0 : 2) << id << r.err;
        EXPECT_EQ(r.err.find(listIt) != std::string::npos, !accepted) << id << r.err;
        const Json problems = parseJson(bvctl({ "--device", virtualDevice(), "doctor" }))["problems"];
        // doctor must name the same two ID forms among its problems exactly when the read is
        // refused.
        const bool named = std::any_of(problems.begin(), problems.end(),
            [&](const Json& p) { return p.get<std::string>().find(listIt) != std::string::npos; });
        EXPECT_EQ(named, !accepted) << id << problems.dump();
    }
}

TEST_F(DeviceCli, RefusesBadArgumentsBeforeTouchingTheMouse)
{
    // Each case holds the arguments after --device, the expected exit code and a substring of
    // standard error. An empty message always matches, so those cases check only the exit code.
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* message;
    };
    // Worked limits: 0x10000 is 65536, one past the highest address. A 2-byte read at 65535 would
    // end at 65536. 4098 hex digits are 2049 bytes, one past the 2040-byte length limit.
    const Case cases[] = {
        { { "read", "0", "0" }, 1, "LENGTH: \"0\" is not a number from 1 to 2040" },
        { { "read", "0", "2041" }, 1, "LENGTH" },
        { { "read", "0x10000", "1" }, 1, "ADDRESS: \"0x10000\"" },
        { { "read", "-1", "1" }, 1, "ADDRESS" },
        { { "read", "12ab", "1" }, 1, "ADDRESS" },
        { { "read", "65535", "2" }, 1, "reaches past address 65535" },
        { { "write", "0", "abc" }, 1, "even number of hex digits" },
        { { "write", "0", "0g" }, 1, "not a hex digit at position 2" },
        { { "write", "0", std::string(4098, 'a') }, 1, "HEX: it holds 2049 bytes" },
        { { "write", "65535", "0102" }, 1, "reaches past address 65535" },
        { { "read", "0" }, 1, "LENGTH" },
        { { "virtual" }, 1, "" },
        { { "write" }, 1, "" },
    };
    for (const auto& c : cases) {
        std::vector<std::string> args { "--device", virtualDevice() };
        args.insert(args.end(), c.args.begin(), c.args.end());
        // The trace label is the subcommand and its first argument, so a failing case can be told
        // apart in the output.
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        const auto r = bvctl(args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // No case may create the state file, which shows that every refusal came before any transfer.
    EXPECT_FALSE(fs::exists(state()));
}

TEST_F(DeviceCli, DeviceProblemsExitWithTwoAndSayWhy)
{
    // Arbitrary text in the state file makes a mouse state that bvctl must call damaged.
    std::ofstream(state(), std::ios::binary) << "not a mouse";
    const auto damaged = bvctl({ "--device", virtualDevice(), "read", "0", "1" });
    EXPECT_EQ(damaged.code, 2);
    EXPECT_NE(damaged.err.find(state().string()), std::string::npos) << damaged.err;
    EXPECT_NE(damaged.err.find("is damaged"), std::string::npos) << damaged.err;
    // bvctl must leave the damaged file exactly as it found it.
    EXPECT_EQ(readText(state()), "not a mouse");

    // A mouse whose state cannot be stored fails the transfer, with the reason.
    const fs::path nowhere = tmp / "missing-folder" / "m.state";
    // The parent folder does not exist, so the state file cannot be locked. One error must carry
    // the failed transfer, the lock message with the path, and the system's reason.
    const auto unstored = bvctl({ "--device", "virtual:" + nowhere.string(), "read", "0", "1" });
    EXPECT_EQ(unstored.code, 2);
    EXPECT_NE(unstored.err.find("reading 1 bytes at address 0 failed"), std::string::npos) << unstored.err;
    EXPECT_NE(unstored.err.find("state file \"" + nowhere.string() + "\" cannot be locked"), std::string::npos)
        << unstored.err;
    EXPECT_NE(unstored.err.find("No such file or directory"), std::string::npos) << unstored.err;

    // Any --device value that is not one of the virtual forms is refused with exit 2.
    const auto unknown = bvctl({ "--device", "usb", "list" });
    EXPECT_EQ(unknown.code, 2);
    EXPECT_NE(unknown.err.find("unknown device \"usb\""), std::string::npos) << unknown.err;

    // With neither --device nor BV_VIRTUAL_MOUSE there is no virtual mouse to dump.
    const auto noVirtual = bvctl({ "virtual", "dump" });
    EXPECT_EQ(noVirtual.code, 2);
    EXPECT_NE(noVirtual.err.find("needs the virtual mouse"), std::string::npos) << noVirtual.err;
}

TEST_F(DeviceCli, UdevRuleNamesTheProbeAndTheListedMice)
{
    // The listed ID supplies the vendor and product that the rule must match, written there in
    // lower-case hex.
    std::ofstream(tmp / "program" / "config.ini") << "[IncludeHIDDeviceList]\nid1=HID\\VID_B5A0&PID_0C0F&Col01\n";
    auto r = bvctl({ "udev-rule", "--probe", "/opt/probe" });
    ASSERT_EQ(r.code, 0) << r.err;
    // The --probe path appears in the IMPORT key, followed by %S%p passed through unchanged.
    EXPECT_NE(r.out.find("IMPORT{program}=\"/opt/probe %S%p\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("ATTRS{idVendor}==\"b5a0\", ATTRS{idProduct}==\"0c0f\", TAG+=\"uaccess\""), std::string::npos)
        << r.out;

    // With -o the rule goes to the file and nothing goes to standard output.
    r = bvctl({ "udev-rule", "--probe", "/opt/probe", "-o", (tmp / "70-bvconfig.rules").string() });
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(readText(tmp / "70-bvconfig.rules").find("/opt/probe"), std::string::npos);
    // An output path under folders that do not exist fails with exit 2.
    EXPECT_EQ(bvctl({ "udev-rule", "-o", (tmp / "no" / "such" / "x.rules").string() }).code, 2);
}

TEST_F(DeviceCli, DoctorReportsTheMouseTheDataFilesAndTheFolders)
{
    // The test's program folder holds config.ini only: the missing files are problems, so exit 2.
    const auto r = bvctl({ "--device", virtualDevice(), "doctor" });
    // A report that lists problems is still printed as JSON, so it is parsed after the exit-2
    // check.
    ASSERT_EQ(r.code, 2) << r.err;
    const Json j = parseJson(r);
    EXPECT_EQ(j["device"], "virtual");
    EXPECT_EQ(j["mouse_found"], true);
    EXPECT_EQ(j["data_files"]["config.ini"], true);
    EXPECT_EQ(j["data_files"]["ui.local"], false);
    EXPECT_EQ(j["program_folder"], (tmp / "program").string());
    EXPECT_EQ(j["documents_folder"]["writable"], true);
    bool toldOfLanguageFile = false;
    for (const auto& p : j["problems"])
        toldOfLanguageFile
            = toldOfLanguageFile || p.get<std::string>().find("\"ui.local\" is missing") != std::string::npos;
    EXPECT_TRUE(toldOfLanguageFile) << r.out;
#ifndef _WIN32
    // The hidraw nodes and the settings folder under the home folder are checked only off Windows.
    EXPECT_TRUE(j["hidraw_nodes"].is_array());
    EXPECT_EQ(j["settings_folder"]["path"], (home() / ".config" / "bvconfig" / "registry").string());
#endif
}

TEST_F(DeviceCli, ProgramsReadingAtOnceEachGetTheirOwnAnswers)
{
    // A read is a request and a fetch; a request of the other program between them would hand
    // this one the other's answer.
    ASSERT_EQ(bvctl({ "--device", virtualDevice(), "write", "0x100", "aaa1" }).code, 0);
    ASSERT_EQ(bvctl({ "--device", virtualDevice(), "write", "0x200", "bbb1" }).code, 0);
    // runBvctl bypasses the fixture's bvctl, so the program folder variable is added here by hand,
    // once for both threads.
    const auto env = environment({ "BV_PROGRAM_DIR=" + (tmp / "program").string() });
    struct Loop {
        std::string address, expected;
        // wrong counts reads that returned bytes other than the address's own; failed counts reads
        // that exited non-zero.
        int wrong = 0, failed = 0;
        std::string firstProblem;
    };
    Loop loops[2] = { { "0x100", "aaa1", 0, 0, {} }, { "0x200", "bbb1", 0, 0, {} } };
    auto run = [&](Loop& loop, const fs::path& capture) {
        fs::create_directories(capture);
        // Sixty reads per thread give the two processes many chances to interleave their requests
        // and fetches.
        for (int i = 0; i < 60; ++i) {
            // Each thread passes its own capture folder to runBvctl.
            const auto r = runBvctl(env, { "--device", virtualDevice(), "read", loop.address, "2" }, capture);
            if (r.code != 0) {
                ++loop.failed;
                loop.firstProblem = r.err;
            } else if (parseJson(r)["data"] != loop.expected) {
                ++loop.wrong;
                loop.firstProblem = r.out;
            }
        }
    };
    // Both threads use the same state file through virtualDevice, but each updates only its own
    // Loop element.
    std::thread first(run, std::ref(loops[0]), tmp / "capture-1");
    std::thread second(run, std::ref(loops[1]), tmp / "capture-2");
    first.join();
    second.join();
    for (const Loop& loop : loops) {
        EXPECT_EQ(loop.wrong, 0) << loop.address << ": " << loop.firstProblem;
        EXPECT_EQ(loop.failed, 0) << loop.address << ": " << loop.firstProblem;
    }
}

TEST_F(DeviceCli, AMouseThatStopsAnsweringEndsApplyAtThatStep)
{
    // A default profile is written once and passed to apply as both profiles.
    ASSERT_EQ(bvctl({ "profile", "new", "-o", (tmp / "a.pfd").string() }).code, 0);
    // The opening bracket and the selector read go through; the CPI block's request does not.
    const fs::path trace = tmp / "trace.txt";
    const auto r = bvctl({ "--device", virtualDevice(), "--trace", trace.string(), "apply", (tmp / "a.pfd").string(),
                             (tmp / "a.pfd").string(), "--verify" },
        { "BV_VIRTUAL_MOUSE_FAULTS=freeze-after=3" });
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("the Mode 1 button block failed (the mouse did not answer)"), std::string::npos) << r.err;
    // Nothing is sent after the unanswered request, the read-back's requests included.
    std::vector<std::string> sent;
    std::istringstream lines(readText(trace));
    for (std::string line; std::getline(lines, line);)
        sent.push_back(line.substr(0, 14));
    EXPECT_EQ(
        sent, (std::vector<std::string> { "SET 0206000000", "SET 0203400001", "GET 0203400001", "SET 0203480020" }))
        << "the bracket, the selector's request and answer, the CPI block's request";
}
