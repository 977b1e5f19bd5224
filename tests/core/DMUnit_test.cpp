/*
 * Tests the profile manager TDM against an in-memory registry and a temporary home folder; each
 * test builds one through start(), which fills a DMEnvironment and calls DataModuleCreate. The
 * manager keeps three kinds of stored data: the group record, which names the two modes' profiles
 * and where each of the five profiles is kept; the record holding the current game and language;
 * and five profile images, kept in files or registry values according to their StorageType. Most
 * tests call start() twice on the same registry and home to act as a restart, damaging the stored
 * bytes in between and then checking StartupProblems, the mended records and what is written back.
 * Store methods report failures by throwing StoreError, whose Failures list the tests inspect;
 * StoreBatch gathers such failures across several stores.
 */
#include "settings/DMUnit.h"

#include "platform/registry.h"
#include "platform/usage_and_page.h"
#include "settings/record_text.h"
#include "settings/store_error.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <stdexcept>

using namespace bv;
namespace fs = std::filesystem;

namespace {

constexpr auto HKCU = platform::RootKey::CurrentUser;
// Key under the current-user root that holds the two records, the group record and any profile
// whose StorageType places it in the registry.
const std::string kKey = "software\\BrisvaneGMMouse";

// Reads a whole file as bytes. A missing or unreadable file gives an empty vector, so size
// assertions fail visibly.
std::vector<std::uint8_t> fileBytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// Zero-fills the record and then copies at most sizeof bytes. A 100-byte image fills the first 100
// bytes and leaves the rest zero, and a longer image is cut off, so tests can inspect any stored
// value without reading past its end.
template <typename Record> Record recordFrom(const std::vector<std::uint8_t>& bytes)
{
    Record r;
    std::memset(static_cast<void*>(&r), 0, sizeof r);
    std::memcpy(static_cast<void*>(&r), bytes.data(), std::min(bytes.size(), sizeof r));
    return r;
}

bool allZero(const void* p, std::size_t n)
{
    const auto* b = static_cast<const std::uint8_t*>(p);
    return std::all_of(b, b + n, [](std::uint8_t x) { return x == 0; });
}

class ProfileManagerTest : public ::testing::Test {
protected:
    // The program folder is never created here, and lang defaults to "0409". The per-language test
    // passes other codes.
    std::unique_ptr<TDM> start(const std::string& lang = "0409")
    {
        DMEnvironment env;
        env.Registry = registry.get();
        env.DocumentsFolder = test::utf8(home / "Documents");
        env.ProgramFolder = test::utf8(home / "program");
        env.OSDefaultLang = lang;
        auto dm = std::make_unique<TDM>(env);
        dm->DataModuleCreate();
        return dm;
    }
    fs::path docs() const { return home / "Documents" / "Brisvane Gaming Mouse"; }
    fs::path profileFile(int n) const { return docs() / ("BVProfile" + std::to_string(n) + ".pfd"); }
    // A missing value reads as an empty vector rather than failing, so size checks on it show the
    // mismatch.
    std::vector<std::uint8_t> registryValue(const std::string& name) const
    {
        return registry->readBinary(HKCU, kKey, name).value_or(std::vector<std::uint8_t> {});
    }

    test::TempDir home;
    // The registry belongs to the fixture, not to the manager, so its values outlive a destroyed
    // TDM. Some tests replace it before calling start().
    std::unique_ptr<platform::Registry> registry = platform::openMemoryRegistry();
};

TEST_F(ProfileManagerTest, FirstStartWritesFactoryRecordsAndFiles)
{
    auto dm = start();
    // On a first start nothing is damaged, so no problems are reported, and mode 1 (index 0)
    // starts on profile index 0.
    EXPECT_TRUE(dm->StartupProblems().empty());
    EXPECT_EQ(dm->ProfileGroupIndex(), 0);
    EXPECT_EQ(dm->ProfileIndex(), 0);
    EXPECT_EQ(MouseUsageAndPage.UsagePage, 0xFFA0);
    EXPECT_EQ(MouseUsageAndPage.Usage, 1);

    // The group record is written at exactly its struct size; mode 1 remembers profile index 0 and
    // mode 2 remembers profile index 1.
    const auto group = recordFrom<TProfileSettingGroup>(registryValue("BVProfileSettingGroup.pfd"));
    EXPECT_EQ(registryValue("BVProfileSettingGroup.pfd").size(), sizeof(TProfileSettingGroup));
    EXPECT_EQ(group.ProfileIndexOfProfileGroup[0], 0);
    EXPECT_EQ(group.ProfileIndexOfProfileGroup[1], 1);
    // Profile index 2's entry is traced through all its fields: file name, the documents folder,
    // its own macro folder, the registry key and StorageType 1 (stored in a file).
    EXPECT_EQ(RecordText(group.ProfileSettingList[2].FileName), "BVProfile3.pfd");
    EXPECT_EQ(RecordText(group.ProfileSettingList[2].FilePath), test::utf8(docs()));
    EXPECT_EQ(RecordText(group.ProfileSettingList[2].MacroPath), test::utf8(docs() / "BVProfile3_Macros"));
    EXPECT_EQ(RecordText(group.ProfileSettingList[2].KeyPath), kKey);
    EXPECT_EQ(group.ProfileSettingList[2].StorageType, 1);

    const auto all = recordFrom<TALLGAMESINFO>(registryValue("BVPROFILE.pfd"));
    EXPECT_EQ(registryValue("BVPROFILE.pfd").size(), sizeof(TALLGAMESINFO));
    EXPECT_EQ(all.Allgameset[0].nState, 1);
    EXPECT_EQ(all.CurrentLanguage, 0);

    // The factory light colour of each profile index, as R, G, B.
    const std::uint8_t colours[5][3]
        = { { 255, 0, 0 }, { 0, 0, 255 }, { 255, 255, 0 }, { 0, 96, 96 }, { 255, 0, 255 } };
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE(n);
        const auto bytes = fileBytes(profileFile(n));
        // Each file is exactly one TMOUSEPROFILEINFO long and carries file version 258.
        ASSERT_EQ(bytes.size(), sizeof(TMOUSEPROFILEINFO));
        const auto p = recordFrom<TMOUSEPROFILEINFO>(bytes);
        EXPECT_EQ(p.ProfileHeader.FFileVersion, 258);
        EXPECT_EQ(p.ConfigInfo.LEDConfig.R, colours[n - 1][0]);
        EXPECT_EQ(p.ConfigInfo.LEDConfig.G, colours[n - 1][1]);
        EXPECT_EQ(p.ConfigInfo.LEDConfig.B, colours[n - 1][2]);
        EXPECT_FALSE(registry->valueExists(HKCU, kKey, "BVProfile" + std::to_string(n) + ".pfd"))
            << "file profiles are not written to the registry at start-up";
    }
    // The folder now exists, so the components can write their files on the first Apply.
    EXPECT_EQ(dm->SaveBackAllProfileInfoToFile(), 5);
}

