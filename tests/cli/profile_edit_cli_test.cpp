// bvctl profile set, import, macro-add and macro-remove, checked against the bytes of the files
// they write.
#include "bvctl_runner.h"
#include "keys/uiStdCmd.h"
#include "profile_json.h"
#include "settings/record_text.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace bv;
namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

using namespace bv::test;

// Builds a macro file from one zero-initialized TMACROKEYINFO holding the UTF-16 name, the action
// count and the actions, and writes its raw bytes. Every field not set here stays zero.
void writeMacro(const fs::path& p, const std::string& name, std::vector<TMACROKEY> actions)
{
    TMACROKEYINFO m {};
    // A name of 50 units fills the field without a terminator.
    const std::u16string units = util::utf8ToUtf16(name);
    // Precondition: the name must fit szMacroName and the actions must fit MacroList, since
    // std::copy checks neither size.
    std::copy(units.begin(), units.end(), m.szMacroName);
    m.MacroListCount = int(actions.size());
    std::copy(actions.begin(), actions.end(), m.MacroList);
    std::vector<std::uint8_t> bytes(sizeof m);
    std::memcpy(bytes.data(), &m, bytes.size());
    writeBytes(p, bytes);
}

class ProfileEditCli : public BvctlHomeTest {
protected:
    // index is zero-based here and is passed to profile new as index + 1, so factory(0) means
    // --index 1. name keeps several files in tmp apart.
    fs::path factory(int index = 0, const std::string& name = "p.pfd")
    {
        const fs::path file = tmp / name;
        const auto r = bvctl({ "profile", "new", "--index", std::to_string(index + 1), "-o", file.string() });
        EXPECT_EQ(r.code, 0) << r.err;
        return file;
    }
    // Prepends the command and the file, so callers pass only the options.
    RunResult set(const fs::path& file, std::vector<std::string> options)
    {
        options.insert(options.begin(), { "profile", "set", file.string() });
        return bvctl(options);
    }
    // Parses the stdout of profile show as JSON. A non-zero exit fails the test, but parsing still
    // runs.
    Json show(const fs::path& file)
    {
        const auto r = bvctl({ "profile", "show", file.string() });
        EXPECT_EQ(r.code, 0) << r.err;
        return parseJson(r);
    }
};

} // namespace

