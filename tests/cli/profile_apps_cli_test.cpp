// bvctl profile apps: the list and switch printed, and each edit checked against the bytes of the
// file it leaves.
#include "bvctl_runner.h"
#include "settings/pubunit_solmarch.h"
#include "settings/record_text.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace bv;
namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

using namespace bv::test;

/// A list as the record holds it: entry i of `paths` in slot i ("" leaves the slot empty).
struct Listing {
    // withListing puts paths[i] into slot i of the record's application list and zeroes the slots
    // past the end of the vector.
    std::vector<std::string> paths;
    // Written unchanged into AutoSwitchProfileWhenAppRun; the cases use 0 for off and 1 for on.
    std::uint16_t autoSwitch = 0;
};

// Ten distinct paths, /opt/game0 to /opt/game9, which is the most the list accepts according to
// the refusal cases below.
std::vector<std::string> tenPrograms()
{
    std::vector<std::string> paths;
    for (int i = 0; i < 10; ++i)
        paths.push_back("/opt/game" + std::to_string(i));
    return paths;
}

class ProfileAppsCli : public BvctlHomeTest {
protected:
    /// A factory profile with `listing` written into its record; returns the file's bytes.
    std::string writeListing(const Listing& listing)
    {
        // Starts from the factory profile for index 3, then rewrites its bytes with the listing,
        // so each case begins from a known list and switch.
        const auto r = bvctl({ "profile", "new", "--index", "3", "-o", file.string() });
        EXPECT_EQ(r.code, 0) << r.err;
        const std::string bytes = withListing(readText(file), listing);
        writeBytes(file, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        // The returned bytes are what a refused edit must leave in the file.
        return bytes;
    }

    /// `bytes`, a profile file, with its list and switch replaced by `listing`.
    static std::string withListing(std::string bytes, const Listing& listing)
    {
        // The file must be exactly one TMOUSEPROFILEINFO. The resize keeps the two memcpy calls
        // below within bounds even when this check fails.
        EXPECT_EQ(bytes.size(), sizeof(TMOUSEPROFILEINFO));
        bytes.resize(sizeof(TMOUSEPROFILEINFO));
        // make_unique value-initializes the record, and memcpy then overwrites it with the file's
        // bytes.
        auto profile = std::make_unique<TMOUSEPROFILEINFO>();
        std::memcpy(static_cast<void*>(profile.get()), bytes.data(), bytes.size());
        TMOUSECONFIGINFO& c = profile->ConfigInfo;
        // Clears every slot first, so no path from the factory file survives past the end of the
        // listing.
        std::memset(c.ApplicationList, 0, sizeof c.ApplicationList);
        for (std::size_t i = 0; i < listing.paths.size(); ++i)
            EXPECT_TRUE(SetRecordText(c.ApplicationList[i].FilePath, listing.paths[i]));
        c.AutoSwitchProfileWhenAppRun = listing.autoSwitch;
        std::memcpy(bytes.data(), profile.get(), bytes.size());
        return bytes;
    }

    RunResult apps(std::vector<std::string> options)
    {
        // Prepends the command and the file, so callers pass only the options.
        options.insert(options.begin(), { "profile", "apps", file.string() });
        return bvctl(options);
    }

    fs::path file = tmp / "p.pfd";
};

} // namespace