TEST_F(ProfileManagerTest, FactoryGameProfileHoldsExactlyItsFactoryValues)
{
    auto dm = start();
    // CurrentProfileInfo is the working copy of the current profile, here factory profile index 0.
    const TMOUSEPROFILEINFO& p = dm->CurrentProfileInfo();
    const auto& c = p.ConfigInfo;
    EXPECT_EQ(c.ButtonCount, 7);
    EXPECT_EQ(c.VWheelSpeed, 3);
    EXPECT_EQ(c.HWVWheelValue, 1);
    EXPECT_EQ(c.WheelLedOnOff, 1);
    EXPECT_EQ(c.DoubleClickSpeed, 550);
    EXPECT_EQ(c.PointerSpeed, 10);
    EXPECT_EQ(c.ReportRate, 125);
    EXPECT_EQ(c.CPILevel, 4);
    EXPECT_EQ(c.CurrentCPIIndex, 1);
    EXPECT_EQ(c.LEDConfig.BRIGHT_LEVEL, 2);
    EXPECT_EQ(c.LEDConfig.BREATH_SPEED, 2);
    EXPECT_EQ(c.FireKeySpeed, 10);
    EXPECT_EQ(c.FireKeyCount, 2);
    EXPECT_EQ(c.ApplyCPISettingEachProfile, 1);
    // Factory CPI steps and their hardware counterparts, in level order. Every level also has
    // State 1 and UseDiffentXY 1.
    const std::uint16_t cpi[4] = { 400, 800, 1600, 3500 }, hw[4] = { 500, 750, 1500, 3500 };
    for (int n = 0; n < 4; ++n) {
        EXPECT_EQ(c.CPIState[n].X, cpi[n]);
        EXPECT_EQ(c.CPIState[n].Y, cpi[n]);
        EXPECT_EQ(c.HWCPIState[n].X, hw[n]);
        EXPECT_EQ(c.HWCPIState[n].Y, hw[n]);
        EXPECT_EQ(c.HWCPIState[n].State, 1);
        EXPECT_EQ(c.UseDiffentXY[n], 1);
    }
    // Each row pairs a button record with its expected index, menu row, function kind, device code
    // and menu id. The last two rows are the wheel's records.
    struct Slot {
        const TBUTTONFUNCINFO& info;
        int index, row, kind, code, menu;
    };
    const Slot slots[] = {
        { c.ButtonFuncInfo[0], 0, 0, 1, 1, 1 },
        { c.ButtonFuncInfo[1], 1, 1, 1, 2, 2 },
        { c.ButtonFuncInfo[2], 2, 2, 1, 3, 3 },
        { c.ButtonFuncInfo[3], 3, 3, 1, 5, 4 },
        { c.ButtonFuncInfo[4], 4, 4, 1, 4, 5 },
        { c.ButtonFuncInfo[5], 5, 30, 0, 9, 13 },
        { c.ButtonFuncInfo[6], 6, 31, 0, 10, 14 },
        { c.VWheelButtonFuncInfo[0], 0, 0, 1, 11, 1 },
        { c.VWheelButtonFuncInfo[1], 1, 1, 1, 12, 2 },
    };
    for (const auto& s : slots) {
        EXPECT_EQ(s.info.nButtonIndex, s.index);
        EXPECT_EQ(s.info.nMenuRow, s.row);
        EXPECT_EQ(s.info.FuncKind, s.kind);
        EXPECT_EQ(s.info.DeviceCode, static_cast<std::uint32_t>(s.code));
        EXPECT_EQ(s.info.MenuID, static_cast<std::uint32_t>(s.menu));
    }
    // Nothing the factory values do not name is set.
    EXPECT_TRUE(allZero(&p.FunctionList, sizeof p.FunctionList));
    EXPECT_TRUE(allZero(&c.ApplicationList, sizeof c.ApplicationList));
    // ButtonFuncInfo[7] through [14], the eight records past the seven buttons counted by
    // ButtonCount, stay zero.
    EXPECT_TRUE(allZero(&c.ButtonFuncInfo[7], sizeof(TBUTTONFUNCINFO) * 8));
    EXPECT_TRUE(allZero(&p.MacroKeyInfoList, sizeof p.MacroKeyInfoList));
    EXPECT_TRUE(allZero(&p.OtherConfig, sizeof p.OtherConfig));
    // The fifth UseDiffentXY entry, one past the four CPI levels, stays zero.
    EXPECT_EQ(c.UseDiffentXY[4], 0);
}

TEST_F(ProfileManagerTest, FactoryProfilesOfOneIndexAreIdentical)
{
    auto a = start();
    test::TempDir otherHome;
    auto otherRegistry = platform::openMemoryRegistry();
    // The second manager gets its own empty registry and no program folder, so it makes its own
    // factory records.
    DMEnvironment env { otherRegistry.get(), test::utf8(home / "Documents"), "", "0409" };
    TDM b(env);
    b.DataModuleCreate();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(a->ProfileComponent(i).Image(), b.ProfileComponent(i).Image()) << i;
}