TEST_F(ProfileEditCli, EachOptionChangesItsFieldsAndPrintsThem)
{
    using Check = std::function<void(const TMOUSECONFIGINFO&)>;
    // Each case runs set on a fresh factory profile and requires one named pointer among those
    // printed. It then checks every printed "to" value against show, and finally checks the raw
    // record with check.
    struct Case {
        std::vector<std::string> options;
        Check check;
        const char* changedField; // one of the JSON pointers printed
    };
    const Case cases[] = {
        { { "--button", "3=Copy" },
            [](const TMOUSECONFIGINFO& c) {
                EXPECT_EQ(c.ButtonFuncInfo[2].MenuID, 802u);
                EXPECT_EQ(c.ButtonFuncInfo[2].ComboKey.nKeyValue1, 'C');
                EXPECT_EQ(c.ButtonFuncInfo[2].ComboKey.nModifier, kModifierCtrl);
                EXPECT_EQ(c.ButtonFuncInfo[2].DeviceCode, 15u);
            },
            "/ConfigInfo/ButtonFuncInfo/2/MenuID" },
        { { "--button", "2=Click" },
            [](const TMOUSECONFIGINFO& c) {
                EXPECT_EQ(c.ButtonFuncInfo[1].DeviceCode, 1u);
                EXPECT_EQ(c.ButtonFuncInfo[0].DeviceCode, 1u) << "both may click";
            },
            "/ConfigInfo/ButtonFuncInfo/1/MenuID" },
        { { "--button", "1=right click" },
            [](const TMOUSECONFIGINFO& c) {
                // Setting button 1 to right click moves the left click to button 2, so the pointer
                // required here is button 2's DeviceCode and not button 1's.
                EXPECT_EQ(c.ButtonFuncInfo[0].DeviceCode, 2u);
                EXPECT_EQ(c.ButtonFuncInfo[1].DeviceCode, 1u) << "button 2 became the left click";
            },
            "/ConfigInfo/ButtonFuncInfo/1/DeviceCode" },
        { { "--button", "4=key:F5" },
            [](const TMOUSECONFIGINFO& c) {
                EXPECT_EQ(c.ButtonFuncInfo[3].MenuID, 6u);
                EXPECT_EQ(c.ButtonFuncInfo[3].SingleKey.nKeyValue1, 0x74);
                EXPECT_EQ(c.ButtonFuncInfo[3].FuncKind, 8);
            },
            "/ConfigInfo/ButtonFuncInfo/3/SingleKey/nKeyValue1" },
        { { "--button", "4=key:13,1" },
            [](const TMOUSECONFIGINFO& c) {
                EXPECT_EQ(c.ButtonFuncInfo[3].SingleKey.nKeyValue1, 13);
                EXPECT_EQ(c.ButtonFuncInfo[3].SingleKey.nKey1Extended, 1);
            },
            "/ConfigInfo/ButtonFuncInfo/3/SingleKey/nKey1Extended" },
        { { "--button", "5=key:VOLUME_MUTE" },
            [](const TMOUSECONFIGINFO& c) {
                EXPECT_EQ(c.ButtonFuncInfo[4].MenuID, 1007u) << "a media key becomes the Media item";
                EXPECT_EQ(c.ButtonFuncInfo[4].MediaKey.nKeyValue1, 0xE2);
            },
            "/ConfigInfo/ButtonFuncInfo/4/MenuID" },
        { { "--button", "6=combo:Ctrl+Shift+A+B" },
            [](const TMOUSECONFIGINFO& c) {
                const auto& k = c.ButtonFuncInfo[5].ComboKey;
                EXPECT_EQ(c.ButtonFuncInfo[5].MenuID, 7u);
                EXPECT_EQ(k.nModifier, kModifierCtrl | kModifierShift);
                EXPECT_EQ(k.nKeyValue1, 'A');
                EXPECT_EQ(k.nKeyValue2, 'B');
            },
            "/ConfigInfo/ButtonFuncInfo/5/ComboKey/nKeyValue2" },
        { { "--button", "7=fire:60,3" },
            [](const TMOUSECONFIGINFO& c) {
                EXPECT_EQ(c.ButtonFuncInfo[6].FireKey.DelyValue, 60);
                EXPECT_EQ(c.ButtonFuncInfo[6].FireKey.nLoopCount, 3);
                EXPECT_EQ(c.ButtonFuncInfo[6].DeviceCode, 18u);
            },
            "/ConfigInfo/ButtonFuncInfo/6/FireKey/DelyValue" },
        { { "--button", "7=DPI Switch" },
            [](const TMOUSECONFIGINFO& c) { EXPECT_EQ(c.ButtonFuncInfo[6].DeviceCode, 8u); },
            "/ConfigInfo/ButtonFuncInfo/6/MenuID" },
        { { "--wheel", "down=Volume -" },
            [](const TMOUSECONFIGINFO& c) {
                EXPECT_EQ(c.VWheelButtonFuncInfo[1].MenuID, 4u);
                EXPECT_EQ(c.VWheelButtonFuncInfo[1].DeviceCode, 12u) << "the slot keeps its code";
            },
            "/ConfigInfo/VWheelButtonFuncInfo/1/MenuID" },
        { { "--cpi", "3=1200" },
            [](const TMOUSECONFIGINFO& c) {
                // One value sets both X and Y, because they are linked in a factory profile.
                // HWCPIState stores a different number than CPIState for the same level, as
                // checked here.
                EXPECT_EQ(c.CPIState[2].X, 1200);
                EXPECT_EQ(c.CPIState[2].Y, 1200);
                EXPECT_EQ(c.HWCPIState[2].X, 1250);
            },
            "/ConfigInfo/CPIState/2/X" },
        { { "--xy", "separate", "--cpi", "1=400,800" },
            [](const TMOUSECONFIGINFO& c) {
                EXPECT_EQ(c.ApplyDiffirentXY, 1);
                EXPECT_EQ(c.CPIState[0].Y, 800);
                EXPECT_EQ(c.HWCPIState[0].X, 750);
            },
            "/ConfigInfo/CPIState/0/Y" },
        { { "--cpi", "1=off" },
            [](const TMOUSECONFIGINFO& c) {
                // Turning level 1 off disables it in both arrays and moves CurrentCPIIndex to 1.
                EXPECT_EQ(c.CPIState[0].State, 0);
                EXPECT_EQ(c.HWCPIState[0].State, 0);
                EXPECT_EQ(c.CurrentCPIIndex, 1);
            },
            "/ConfigInfo/CPIState/0/State" },
        { { "--rate", "500" }, [](const TMOUSECONFIGINFO& c) { EXPECT_EQ(c.ReportRate, 500); },
            "/ConfigInfo/ReportRate" },
        { { "--breathing", "closed" },
            [](const TMOUSECONFIGINFO& c) {
                EXPECT_EQ(c.WheelLedOnOff, 0);
                EXPECT_EQ(c.LEDConfig.BRIGHT_LEVEL, 0);
            },
            "/ConfigInfo/WheelLedOnOff" },
        { { "--breathing", "off" }, // what the help calls "closed"
            [](const TMOUSECONFIGINFO& c) {
                EXPECT_EQ(c.WheelLedOnOff, 0);
                EXPECT_EQ(c.LEDConfig.BRIGHT_LEVEL, 0);
            },
            "/ConfigInfo/WheelLedOnOff" },
        { { "--color", "teal" }, [](const TMOUSECONFIGINFO& c) { EXPECT_EQ(c.LEDConfig.G, 96); },
            "/ConfigInfo/LEDConfig/G" },
        { { "--color", "6" }, [](const TMOUSECONFIGINFO& c) { EXPECT_EQ(c.LEDConfig.B, 255); },
            "/ConfigInfo/LEDConfig/B" },
        { { "--color", "1,2,3" },
            [](const TMOUSECONFIGINFO& c) {
                EXPECT_EQ(c.LEDConfig.R, 1);
                EXPECT_EQ(c.LEDConfig.G, 2);
                EXPECT_EQ(c.LEDConfig.B, 3);
            },
            "/ConfigInfo/LEDConfig/R" },
        { { "--double-click", "300" }, [](const TMOUSECONFIGINFO& c) { EXPECT_EQ(c.DoubleClickSpeed, 300); },
            "/ConfigInfo/DoubleClickSpeed" },
        { { "--pointer-speed", "20" }, [](const TMOUSECONFIGINFO& c) { EXPECT_EQ(c.PointerSpeed, 20); },
            "/ConfigInfo/PointerSpeed" },
        { { "--precision", "on" }, [](const TMOUSECONFIGINFO& c) { EXPECT_EQ(c.PointerAcceleration, 1); },
            "/ConfigInfo/PointerAcceleration" },
        { { "--scroll-lines", "page" }, [](const TMOUSECONFIGINFO& c) { EXPECT_EQ(c.VWheelSpeed, 20); },
            "/ConfigInfo/VWheelSpeed" },
    };
    // Gives each case its own file (p0.pfd, p1.pfd and so on), so no case sees another's edit.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options[0] + " " + c.options[1]);
        const fs::path file = factory(0, "p" + std::to_string(n++) + ".pfd");
        const auto r = set(file, c.options);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const Json out = parseJson(r);
        EXPECT_EQ(out["schema"], 2);
        EXPECT_EQ(out["file"], file.string());
        // ASSERT ends this case before show and check run if the expected pointer was not printed.
        ASSERT_TRUE(out["changed"].contains(c.changedField)) << out["changed"].dump();
        // What is printed is what the file now holds.
        const Json after = show(file);
        // Every printed change must equal what a fresh show prints at the same pointer, so the
        // printout cannot claim an edit the file lacks.
        for (const auto& [pointer, change] : out["changed"].items())
            EXPECT_EQ(after.at(Json::json_pointer(pointer)), change["to"]) << pointer;
        // The check lambda reads the record straight from the file's bytes, independent of the
        // JSON.
        c.check(readProfile(file)->ConfigInfo);
    }
}