TEST_F(ProfileAppsCli, EditsFollowTheMonitorsRulesAndRefusalsLeaveTheFileAlone)
{
    const std::vector<std::string> ten = tenPrograms();
    struct Case {
        const char* name;
        Listing before;
        std::vector<std::string> options;
        Listing after; // ignored when refused
        std::string refusal; // part of the message on stderr; empty when the edit is made
        std::vector<std::string> changed; // JSON pointers printed
    };
    // Each case writes `before` and runs the options. A refused case must exit 2 with the refusal
    // text and leave the file unchanged. An accepted case must produce exactly `before` with
    // `after`'s list and switch, and must print the expected changed pointers in order.
    const Case cases[] = {
        { "first add switches on", { {}, 0 }, { "--add", "/opt/game/run.x86_64" }, { { "/opt/game/run.x86_64" }, 1 },
            "", { "/ConfigInfo/AutoSwitchProfileWhenAppRun", "/ConfigInfo/ApplicationList/0" } },
        { "a later add leaves the switch off", { { "/a" }, 0 }, { "--add", "game.x86_64" },
            { { "/a", "game.x86_64" }, 0 }, "", { "/ConfigInfo/ApplicationList/1" } },
        { "quotes and spaces pasted around a path go", { { "/a" }, 1 }, { "--add", " \"/opt/b c\" " },
            { { "/a", "/opt/b c" }, 1 }, "", { "/ConfigInfo/ApplicationList/1" } },
        { "the tenth fits", { { ten.begin(), ten.end() - 1 }, 1 }, { "--add", ten.back() }, { ten, 1 }, "",
            { "/ConfigInfo/ApplicationList/9" } },
        { "an eleventh is refused", { ten, 1 }, { "--add", "/opt/more" }, {}, "at most ten programs", {} },
        { "a duplicate is refused", { { "/a", "/b" }, 1 }, { "--add", "/b" }, {}, "in the list already", {} },
        { "an empty path is refused", { { "/a" }, 0 }, { "--add", "  " }, {}, "No program was given", {} },
        { "a path too long for the record is refused", { {}, 0 }, { "--add", "/" + std::string(512, 'x') }, {},
            "too long", {} },
        { "a folder is no program", { { "/a" }, 0 }, { "--add", "/opt/game/" }, {}, "That is no program", {} },
        { "nor is the root", { { "/a" }, 0 }, { "--add", "/" }, {}, "That is no program", {} },
        { "nor ..", { { "/a" }, 0 }, { "--add", ".." }, {}, "That is no program", {} },
        // Repeated in the refusal with its escape shown, so it cannot retitle the terminal.
        { "nor a name with control characters", { { "/a" }, 0 }, { "--add", "a\x1B]0;title\x07" }, {},
            R"("a\x1B]0;title\x07" cannot be added: That is no program)", {} },
        { "remove closes the gap", { { "/a", "/b", "/c" }, 1 }, { "--remove", "/a" }, { { "/b", "/c" }, 1 }, "",
            { "/ConfigInfo/ApplicationList/0", "/ConfigInfo/ApplicationList/1", "/ConfigInfo/ApplicationList/2" } },
        { "removing the last leaves the switch", { { "/a" }, 1 }, { "--remove", "/a" }, { {}, 1 }, "",
            { "/ConfigInfo/ApplicationList/0" } },
        { "removing what is not listed is refused", { { "/a" }, 1 }, { "--remove", "/A" }, {}, "not in the list", {} },
        { "auto on", { { "/a" }, 0 }, { "--auto", "on" }, { { "/a" }, 1 }, "",
            { "/ConfigInfo/AutoSwitchProfileWhenAppRun" } },
        { "auto off, letter case ignored", { { "/a" }, 1 }, { "--auto", "OFF" }, { { "/a" }, 0 }, "",
            { "/ConfigInfo/AutoSwitchProfileWhenAppRun" } },
        { "auto on when on changes nothing", { { "/a" }, 1 }, { "--auto", "on" }, { { "/a" }, 1 }, "", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rewriting the file for every case keeps one case's edit from leaking into the next.
        const std::string before = writeListing(c.before);
        const auto r = apps(c.options);
        if (!c.refusal.empty()) {
            EXPECT_EQ(r.code, 2);
            EXPECT_NE(r.err.find(c.refusal), std::string::npos) << r.err;
            EXPECT_TRUE(r.out.empty()) << r.out;
            // Compared byte for byte against what writeListing wrote.
            EXPECT_TRUE(readText(file) == before) << "a refused edit changed the file";
            continue;
        }
        ASSERT_EQ(r.code, 0) << r.err;
        // The expected file is built from `before` with only the list and switch replaced, which
        // proves the edit touched no other byte.
        EXPECT_TRUE(readText(file) == withListing(before, c.after)) << "the file holds more or less than the edit";
        const Json out = parseJson(r);
        EXPECT_EQ(out.value("file", ""), file.string());
        std::vector<std::string> changed;
        // The keys of "changed" are JSON pointers. Json is ordered_json, so items() keeps the
        // printed order and the comparison checks the order too.
        for (const auto& [pointer, change] : out["changed"].items())
            changed.push_back(pointer);
        EXPECT_EQ(changed, c.changed);
    }
}

TEST_F(ProfileAppsCli, PrintsTheListedProgramsInOrderAndTheSwitch)
{
    // Slots left empty in between (a record edited elsewhere) are not programs.
    const std::string before = writeListing({ { "/opt/a", "", "game.x86_64", "", "/opt/ü b" }, 1 });
    // With no option, apps only prints. Empty slots are skipped, so five slots yield three
    // programs in slot order, and the file is unchanged.
    const auto r = apps({});
    ASSERT_EQ(r.code, 0) << r.err;
    const Json expected = { { "schema", 2 }, { "file", file.string() }, { "auto_switch", true },
        { "applications", { "/opt/a", "game.x86_64", "/opt/ü b" } } };
    EXPECT_EQ(parseJson(r), expected);
    EXPECT_TRUE(readText(file) == before);

    // An empty list prints as an empty array and the switch as false.
    writeListing({ {}, 0 });
    EXPECT_EQ(parseJson(apps({})),
        (Json {
            { "schema", 2 }, { "file", file.string() }, { "auto_switch", false }, { "applications", Json::array() } }));
}

TEST_F(ProfileAppsCli, UsageErrorsAndBadFilesChangeNothing)
{
    const std::string before = writeListing({ { "/a" }, 0 });
    // Two different edits in one command, a value --auto does not take, or the same option twice:
    // each must exit 1 and leave the file as it was.
    const std::vector<std::string> usage[] = {
        { "--add", "/b", "--remove", "/a" },
        { "--add", "/b", "--auto", "off" },
        { "--auto", "maybe" },
        { "--add", "/b", "--add", "/c" },
    };
    for (const auto& options : usage) {
        const auto r = apps(options);
        EXPECT_EQ(r.code, 1) << options[0] << " " << options[1] << ": " << r.err;
        EXPECT_TRUE(readText(file) == before);
    }

    // A 100-byte file of zeros must be refused as not a profile, both when only printing and when
    // editing, with exit 2 and its 100 bytes left in place.
    writeBytes(file, std::vector<std::uint8_t>(100, 0));
    for (const std::vector<std::string>& options : { std::vector<std::string> {}, { "--add", "/b" } }) {
        const auto r = apps(options);
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.err.find("is not a profile file"), std::string::npos) << r.err;
        EXPECT_EQ(readText(file).size(), 100u);
    }
}