TEST_F(ProfileManagerTest, ModesRememberTheirOwnProfile)
{
    auto dm = start();
    // Entering mode 2 selects the profile that mode remembers, index 1 by factory default.
    ASSERT_TRUE(dm->SwitchToProfileGroup(1));
    EXPECT_EQ(dm->ProfileIndex(), 1);
    ASSERT_TRUE(dm->SwitchToProfile(3));
    // The mode's remembered profile is set by hand here; switching back to mode 2 later reads it.
    dm->ProfileSettingGroup().ProfileIndexOfProfileGroup[dm->ProfileGroupIndex()] = 3;
    ASSERT_TRUE(dm->SwitchToProfileGroup(0));
    EXPECT_EQ(dm->ProfileIndex(), 0);
    ASSERT_TRUE(dm->SwitchToProfileGroup(1));
    EXPECT_EQ(dm->ProfileIndex(), 3);
    EXPECT_EQ(dm->CurrentProfileInfo().ConfigInfo.LEDConfig.G, 96) << "profile 4's colour";
    // CurrentGame follows the profile index, 3.
    EXPECT_EQ(dm->AllProfileSettingInfo().CurrentGame, 3);

    // An out-of-range mode or profile returns false and leaves the current profile at 3.
    EXPECT_FALSE(dm->SwitchToProfileGroup(2));
    EXPECT_FALSE(dm->SwitchToProfile(5));
    EXPECT_FALSE(dm->SwitchToProfile(-1));
    EXPECT_EQ(dm->ProfileIndex(), 3);
}

TEST_F(ProfileManagerTest, EditsSurviveASwitchOnlyWhenStoredBack)
{
    auto dm = start();
    // Edits go to the working copy. A switch reloads the copy from the stored image, so an edit
    // that was not saved back is lost: the speed returns to 10.
    dm->CurrentProfileInfo().ConfigInfo.PointerSpeed = 17;
    dm->SwitchToProfile(2);
    dm->SwitchToProfile(0);
    EXPECT_EQ(dm->CurrentProfileInfo().ConfigInfo.PointerSpeed, 10);

    dm->CurrentProfileInfo().ConfigInfo.PointerSpeed = 17;
    dm->SaveBackToCurrentProfileInfo();
    dm->SwitchToProfile(2);
    dm->SwitchToProfile(0);
    EXPECT_EQ(dm->CurrentProfileInfo().ConfigInfo.PointerSpeed, 17);
}

TEST_F(ProfileManagerTest, ApplySequenceSurvivesARestartByteForByte)
{
    auto dm = start();
    // With StorageType 0, profile 2 round-trips through the registry while profile 1 round-trips
    // through its file.
    dm->ProfileSettingGroup().ProfileSettingList[1].StorageType = 0; // profile 2 from the registry
    // Every byte, the unread ones included, must come back as it was.
    std::mt19937 rng(3);
    std::vector<std::uint8_t> noise(sizeof(TMOUSEPROFILEINFO));
    for (auto& b : noise)
        b = static_cast<std::uint8_t>(rng());
    std::memcpy(&dm->CurrentProfileInfo(), noise.data(), noise.size());
    // The version must stay 258; the acceptance test shows that a file with any other version is
    // refused on load.
    dm->CurrentProfileInfo().ProfileHeader.FFileVersion = 258;
    const auto expected = std::vector<std::uint8_t>(reinterpret_cast<const std::uint8_t*>(&dm->CurrentProfileInfo()),
        reinterpret_cast<const std::uint8_t*>(&dm->CurrentProfileInfo()) + sizeof(TMOUSEPROFILEINFO));
    dm->SaveBackToCurrentProfileInfo();
    // Another profile is edited through ReadProfileInfo and SaveBackToProfileInfo without
    // switching to it.
    TMOUSEPROFILEINFO second;
    dm->ReadProfileInfo(second, 1);
    second.ConfigInfo.ReportRate = 1000;
    dm->SaveBackToProfileInfo(second, 1);

    // The store calls follow the apply sequence: current profile to registry and file, all files,
    // all registry profiles, then the group record.
    dm->SaveCurrentProfileInfoToRegistry();
    dm->SaveCurrentProfileInfoToFile();
    EXPECT_EQ(dm->SaveBackAllProfileInfoToFile(), 5);
    dm->SaveBackAllProfileInfoToRegistry();
    dm->SaveProfileGroupSettingInfoToRegistry();
    // Destroying the manager before the second start() makes the restart read only what was
    // stored.
    dm.reset();

    auto again = start();
    EXPECT_TRUE(again->StartupProblems().empty());
    // The restart must bring back the noisy image unchanged, both in memory and in the file.
    EXPECT_EQ(again->ProfileComponent(0).Image(), expected);
    EXPECT_EQ(fileBytes(profileFile(1)), expected);
    TMOUSEPROFILEINFO loaded;
    again->ReadProfileInfo(loaded, 1);
    EXPECT_EQ(loaded.ConfigInfo.ReportRate, 1000);
    // The restarted manager still reads profile 2 from the registry, because StorageType was
    // stored in the group record.
    EXPECT_EQ(again->ProfileSettingGroup().ProfileSettingList[1].StorageType, 0);
}

TEST_F(ProfileManagerTest, RegistryProfileMissingIsMadeButNotWritten)
{
    {
        // This block stores a group record in which profile 5 lives in the registry, although no
        // value for it is ever written.
        auto dm = start();
        dm->ProfileSettingGroup().ProfileSettingList[4].StorageType = 0;
        dm->SaveProfileGroupSettingInfoToRegistry();
    }
    auto dm = start();
    TMOUSEPROFILEINFO p;
    ASSERT_TRUE(dm->ReadProfileInfo(p, 4));
    // R and B of 255 are profile 5's factory magenta, made in memory, while the registry value
    // stays absent.
    EXPECT_EQ(p.ConfigInfo.LEDConfig.R, 255);
    EXPECT_EQ(p.ConfigInfo.LEDConfig.B, 255);
    EXPECT_FALSE(registry->valueExists(HKCU, kKey, "BVProfile5.pfd"));
}