TEST_F(ProfileEditCli, RefusalsExitTwoWithTheReasonAndLeaveTheFileAlone)
{
    const fs::path file = factory();
    // Entries 7..9 count towards the five macros; a profile whose ninth entry holds one has room
    // for four more on the buttons.
    auto p = readProfile(file);
    // Six macros named m0 to m5. Button entry 8 is set to FuncKind 4, pointing at m5, so one
    // counted entry already holds a macro.
    p->MacroKeyInfoList.nMacroInfoCount = 6;
    for (int i = 0; i < 6; ++i)
        SetRecordText(p->MacroKeyInfoList.MacroInfos[i].szMacroName, "m" + std::to_string(i));
    p->ConfigInfo.ButtonFuncInfo[8].FuncKind = 4;
    p->ConfigInfo.ButtonFuncInfo[8].MacroKeyInfo.nMacroIndex = 5;
    writeProfile(file, *p);
    // Four more macro buttons bring the count to five, the limit, so 7=macro:m4 below is refused
    // for the count alone.
    ASSERT_EQ(
        set(file,
            { "--button", "3=macro:m0", "--button", "4=macro:m1", "--button", "5=macro:m2", "--button", "6=macro:m3" })
            .code,
        0);
    // Every refusal below must leave exactly these bytes.
    const std::string before = readText(file);

    struct Case {
        std::vector<std::string> options;
        const char* message;
        int code = 2; // 1 for a value the option does not take, 2 for one the profile refuses
    };
    const Case cases[] = {
        { { "--button", "7=macro:m4" }, "You can assign macros to buttons shall not exceed 5 ." },
        { { "--button", "1=Copy" }, "Button 1 can only click or right-click" },
        { { "--button", "8=Click" }, "--button: \"8\" is not a number from 1 to 7", 1 },
        { { "--button", "3=key:BROWSER_BACK" }, "The mouse cannot send the key BROWSER_BACK." },
        { { "--button", "3=combo:Ctrl+VOLUME_UP" }, "The mouse cannot send the key VOLUME_UP." },
        { { "--button", "3=key:ENTER" }, "\"ENTER\" names 2 keys: write key:13,0 (HID usage 40) or key:13,1" },
        { { "--button", "3=key:NoSuchKey" }, "is not the name of a key" },
        { { "--button", "3=Media" }, "is not a function of the button menu" },
        { { "--button", "3=Single Key" }, "needs its key: write key:NAME" },
        { { "--button", "3=macro:nope" }, "the profile has no macro named \"nope\"" },
        { { "--button", "3=fire:0,3" }, "The fire key takes 1 to 255 clicks" },
        { { "--wheel", "up=Copy" }, "is not a function of the wheel menu" },
        { { "--wheel", "left=Forward" }, "the wheel's directions are up and down", 1 },
        { { "--cpi", "2=800,1600" }, "X and Y are linked in this profile" },
        { { "--cpi", "2=3600" }, "is not a number from 100 to 3500", 1 },
        { { "--cpi", "5=800" }, "is not a number from 1 to 4", 1 },
        { { "--cpi", "1=off", "--cpi", "2=off", "--cpi", "3=off", "--cpi", "4=off" },
            "Level 4 is the only enabled DPI level" },
        { { "--cpi", "1=off", "--cpi", "1=800" }, "level 1 is off" },
        { { "--rate", "300" }, "The report rate 300 Hz is not one of 125, 250, 500 and 1000 Hz." },
        { { "--breathing", "fast" }, "is none of low, medium, high and closed (off)", 1 },
        { { "--color", "purple" }, "is neither a swatch", 1 },
        { { "--color", "1,2,300" }, "is not a number from 0 to 255", 1 },
        { { "--double-click", "555" }, "not one of 200 to 900 ms in steps of 10" },
        { { "--pointer-speed", "0" }, "The pointer speed 0 is not one of 1 to 20." },
        { { "--precision", "maybe" }, "is neither on nor off", 1 },
        { { "--scroll-lines", "11" }, "The wheel scrolls 1 to 10 lines or a page per notch, not 11 lines." },
        // A refusal late in the command undoes nothing written before it: nothing is written at all.
        { { "--rate", "1000", "--button", "1=Copy" }, "Button 1 can only click" },
    };
    // All cases run against the same file, so a case that wrote anything would also change the
    // bytes every later case compares against.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const auto r = set(file, c.options);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(readText(file) == before);
    }
    EXPECT_EQ(set(file, {}).code, 1) << "nothing to set is a usage error";
    // A missing profile is refused with exit 2, and set must not create it.
    const auto missing = set(tmp / "missing.pfd", { "--rate", "500" });
    EXPECT_EQ(missing.code, 2);
    EXPECT_FALSE(fs::exists(tmp / "missing.pfd"));
}

// Every profile that show prints comes back from import as the same JSON; the bytes that show
// leaves out are zero in a factory profile, so those files come back byte for byte.
TEST_F(ProfileEditCli, ShowImportShowIsExact)
{
    // Factory profiles 1 to 5, made through indices 0 to 4.
    std::vector<fs::path> files;
    for (int i = 0; i < 5; ++i)
        files.push_back(factory(i, "factory" + std::to_string(i) + ".pfd"));

    // Starts from the third factory profile, adds two macros, and then sets most kinds of button
    // function, so that show has every kind to print.
    const fs::path rich = factory(2, "rich.pfd");
    // One name holds a non-ASCII letter; the other is exactly 50 units, filling szMacroName with
    // no terminator.
    writeMacro(tmp / "a.macro", "Combo Ä", { { 4, 1, 'Q', 0 }, { 6, 0, 0x2C, 0x01 }, { 4, 0, 'Q', 0 } });
    writeMacro(tmp / "b.macro", std::string(50, 'M'), { { 1, 1, 1, 0 }, { 1, 0, 1, 0 } });
    ASSERT_EQ(bvctl({ "profile", "macro-add", rich.string(), (tmp / "a.macro").string() }).code, 0);
    ASSERT_EQ(bvctl({ "profile", "macro-add", rich.string(), (tmp / "b.macro").string() }).code, 0);
    const auto r = set(rich,
        { "--button", "2=Right Click", "--button", "3=macro:Combo Ä", "--button", "4=combo:Win+R", "--button",
            "5=key:F13", "--button", "6=fire:20,5", "--button", "7=Mute", "--wheel", "up=Backward", "--xy", "separate",
            "--cpi", "2=300,3400", "--cpi", "4=off", "--breathing", "low", "--color", "7,8,9" });
    ASSERT_EQ(r.code, 0) << r.err;
    // Fields no option reaches: signed values, texts, the counts beyond the arrays.
    auto p = readProfile(rich);
    p->ConfigInfo.HWVWheelValue = -5;
    p->ConfigInfo.CurrentCPIIndex = -1;
    p->ConfigInfo.HWheelButtonFuncInfo[1].RawCode[2] = 0x80;
    p->ConfigInfo.ButtonFuncInfo[14].MacroKeyInfo.MacroListCount = 4000;
    SetRecordText(p->ConfigInfo.ApplicationList[9].FilePath, "C:\\Spiele\\Größe.exe");
    SetRecordText(p->ConfigInfo.MacroPath.FilePath, "/home/ü/macros");
    writeProfile(rich, *p);
    files.push_back(rich);
    // A copy with nMacroInfoCount set to 900, beyond the macros it holds, must still come back
    // unchanged through show and import.
    auto clamped = *p;
    clamped.MacroKeyInfoList.nMacroInfoCount = 900;
    writeProfile(tmp / "clamped.pfd", clamped);
    files.push_back(tmp / "clamped.pfd");

    // For each file: run show, save its stdout as JSON, import that to a .back.pfd, and show the
    // result. The two printouts must match character for character.
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        const auto shown = bvctl({ "profile", "show", file.string() });
        ASSERT_EQ(shown.code, 0) << shown.err;
        const fs::path json = tmp / (file.stem().string() + ".json");
        writeBytes(json, std::vector<std::uint8_t>(shown.out.begin(), shown.out.end()));
        const fs::path back = tmp / (file.stem().string() + ".back.pfd");
        const auto imported = bvctl({ "profile", "import", json.string(), "-o", back.string() });
        ASSERT_EQ(imported.code, 0) << imported.err;
        // Import prints only the schema and the file it wrote.
        EXPECT_EQ(parseJson(imported), Json({ { "schema", 2 }, { "file", back.string() } }));
        EXPECT_EQ(bvctl({ "profile", "show", back.string() }).out, shown.out);
        // Only factory files are compared as bytes, since the others hold bytes that show leaves
        // out.
        if (file.stem().string().rfind("factory", 0) == 0) {
            EXPECT_TRUE(readText(back) == readText(file));
        }
    }
    // Profiles shown by an earlier bvctl (schema 1) hold the same fields and still come back.
    Json old = Json::parse(readText(tmp / "rich.json"));
    // Only the schema number changes, so the import must yield the same file as the schema 2 JSON
    // did.
    old["schema"] = 1;
    const std::string oldText = old.dump();
    writeBytes(tmp / "old.json", std::vector<std::uint8_t>(oldText.begin(), oldText.end()));
    ASSERT_EQ(bvctl({ "profile", "import", (tmp / "old.json").string(), "-o", (tmp / "old.pfd").string() }).code, 0);
    EXPECT_TRUE(readText(tmp / "old.pfd") == readText(tmp / "rich.back.pfd"));
}