TEST_F(ProfileManagerTest, OtherStorageTypeLeavesAZeroProfile)
{
    {
        auto dm = start();
        // StorageType 7 names neither a file nor the registry; the restart leaves that profile's
        // image all zero.
        dm->ProfileSettingGroup().ProfileSettingList[2].StorageType = 7;
        dm->SaveProfileGroupSettingInfoToRegistry();
    }
    auto dm = start();
    EXPECT_TRUE(allZero(dm->ProfileComponent(2).Image().data(), dm->ProfileComponent(2).Image().size()));
}

// One named way of damaging the stored group bytes. PrintTo lets gtest show the name in place of
// the raw struct.
struct GroupDamage {
    const char* name;
    void (*damage)(std::vector<std::uint8_t>&);
};

void PrintTo(const GroupDamage& d, std::ostream* os)
{
    *os << d.name;
}

class DamagedGroupTest : public ProfileManagerTest, public ::testing::WithParamInterface<GroupDamage> { };

TEST_P(DamagedGroupTest, FallsBackToFactoryModesAndWritesThemBack)
{
    {
        // Mode 1 is made to remember profile 4, so the fallback to factory index 0 can be told
        // apart from the stored state.
        auto dm = start();
        dm->SwitchToProfile(4);
        dm->ProfileSettingGroup().ProfileIndexOfProfileGroup[0] = 4;
        dm->SaveProfileGroupSettingInfoToRegistry();
    }
    auto bytes = registryValue("BVProfileSettingGroup.pfd");
    GetParam().damage(bytes);
    registry->writeBinary(HKCU, kKey, "BVProfileSettingGroup.pfd", bytes);

    auto dm = start();
    // Every kind of damage gives exactly one problem that mentions the modes.
    ASSERT_EQ(dm->StartupProblems().size(), 1u);
    EXPECT_NE(dm->StartupProblems()[0].find("modes"), std::string::npos);
    EXPECT_EQ(dm->ProfileGroupIndex(), 0);
    EXPECT_EQ(dm->ProfileIndex(), 0);
    const auto stored = registryValue("BVProfileSettingGroup.pfd");
    ASSERT_EQ(stored.size(), sizeof(TProfileSettingGroup));
    // The factory group record is written back at full size, with mode 1 on profile 0 again.
    EXPECT_EQ(recordFrom<TProfileSettingGroup>(stored).ProfileIndexOfProfileGroup[0], 0);
    // All five files can be written again, so the factory paths were restored along with the
    // modes.
    EXPECT_EQ(dm->SaveBackAllProfileInfoToFile(), 5);
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedGroupTest,
    ::testing::Values(GroupDamage { "ModeOutOfRange", [](std::vector<std::uint8_t>& b) { b[0] = 2; } },
        GroupDamage { "NegativeMode", [](std::vector<std::uint8_t>& b) { std::memset(b.data(), 0xFF, 4); } },
        GroupDamage { "ProfileIndexOutOfRange", [](std::vector<std::uint8_t>& b) { b[8] = 5; } },
        GroupDamage { "ShortImage", [](std::vector<std::uint8_t>& b) { b.resize(100); } },
        GroupDamage { "FileNameLeavesTheFolder",
            [](std::vector<std::uint8_t>& b) {
                auto g = recordFrom<TProfileSettingGroup>(b);
                SetRecordText(g.ProfileSettingList[0].FileName, "../escape.pfd");
                std::memcpy(b.data(), &g, sizeof g);
            } },
        GroupDamage { "RelativeFolder",
            [](std::vector<std::uint8_t>& b) {
                auto g = recordFrom<TProfileSettingGroup>(b);
                SetRecordText(g.ProfileSettingList[3].FilePath, "");
                std::memcpy(b.data(), &g, sizeof g);
            } },
        GroupDamage { "FolderClimbsOut",
            [](std::vector<std::uint8_t>& b) {
                auto g = recordFrom<TProfileSettingGroup>(b);
                SetRecordText(
                    g.ProfileSettingList[1].FilePath, RecordText(g.ProfileSettingList[1].FilePath) + "/../..");
                std::memcpy(b.data(), &g, sizeof g);
            } },
        GroupDamage { "RelativeMacroFolder",
            [](std::vector<std::uint8_t>& b) {
                auto g = recordFrom<TProfileSettingGroup>(b);
                SetRecordText(g.ProfileSettingList[2].MacroPath, "BVProfile3_Macros");
                std::memcpy(b.data(), &g, sizeof g);
            } },
        GroupDamage { "MacroFolderClimbsOut",
            [](std::vector<std::uint8_t>& b) {
                auto g = recordFrom<TProfileSettingGroup>(b);
                SetRecordText(
                    g.ProfileSettingList[4].MacroPath, RecordText(g.ProfileSettingList[4].MacroPath) + "/../../x");
                std::memcpy(b.data(), &g, sizeof g);
            } }),
    [](const auto& info) { return std::string(info.param.name); });