TEST_F(ProfileEditCli, ImportRefusesJsonThatIsNotAShownProfileAndNamesTheField)
{
    const Json good = show(factory());
    using Edit = std::function<void(Json&)>;
    struct Case {
        Edit edit;
        const char* message;
    };
    // Each case changes a copy of a factory profile's shown JSON in one way. Import must exit 2,
    // name the JSON pointer of the bad field in its message, and write no output file.
    const Case cases[] = {
        { [](Json& j) { j.erase("schema"); }, "/schema is missing" },
        { [](Json& j) { j["schema"] = 3; }, "/schema must be 1 or 2" },
        { [](Json& j) { j["ConfigInfo"].erase("ReportRate"); }, "/ConfigInfo/ReportRate is missing" },
        { [](Json& j) { j["ConfigInfo"]["Colour"] = 1; }, "/ConfigInfo/Colour is not a field of this record" },
        { [](Json& j) { j["ConfigInfo"]["ReportRate"] = 70000; }, "/ConfigInfo/ReportRate is out of range" },
        { [](Json& j) { j["ConfigInfo"]["HWVWheelValue"] = -129; }, "/ConfigInfo/HWVWheelValue is out of range" },
        { [](Json& j) { j["ConfigInfo"]["PointerSpeed"] = 1.5; }, "/ConfigInfo/PointerSpeed must be a whole number" },
        { [](Json& j) { j["ConfigInfo"]["PointerSpeed"] = "10"; }, "/ConfigInfo/PointerSpeed must be a whole number" },
        { [](Json& j) { j["ConfigInfo"]["LEDConfig"]["R"] = 256; }, "/ConfigInfo/LEDConfig/R is out of range" },
        { [](Json& j) { j["ConfigInfo"]["ButtonFuncInfo"].erase(14); },
            "/ConfigInfo/ButtonFuncInfo must hold 15 entries, not 14" },
        { [](Json& j) { j["ConfigInfo"]["ButtonFuncInfo"][3]["MacroKeyInfo"]["MacroListCount"] = 2; },
            "/ConfigInfo/ButtonFuncInfo/3/MacroKeyInfo/MacroList must hold 2 entries, not 0" },
        { [](Json& j) { j["ConfigInfo"]["MacroPath"] = std::string(514, 'x'); },
            "/ConfigInfo/MacroPath is too long: 514 UTF-16 units, the field holds 513" },
        { [](Json& j) { j["ConfigInfo"]["MacroPath"] = std::string("a\0b", 3); },
            "/ConfigInfo/MacroPath holds a zero" },
        { [](Json& j) { j["ProfileHeader"]["FFileVersion"] = 257; }, "/ProfileHeader/FFileVersion must be 258" },
        { [](Json& j) { j["MacroKeyInfoList"]["nMacroInfoCount"] = 1; },
            "/MacroKeyInfoList/MacroInfos must hold 1 entries, not 0" },
        { [](Json& j) { j["MacroKeyInfoList"]["nMacroInfoCountClamped"] = true; },
            "/MacroKeyInfoList/nMacroInfoCountClamped must be left out" },
        { [](Json& j) { j["ConfigInfo"]["CPIState"] = Json::object(); }, "/ConfigInfo/CPIState must be a list" },
        { [](Json& j) { j = Json::array({ 1 }); }, "/ must be an object" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Json j = good;
        c.edit(j);
        const fs::path json = tmp / "in.json";
        const std::string text = j.dump();
        writeBytes(json, std::vector<std::uint8_t>(text.begin(), text.end()));
        const auto r = bvctl({ "profile", "import", json.string(), "-o", (tmp / "out.pfd").string() });
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(tmp / "out.pfd"));
    }
    // Two bytes, an unterminated object, are not JSON at all.
    writeBytes(tmp / "in.json", { '{', '"' });
    EXPECT_NE(bvctl({ "profile", "import", (tmp / "in.json").string(), "-o", (tmp / "out.pfd").string() })
                  .err.find("is not JSON"),
        std::string::npos);

    // A key given twice is refused, named where it stands, rather than the last one winning.
    const auto twice = [&](const std::string& text) {
        writeBytes(tmp / "in.json", std::vector<std::uint8_t>(text.begin(), text.end()));
        return bvctl({ "profile", "import", (tmp / "in.json").string(), "-o", (tmp / "out.pfd").string() });
    };
    // good.dump() is compact, with no spaces, so search strings such as "schema":2 match it
    // exactly.
    const std::string shown = good.dump();
    const auto replaced = [&](const std::string& what, const std::string& with) {
        // Replaces only the first occurrence of what.
        std::string text = shown;
        text.replace(text.find(what), what.size(), with);
        return text;
    };
    // The last case checks pointer escaping: '/' becomes ~1 and '~' becomes ~0, so the key a/b~ is
    // named /a~1b~0.
    const std::pair<std::string, const char*> duplicates[] = {
        { replaced("\"schema\":2", "\"schema\":2,\"schema\":2"), "/schema is given twice" },
        { replaced("\"ReportRate\":", "\"ReportRate\":500,\"ReportRate\":"), "/ConfigInfo/ReportRate is given twice" },
        { replaced("\"CPIState\":[{", "\"CPIState\":[{\"x\":1,\"x\":2,"), "/ConfigInfo/CPIState/0/x is given twice" },
        { R"({"a/b~":1,"a/b~":2})", "/a~1b~0 is given twice" },
    };
    for (const auto& [text, message] : duplicates) {
        SCOPED_TRACE(message);
        const auto r = twice(text);
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(tmp / "out.pfd"));
    }
}

TEST_F(ProfileEditCli, MacrosJoinAndLeaveTheListWithTheirButtons)
{
    const fs::path file = factory();
    writeMacro(tmp / "one.macro", "one", { { 4, 1, 'A', 0 }, { 4, 0, 'A', 0 } });
    writeMacro(tmp / "two.macro", "two", { { 4, 1, 'B', 0 }, { 4, 0, 'B', 0 } });
    auto add = [&](const std::string& macro) {
        return bvctl({ "profile", "macro-add", file.string(), (tmp / macro).string() });
    };
    // The first macro moves nMacroInfoCount from 0 to 1 in the printed changes.
    const auto first = add("one.macro");
    ASSERT_EQ(first.code, 0) << first.err;
    EXPECT_EQ(parseJson(first)["changed"]["/MacroKeyInfoList/nMacroInfoCount"], Json({ { "from", 0 }, { "to", 1 } }));
    ASSERT_EQ(add("two.macro").code, 0);
    // Names must be unique, so adding two a second time is refused with exit 2.
    const auto again = add("two.macro");
    EXPECT_EQ(again.code, 2);
    EXPECT_NE(again.err.find("The profile already has a macro named \"two\"."), std::string::npos) << again.err;
    // A three-byte file is far shorter than a TMACROKEYINFO, so it is refused and its size is
    // reported.
    writeBytes(tmp / "short.macro", { 1, 2, 3 });
    EXPECT_NE(add("short.macro").err.find("is not a macro file: it has 3 bytes"), std::string::npos);

    // Buttons 3 and 4 get macros one and two, at list indices 0 and 1.
    ASSERT_EQ(set(file, { "--button", "3=macro:one", "--button", "4=macro:two" }).code, 0);
    const auto removed = bvctl({ "profile", "macro-remove", file.string(), "one" });
    ASSERT_EQ(removed.code, 0) << removed.err;
    // Removing one moves two down to index 0. The count drops to 1, button 3 is disabled, and
    // button 4's MenuID becomes kMacroMenuIDBase with index 0.
    const auto p = readProfile(file);
    EXPECT_EQ(p->MacroKeyInfoList.nMacroInfoCount, 1);
    EXPECT_EQ(p->ConfigInfo.ButtonFuncInfo[2].nMenuRow, kDisableMenuRow) << "its button is disabled";
    EXPECT_EQ(p->ConfigInfo.ButtonFuncInfo[3].MenuID, kMacroMenuIDBase) << "the other follows its macro";
    EXPECT_EQ(p->ConfigInfo.ButtonFuncInfo[3].MacroKeyInfo.nMacroIndex, 0);
    const auto gone = bvctl({ "profile", "macro-remove", file.string(), "one" });
    EXPECT_EQ(gone.code, 2);
    EXPECT_NE(gone.err.find("The profile has no macro named \"one\"."), std::string::npos) << gone.err;

    // Twenty is the list's limit.
    for (int i = 2; i <= 20; ++i) {
        // Names n2 to n20 add 19 macros to the one left in the list, reaching 20.
        writeMacro(tmp / "n.macro", "n" + std::to_string(i), { { 4, 1, 'C', 0 } });
        ASSERT_EQ(add("n.macro").code, 0) << i;
    }
    // A twenty-first macro is refused with the count message.
    writeMacro(tmp / "n.macro", "n21", { { 4, 1, 'C', 0 } });
    const auto full = add("n.macro");
    EXPECT_EQ(full.code, 2);
    EXPECT_NE(full.err.find("You can create macros shall not exceed 20 ."), std::string::npos) << full.err;
}