// The current profile and language: a short value starts from factory values, fields outside
// their ranges are mended; each is reported and written back.
TEST_F(ProfileManagerTest, ADamagedCurrentProfileAndLanguageIsMendedAndReported)
{
    // Each case damages the current-profile-and-language record in its own way and gives the
    // language expected afterwards.
    struct Case {
        const char* name;
        void (*damage)(std::vector<std::uint8_t>&);
        int language; // what the record holds afterwards: the factory language for "0404"
    };
    // The second case sets two fields at once: language 77 is out of range, while CurrentGame 3 is
    // within the five profiles.
    const Case cases[] = {
        { "short", [](std::vector<std::uint8_t>& b) { b.resize(100); }, 2 },
        { "language 77",
            [](std::vector<std::uint8_t>& b) {
                auto a = recordFrom<TALLGAMESINFO>(b);
                a.CurrentLanguage = 77;
                a.CurrentGame = 3;
                std::memcpy(b.data(), &a, sizeof a);
            },
            2 },
        { "random bytes",
            [](std::vector<std::uint8_t>& b) {
                std::mt19937 rng(7);
                for (auto& x : b)
                    x = static_cast<std::uint8_t>(rng());
            },
            2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The registry carries over between cases, so this start() first brings back a clean
        // record, which the damage is then applied to.
        start("0404");
        auto bytes = registryValue("BVPROFILE.pfd");
        c.damage(bytes);
        registry->writeBinary(HKCU, kKey, "BVPROFILE.pfd", bytes);
        auto dm = start("0404");
        ASSERT_EQ(dm->StartupProblems().size(), 1u);
        EXPECT_NE(dm->StartupProblems()[0].find("current profile and language were damaged"), std::string::npos)
            << dm->StartupProblems()[0];
        EXPECT_EQ(dm->AllProfileSettingInfo().CurrentLanguage, c.language);
        const auto stored = registryValue("BVPROFILE.pfd");
        ASSERT_EQ(stored.size(), sizeof(TALLGAMESINFO));
        EXPECT_EQ(recordFrom<TALLGAMESINFO>(stored).CurrentLanguage, c.language) << "written back";
        // A third start on the mended record reports no problems.
        EXPECT_TRUE(start("0404")->StartupProblems().empty()) << "the next start is clean";
    }
}

TEST_F(ProfileManagerTest, WrongTypedRecordsAreReportedAndReplaced)
{
    start();
    // DWORD values under the two record names have the wrong type; both are reported and replaced
    // by full-size binary records.
    registry->writeDword(HKCU, kKey, "BVPROFILE.pfd", 1);
    registry->writeDword(HKCU, kKey, "BVProfileSettingGroup.pfd", 1);
    auto dm = start();
    EXPECT_EQ(dm->StartupProblems().size(), 2u);
    EXPECT_EQ(registryValue("BVPROFILE.pfd").size(), sizeof(TALLGAMESINFO));
    EXPECT_EQ(registryValue("BVProfileSettingGroup.pfd").size(), sizeof(TProfileSettingGroup));
}

TEST_F(ProfileManagerTest, UnreadableProfileFileIsReportedAndNeverOverwritten)
{
    start();
    fs::remove(profileFile(2));
    // A directory with user data in it stands where profile 2's file should be.
    fs::create_directory(profileFile(2)); // exists, cannot be read as a file
    std::ofstream(profileFile(2) / "keep") << "user data";

    auto dm = start();
    ASSERT_EQ(dm->StartupProblems().size(), 1u);
    EXPECT_NE(dm->StartupProblems()[0].find("BVProfile2.pfd"), std::string::npos);
    TMOUSEPROFILEINFO p;
    dm->ReadProfileInfo(p, 1);
    // Profile 2's factory blue is used in memory.
    EXPECT_EQ(p.ConfigInfo.LEDConfig.B, 255) << "factory values in memory";

    // Kept safe, but never silently: the user learns that this profile's changes miss its file.
    try {
        // The store writes the four other files and then throws one StoreError that names only
        // BVProfile2.pfd.
        dm->SaveBackAllProfileInfoToFile();
        ADD_FAILURE() << "the skipped file must be reported";
    } catch (const StoreError& e) {
        ASSERT_EQ(e.Failures().size(), 1u);
        EXPECT_NE(e.Failures()[0].find("BVProfile2.pfd"), std::string::npos) << e.what();
    }
    EXPECT_EQ(fileBytes(profileFile(1)).size(), sizeof(TMOUSEPROFILEINFO)) << "the others are written";
    dm->SwitchToProfile(1);
    // Once profile index 1 is current, saving only its file also throws.
    EXPECT_THROW(dm->SaveCurrentProfileInfoToFile(), StoreError);
    // The user's directory is left as it was.
    EXPECT_TRUE(fs::is_regular_file(profileFile(2) / "keep"));
}

TEST_F(ProfileManagerTest, ProfileFileAcceptance)
{
    auto dm = start();
    const auto good = fileBytes(profileFile(1));
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool accepted;
    };
    auto wrongVersion = good;
    // 258 is 0x0102; with the low byte first, writing 0x03 into the first byte makes it 259, the
    // version the case name gives.
    wrongVersion[0] = 0x03;
    auto longer = good;
    longer.push_back(0);
    // Only an image of exact size and version 258 is accepted; one byte short of the whole, one
    // byte over, and empty are all refused.
    const Case cases[] = {
        { "good", good, true },
        { "version 259", wrongVersion, false },
        { "truncated", std::vector<std::uint8_t>(good.begin(), good.begin() + 1000), false },
        { "too long", longer, false },
        { "empty", {}, false },
    };
    for (const auto& c : cases) {
        const auto path = home / (std::string(c.name) + ".pfd");
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
        std::string why;
        EXPECT_EQ(IsAcceptableProfileFile(test::utf8(path), &why), c.accepted) << c.name;
        // why is filled exactly when the file is refused.
        EXPECT_EQ(why.empty(), c.accepted) << c.name;
    }
    // A missing file is refused; the reason pointer may be left out.
    EXPECT_FALSE(IsAcceptableProfileFile(test::utf8(home / "absent.pfd")));
}

TEST_F(ProfileManagerTest, LoadingAProfileFileMovesTheCurrentProfile)
{
    auto dm = start();
    dm->SwitchToProfile(2);
    const auto source = home / "elsewhere" / "Mine.pfd";
    fs::create_directories(source.parent_path());
    // Profile 5's file is copied into another folder and then loaded while profile index 2 is
    // current.
    fs::copy_file(profileFile(5), source);

    ASSERT_TRUE(IsAcceptableProfileFile(test::utf8(source)));
    ASSERT_TRUE(dm->ChangeCurrentProfileFileNameAndPath(test::utf8(source)));
    ASSERT_TRUE(dm->LoadCurrentProfileInfoFromFile(test::utf8(source)));
    // G 0 and B 255 are profile 5's colour, replacing profile 3's factory yellow.
    EXPECT_EQ(dm->CurrentProfileInfo().ConfigInfo.LEDConfig.G, 0);
    EXPECT_EQ(dm->CurrentProfileInfo().ConfigInfo.LEDConfig.B, 255);
    const auto& setting = dm->ProfileSettingGroup().ProfileSettingList[2];
    EXPECT_EQ(RecordText(setting.FileName), "Mine.pfd");
    // The folder is stored with a trailing separator, in the record and in the component alike.
    EXPECT_EQ(RecordText(setting.FilePath), test::utf8(source.parent_path()) + test::kSep);
    EXPECT_EQ(dm->ProfileComponent(2).FilePath(), test::utf8(source.parent_path()) + test::kSep);
}