#ifndef _WIN32
// A change waits for another's lock in words, not silence, and gives up after a bounded time; the
// lock file is the user's alone, so no one else can hold it to keep the file from changing.
TEST_F(ProfileEditCli, AHeldFileIsWaitedForInWordsAndThenGivenUp)
{
    const fs::path file = factory();
    const std::string before = readText(file);
    // The lock is a separate file beside the profile, named by appending .lock.
    const fs::path lockFile = file.string() + ".lock";
    {
        // This process creates the lock file with mode 0600 and takes the exclusive flock on it,
        // as another bvctl would. LOCK_NB makes the assert fail at once instead of blocking if the
        // lock is already held.
        const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        // BV_LOCK_WAIT_MS=2000 bounds the wait, so bvctl first says it is waiting and, after 2
        // seconds, says why it gave up.
        const auto r = bvctl({ "profile", "set", file.string(), "--rate", "500" }, { "BV_LOCK_WAIT_MS=2000" });
        ::close(fd);
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.err.find("waiting for \"" + file.string() + "\" (held by another bvctl)"), std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("another bvctl has held it for 2 seconds"), std::string::npos) << r.err;
        // Giving up after the wait leaves the profile's bytes untouched.
        EXPECT_TRUE(readText(file) == before);
    }

    // Free again: the change is made, and the lock file is closed to others.
    ::chmod(lockFile.c_str(), 0644);
    // The lock file was loosened to 0644 just before this. After a successful change, its mode
    // must be back to owner read and write only.
    const auto r = set(file, { "--rate", "500" });
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "") << "no wait, no word";
    EXPECT_EQ(fs::status(lockFile).permissions() & fs::perms::mask, fs::perms::owner_read | fs::perms::owner_write);

    // chown to another uid needs root, so this part runs only as root.
    if (::geteuid() == 0) {
        // Someone else's lock file: refused with the reason, never waited on.
        ASSERT_EQ(::chown(lockFile.c_str(), 65534, 65534), 0);
        // A lock file owned by another user is refused at once with exit 2 and the reason.
        const auto foreign = set(file, { "--rate", "250" });
        EXPECT_EQ(foreign.code, 2);
        EXPECT_NE(foreign.err.find("belongs to another user"), std::string::npos) << foreign.err;
    }
}
#endif