TEST_F(ProfileManagerTest, OverlongFileNameIsRefusedWithNothingChanged)
{
    auto dm = start();
    const auto before = dm->ProfileSettingGroup().ProfileSettingList[0];
    // A 21-character name goes over the 20 the record allows; the refusal leaves the record
    // byte-identical and the component's name unchanged.
    const std::string name21 = "ABCDEFGHIJKLMNOPQ.pfd"; // 21 characters
    ASSERT_EQ(name21.size(), 21u);
    EXPECT_FALSE(dm->ChangeCurrentProfileFileNameAndPath(test::utf8(home.path() / test::fromUtf8(name21))));
    EXPECT_EQ(std::memcmp(&before, &dm->ProfileSettingGroup().ProfileSettingList[0], sizeof before), 0);
    EXPECT_EQ(dm->ProfileComponent(0).FileName(), "BVProfile1.pfd");

    // This name is accepted although its UTF-8 form is far longer than 20 bytes, since each
    // Chinese character takes three bytes there.
    const std::string name20 = "中文名字的配置文件啊啊啊啊啊啊.pfd"; // 20 UTF-16 units
    EXPECT_TRUE(dm->ChangeCurrentProfileFileNameAndPath(test::utf8(home.path() / test::fromUtf8(name20))));
    EXPECT_EQ(RecordText(dm->ProfileSettingGroup().ProfileSettingList[0].FileName), name20);
}

TEST_F(ProfileManagerTest, RestoringAProfileKeepsWhatTheFactoryValuesDoNotName)
{
    auto dm = start();
    auto& p = dm->CurrentProfileInfo();
    // These values lie both inside and outside what the factory values cover; they are saved back
    // and reloaded before the restore.
    p.MacroKeyInfoList.nMacroInfoCount = 2;
    p.MacroKeyInfoList.MacroInfos[0].szMacroName[0] = u'M';
    p.ConfigInfo.ButtonFuncInfo[12].DeviceCode = 77;
    p.ConfigInfo.ButtonFuncInfo[2].MenuID = 1001;
    p.ConfigInfo.LEDConfig.BREATH_SECOND = 9;
    dm->SaveBackToCurrentProfileInfo();
    // p still refers to the working copy after the switch, so the checks below read the restored
    // values through it.
    dm->SwitchToProfile(0);

    dm->RestoreCurrentProfileInfoToDefault();
    // Fields the factory values name are reset: the macro count to 0, the menu id to 3 and R to
    // 255. The macro name, button 12's device code and BREATH_SECOND keep their edited values.
    EXPECT_EQ(p.MacroKeyInfoList.nMacroInfoCount, 0);
    EXPECT_EQ(p.MacroKeyInfoList.MacroInfos[0].szMacroName[0], u'M');
    EXPECT_EQ(p.ConfigInfo.ButtonFuncInfo[12].DeviceCode, 77u);
    EXPECT_EQ(p.ConfigInfo.ButtonFuncInfo[2].MenuID, 3u);
    EXPECT_EQ(p.ConfigInfo.LEDConfig.BREATH_SECOND, 9);
    EXPECT_EQ(p.ConfigInfo.LEDConfig.R, 255);
    EXPECT_EQ(dm->ProfileComponent(0).Image().size(), sizeof(TMOUSEPROFILEINFO));
}

TEST_F(ProfileManagerTest, StoredProfilesOfTheWrongSizeStartFromFactoryValues)
{
    {
        auto dm = start();
        // Profile 1 is set to load from the registry, so the 50-byte value written below is the
        // one read on restart.
        dm->ProfileSettingGroup().ProfileSettingList[0].StorageType = 0;
        dm->SaveProfileGroupSettingInfoToRegistry();
        // Another profile's bytes would show through the end of a short one.
        dm->CurrentProfileInfo().MacroKeyInfoList.nMacroInfoCount = 3;
        dm->SaveBackToCurrentProfileInfo();
    }
    // A 50-byte registry value and a 1000-byte file are both too short; each becomes one startup
    // problem, the first naming its 50 bytes.
    registry->writeBinary(HKCU, kKey, "BVProfile1.pfd", std::vector<std::uint8_t>(50, 0x11));
    const std::vector<std::uint8_t> shortFile(1000, 0x22);
    {
        std::ofstream(profileFile(2), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(shortFile.data()), 1000);
    }
    auto dm = start();
    ASSERT_EQ(dm->StartupProblems().size(), 2u);
    EXPECT_NE(dm->StartupProblems()[0].find("50 bytes"), std::string::npos);
    EXPECT_EQ(dm->ProfileComponent(0).Size(), static_cast<std::int64_t>(sizeof(TMOUSEPROFILEINFO)));
    EXPECT_EQ(dm->CurrentProfileInfo().ProfileHeader.FFileVersion, 258);
    // The profile restarts from factory values, so the macro count stored earlier does not show
    // through.
    EXPECT_EQ(dm->CurrentProfileInfo().MacroKeyInfoList.nMacroInfoCount, 0);
    TMOUSEPROFILEINFO second;
    dm->ReadProfileInfo(second, 1);
    EXPECT_EQ(second.ConfigInfo.LEDConfig.B, 255) << "factory blue";
    // The short file is never overwritten, so saving all files throws.
    EXPECT_THROW(dm->SaveBackAllProfileInfoToFile(), StoreError);
    EXPECT_EQ(fileBytes(profileFile(2)), shortFile) << "the short file is left untouched";

    // A restore keeps the component's image at full profile size.
    dm->RestoreCurrentProfileInfoToDefault();
    EXPECT_EQ(dm->ProfileComponent(0).Size(), static_cast<std::int64_t>(sizeof(TMOUSEPROFILEINFO)));
}

// Stored images longer than a profile keep their first record: nothing the user set is replaced
// by factory values.
TEST_F(ProfileManagerTest, LongerStoredProfilesKeepTheirFirstRecord)
{
    std::vector<std::uint8_t> first, second;
    {
        auto dm = start();
        dm->ProfileSettingGroup().ProfileSettingList[0].StorageType = 0;
        dm->SaveProfileGroupSettingInfoToRegistry();
        dm->CurrentProfileInfo().ConfigInfo.PointerSpeed = 17;
        dm->SaveCurrentProfileInfoToRegistry();
        first = dm->ProfileComponent(0).Image();
        dm->SwitchToProfile(1);
        dm->CurrentProfileInfo().ConfigInfo.ReportRate = 500;
        dm->SaveBackToCurrentProfileInfo();
        dm->SaveCurrentProfileInfoToFile();
        second = dm->ProfileComponent(1).Image();
    }
    // Appends 4096 bytes of 0x5A, so each stored image is longer than a profile.
    auto longer = [](std::vector<std::uint8_t> bytes) {
        bytes.resize(bytes.size() + 4096, 0x5A);
        return bytes;
    };
    registry->writeBinary(HKCU, kKey, "BVProfile1.pfd", longer(first));
    {
        const auto bytes = longer(second);
        std::ofstream(profileFile(2), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    auto dm = start();
    // Longer images give no problems; each component keeps exactly its first record, with the
    // user's PointerSpeed 17 and ReportRate 500.
    EXPECT_TRUE(dm->StartupProblems().empty());
    EXPECT_EQ(dm->ProfileComponent(0).Image(), first);
    EXPECT_EQ(dm->ProfileComponent(1).Image(), second);
    EXPECT_EQ(dm->CurrentProfileInfo().ConfigInfo.PointerSpeed, 17);
}

TEST_F(ProfileManagerTest, ReloadFromTheRegistryTakesOnlyAWholeProfile)
{
    auto dm = start();
    dm->ProfileSettingGroup().ProfileSettingList[0].StorageType = 0;
    dm->CurrentProfileInfo().ConfigInfo.PointerSpeed = 4;
    dm->SaveCurrentProfileInfoToRegistry();
    auto stored = dm->ProfileComponent(0).Image();

    // Unsaved edits and the stored image stay when the value is refused.
    dm->CurrentProfileInfo().ConfigInfo.PointerSpeed = 9;
    // A 50-byte value is too short to reload, so the load returns false and changes nothing.
    registry->writeBinary(HKCU, kKey, "BVProfile1.pfd", std::vector<std::uint8_t>(50, 0x11));
    EXPECT_FALSE(dm->LoadCurrentProfileInfoFromRegistry());
    EXPECT_EQ(dm->ProfileComponent(0).Image(), stored);
    EXPECT_EQ(dm->CurrentProfileInfo().ConfigInfo.PointerSpeed, 9);

    auto changed = stored;
    // Writes 12 into PointerSpeed's first byte by its offset inside the stored image; the load
    // must show 12.
    changed[offsetof(TMOUSEPROFILEINFO, ConfigInfo) + offsetof(TMOUSECONFIGINFO, PointerSpeed)] = 12;
    auto longer = changed;
    // Ten extra bytes are accepted and dropped: the image equals changed, not longer.
    longer.resize(longer.size() + 10, 0x33);
    registry->writeBinary(HKCU, kKey, "BVProfile1.pfd", longer);
    EXPECT_TRUE(dm->LoadCurrentProfileInfoFromRegistry());
    EXPECT_EQ(dm->ProfileComponent(0).Image(), changed);
    EXPECT_EQ(dm->CurrentProfileInfo().ConfigInfo.PointerSpeed, 12);
}

// One file that cannot be written never costs the others, and every failure is named.
TEST_F(ProfileManagerTest, EveryProfileFileIsTriedAndEveryFailureReported)
{
    auto dm = start();
    // Directories stand in the way of profiles 2 and 4, so those two writes fail while the other
    // three go through.
    for (int n : { 2, 4 }) {
        fs::remove(profileFile(n));
        fs::create_directories(profileFile(n) / "in the way");
    }
    for (int i = 0; i < 5; ++i) {
        TMOUSEPROFILEINFO p;
        dm->ReadProfileInfo(p, i);
        p.ConfigInfo.PointerSpeed = 15;
        dm->SaveBackToProfileInfo(p, i);
    }
    try {
        dm->SaveBackAllProfileInfoToFile();
        ADD_FAILURE() << "two files could not be written";
    } catch (const StoreError& e) {
        // There are two failures, in profile order: the first names Profile 2 and the second
        // BVProfile4.pfd.
        ASSERT_EQ(e.Failures().size(), 2u) << e.what();
        EXPECT_NE(e.Failures()[0].find("Profile 2"), std::string::npos) << e.Failures()[0];
        EXPECT_NE(e.Failures()[1].find("BVProfile4.pfd"), std::string::npos) << e.Failures()[1];
    }
    for (int n : { 1, 3, 5 })
        EXPECT_EQ(recordFrom<TMOUSEPROFILEINFO>(fileBytes(profileFile(n))).ConfigInfo.PointerSpeed, 15) << n;
}

// A registry whose key cannot be made: every store says so instead of passing for done.
class KeylessRegistry final : public platform::Registry {
public:
    // Every query reports nothing and key creation fails. The write methods flag a test failure,
    // because no store should write once the key cannot be made.
    bool keyExists(platform::RootKey, const std::string&) const override { return false; }
    bool createKey(platform::RootKey, const std::string&) override { return false; }
    bool valueExists(platform::RootKey, const std::string&, const std::string&) const override { return false; }
    std::optional<std::vector<std::uint8_t>> readBinary(
        platform::RootKey, const std::string&, const std::string&) const override
    {
        return std::nullopt;
    }
    std::optional<std::uint32_t> readDword(platform::RootKey, const std::string&, const std::string&) const override
    {
        return std::nullopt;
    }
    void writeBinary(platform::RootKey, const std::string&, const std::string&, std::span<const std::uint8_t>) override
    {
        ADD_FAILURE() << "written without a key";
    }
    void writeDword(platform::RootKey, const std::string&, const std::string&, std::uint32_t) override
    {
        ADD_FAILURE() << "written without a key";
    }
};

TEST_F(ProfileManagerTest, AKeyThatCannotBeCreatedIsAFailedStore)
{
    registry = std::make_unique<KeylessRegistry>();
    auto dm = start();
    // Both records that a first start writes into the registry fail and are reported.
    ASSERT_EQ(dm->StartupProblems().size(), 2u) << "the modes and the current profile were not stored";
    EXPECT_NE(dm->StartupProblems()[0].find("cannot be created"), std::string::npos) << dm->StartupProblems()[0];

    // Each registry store throws rather than returning as if it had succeeded.
    const std::pair<const char*, std::function<void()>> stores[] = {
        { "profile", [&] { dm->SaveCurrentProfileInfoToRegistry(); } },
        { "all profiles", [&] { dm->SaveBackAllProfileInfoToRegistry(); } },
        { "current profile and language", [&] { dm->SaveBackAllProfileSettingInfo(); } },
        { "modes", [&] { dm->SaveProfileGroupSettingInfoToRegistry(); } },
    };
    for (const auto& [name, store] : stores)
        EXPECT_THROW(store(), StoreError) << name;
    try {
        dm->SaveBackAllProfileInfoToRegistry();
    } catch (const StoreError& e) {
        // Saving all profiles to the registry tries each of the five and names five failures.
        EXPECT_EQ(e.Failures().size(), 5u) << "each profile is tried";
    }
}

TEST_F(ProfileManagerTest, ProfileIndicesOutsideTheFiveAreRefused)
{
    auto dm = start();
    // ProfileComponent throws for any index outside 0 to 4, while ReadProfileInfo and
    // SaveProfileInfoToRegistry return false.
    for (int i : { -1, 5, 6 })
        EXPECT_THROW(dm->ProfileComponent(i), std::out_of_range) << i;
    TMOUSEPROFILEINFO p;
    EXPECT_FALSE(dm->ReadProfileInfo(p, 5));
    EXPECT_FALSE(dm->SaveProfileInfoToRegistry(5));
}

TEST_F(ProfileManagerTest, PartialDefaultsTouchOnlyTheirFields)
{
    auto dm = start();
    auto& c = dm->CurrentProfileInfo().ConfigInfo;
    // These edits sit inside the CPI defaults and outside them; only the CPI ones are reset.
    c.CPIState[0] = { 1200, 100, 1 };
    c.ApplyDiffirentXY = 1;
    c.PointerSpeed = 3;
    c.ReportRate = 1000;
    dm->RestoreToDefaultCPISetting();
    // The CPI tables come back as in a new profile, 400 and 500 for the first level, but
    // UseDiffentXY and ApplyDiffirentXY go to 0.
    EXPECT_EQ(c.CPIState[0].X, 400);
    EXPECT_EQ(c.HWCPIState[0].X, 500);
    EXPECT_EQ(c.UseDiffentXY[0], 0) << "unlike a new profile";
    EXPECT_EQ(c.ApplyDiffirentXY, 0);
    EXPECT_EQ(c.ReportRate, 1000);

    c.LEDConfig = { 1, 2, 3, 0, 0, 0 };
    c.FireKeySpeed = 200;
    // The light and report reset sets the rate to 125 and FireKeySpeed to 5, which differs from
    // the new profile's 10. It also sets ApplyAccelaration to 1 and the factory colour and
    // brightness, and it leaves PointerSpeed at 3.
    dm->RestoreToDefaultLightAndReportAdvancedSetting();
    EXPECT_EQ(c.ReportRate, 125);
    EXPECT_EQ(c.FireKeySpeed, 5);
    EXPECT_EQ(c.ApplyAccelaration, 1);
    EXPECT_EQ(c.LEDConfig.R, 255);
    EXPECT_EQ(c.LEDConfig.BRIGHT_LEVEL, 2);
    EXPECT_EQ(c.PointerSpeed, 3);
}

TEST_F(ProfileManagerTest, FactoryLanguageFollowsTheSystem)
{
    // Each system language code maps to the stored language index; codes not listed here give 0,
    // as "0407" shows.
    const std::pair<const char*, int> cases[] = { { "0804", 1 }, { "0404", 2 }, { "0409", 0 }, { "0407", 0 } };
    for (const auto& [lang, index] : cases) {
        // A new registry makes each start() a first start, so the language comes from the system
        // code passed in.
        registry = platform::openMemoryRegistry();
        EXPECT_EQ(start(lang)->AllProfileSettingInfo().CurrentLanguage, index) << lang;
    }
}

} // namespace

// A batch runs every store whatever the others did, and a reason that several stores share is
// said once, in the order it first came.
TEST(StoreBatchTest, RunsEveryStoreAndKeepsEachReasonOnce)
{
    // Try runs every store it is given and catches what each one throws.
    StoreBatch batch;
    int ran = 0;
    batch.Try("The profiles", [&] {
        ++ran;
        throw StoreError(std::vector<std::string> { "Disk full.", "Locked." });
    });
    batch.Try("The modes", [&] {
        ++ran;
        throw std::runtime_error("cannot write");
    });
    batch.Try("The current profile", [&] {
        ++ran;
        throw StoreError("Disk full.");
    });
    batch.Try("The files", [&] { ++ran; });
    EXPECT_EQ(ran, 4);
    // A StoreError keeps its own messages without the label, and the repeated "Disk full." is
    // dropped. Any other exception becomes "label: what", as with "The modes: cannot write".
    EXPECT_EQ(batch.Failures(), (std::vector<std::string> { "Disk full.", "Locked.", "The modes: cannot write" }));
    try {
        batch.ThrowIfFailed();
        ADD_FAILURE() << "a failed batch must throw";
    } catch (const StoreError& e) {
        // ThrowIfFailed throws a StoreError carrying the same failure list, in the same order.
        EXPECT_EQ(e.Failures(), batch.Failures());
    }
}
