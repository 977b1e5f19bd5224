/*
 * Loads, mends and stores the mouse's settings records: the modes record, the current profile and
 * language record, and five profile components, each kept in a registry value or in a file named
 * by the modes record. DataModuleCreate must run before the records mean anything. It reads the
 * modes first, because they name the profile files and the current mode's profile, then the
 * current profile and language, then each profile, and finally loads the current mode's profile
 * into the working copy. Edits go to the working copy FCurrentProfileInfo.
 * SaveBackToCurrentProfileInfo copies it into its component, and the store methods push component
 * images to the registry or to files. Damaged or missing input is replaced by factory values and
 * reported through problem, and a profile file that could not be read is never overwritten.
 */
#include "settings/DMUnit.h"

#include "platform/atomic_file.h"
#include "platform/folders.h"
#include "platform/locale.h"
#include "platform/usage_and_page.h"
#include "settings/cpi_steps.h"
#include "settings/record_text.h"
#include "settings/store_error.h"
#include "util/utf8_path.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace bv {

namespace fs = std::filesystem;

namespace {

// Registry value names of the modes record and of the current profile and language record under
// kRegistryKeyPath. The profiles' own value and file names come from the modes record instead.
constexpr const char* kGroupValueName = "BVProfileSettingGroup.pfd";
constexpr const char* kAllGamesValueName = "BVPROFILE.pfd";
// Folder under the user's documents that the factory modes record names as each profile's file and
// macro folder, through FDocumentsFolder.
constexpr const char* kDocumentsSubfolder = "Brisvane Gaming Mouse";
// Labels that open the problem and StoreError sentences about these two records.
constexpr const char* kModesLabel = "The modes";
constexpr const char* kAllGamesLabel = "The current profile and language";

// One-based for the user: index 0 gives "Profile 1".
std::string profileLabel(int i)
{
    return "Profile " + std::to_string(i + 1);
}

// The records are byte images moved with memcpy, so a fresh one is zeroed byte for byte, padding
// included, before any of its bytes are read or stored.
template <typename Record> std::unique_ptr<Record> zeroRecord()
{
    auto r = std::make_unique<Record>();
    std::memset(static_cast<void*>(r.get()), 0, sizeof(Record));
    return r;
}

// Edits a record image in place through a full-size copy, so fields past a short image are safe.
template <typename Record, typename Edit> void editImage(std::vector<std::uint8_t>& image, Edit edit)
{
    // A 10-byte image, for example, grows to sizeof(Record) with zeros, so the edit sees zeros
    // past the old end and the image is whole afterwards.
    if (image.size() < sizeof(Record))
        image.resize(sizeof(Record), 0);
    auto record = std::make_unique<Record>();
    std::memcpy(static_cast<void*>(record.get()), image.data(), sizeof(Record));
    edit(*record);
    // The whole record is copied back, so fields the edit left alone keep the bytes the image
    // already held.
    std::memcpy(image.data(), record.get(), sizeof(Record));
}

struct FactoryCPILevel {
    std::uint16_t X, Y;
};
// setFactoryCPILevels fills the first kCPILevelsUsed slots from this table, each level with equal
// X and Y.
constexpr FactoryCPILevel kFactoryCPILevels[kCPILevelsUsed]
    = { { 400, 400 }, { 800, 800 }, { 1600, 1600 }, { 3500, 3500 } };

// The language a fresh install starts in, from the system's language ID.
int defaultLanguageIndex(const std::string& osLang)
{
    // Any other ID, an empty one included, gives language index 0.
    return osLang == "0804" ? 1 : osLang == "0404" ? 2 : 0;
}

void setFactoryCPILevels(TMOUSECONFIGINFO& c)
{
    // All ten slots are cleared first, so levels past the used ones end up zero with their flag 0.
    for (int n = 0; n < 10; ++n) {
        c.CPIState[n] = CPILevelEntry { 0, 0, 0 };
        c.HWCPIState[n] = CPILevelEntry { 0, 0, 0 };
    }
    for (int n = 0; n < kCPILevelsUsed; ++n) {
        const auto& f = kFactoryCPILevels[n];
        c.CPIState[n] = CPILevelEntry { f.X, f.Y, 1 };
        // The device value is the step nearest to the larger of X and Y, and it is used for both
        // axes.
        const std::uint16_t hw = NearestDeviceCPI(std::max(f.X, f.Y));
        c.HWCPIState[n] = CPILevelEntry { hw, hw, 1 };
    }
}

// Fills one button slot with its index, menu row, function kind, the code the device gets and its
// menu entry. Fields the call does not name keep their values.
void setSlotFunction(TBUTTONFUNCINFO& slot, std::uint16_t index, std::uint16_t row, std::uint8_t kind,
    std::uint32_t deviceCode, std::uint32_t menuID)
{
    slot.nButtonIndex = index;
    slot.nMenuRow = row;
    slot.FuncKind = kind;
    slot.DeviceCode = deviceCode;
    slot.MenuID = menuID;
}

// Refuses empty names, "." and "..", and any name holding either separator, so the name cannot
// leave its folder.
bool unsafeFileName(const std::string& name)
{
    return name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos
        || name.find('\\') != std::string::npos;
}

std::string describe(const std::exception& e)
{
    return e.what();
}

// A folder that names its place outright: relative folders land wherever the program was
// started, and ".." can lead anywhere.
bool unsafeFolder(const std::string& folder)
{
    // "Profiles" is refused as relative. A path with a ".." part anywhere is refused even when it
    // is absolute.
    const fs::path p = util::PathFromUtf8(folder);
    if (!p.is_absolute())
        return true;
    return std::any_of(p.begin(), p.end(), [](const fs::path& part) { return part == ".."; });
}

constexpr std::int64_t kProfileImageSize = static_cast<std::int64_t>(sizeof(TMOUSEPROFILEINFO));

// A stored profile image must hold a whole record; what lies past it belongs to no field and is
// dropped. False, image unchanged, for a shorter image.
bool takeWholeProfile(TuiProfile& c)
{
    if (c.Size() < kProfileImageSize)
        return false;
    c.SetSize(kProfileImageSize);
    return true;
}

} // namespace

// Registry is kept only as a pointer, so the registry object must outlive this environment and the
// TDM built from it.
DMEnvironment DMEnvironment::FromSystem(platform::Registry& registry)
{
    DMEnvironment env;
    env.Registry = &registry;
    env.DocumentsFolder = util::Utf8FromPath(platform::userDocumentsFolder());
    env.ProgramFolder = util::Utf8FromPath(platform::programFolder());
    env.OSDefaultLang = platform::osDefaultLangId();
    return env;
}

// An index outside 0..kProfileCount-1 returns `base` unchanged. Otherwise only R, G and B are
// replaced, and brightness and breathing speed stay as they were.
TLEDCONFIG ProfileLedColour(int AProfileIndex, TLEDCONFIG base)
{
    static constexpr std::uint8_t kColours[kProfileCount][3]
        = { { 255, 0, 0 }, { 0, 0, 255 }, { 255, 255, 0 }, { 0, 96, 96 }, { 255, 0, 255 } };
    if (AProfileIndex < 0 || AProfileIndex >= kProfileCount)
        return base;
    base.R = kColours[AProfileIndex][0];
    base.G = kColours[AProfileIndex][1];
    base.B = kColours[AProfileIndex][2];
    return base;
}

// The system's pointer settings a factory profile carries (the Advanced tab).
void setFactorySystemMouseSettings(TMOUSECONFIGINFO& c)
{
    // Shared by the factory profile and RestoreToDefaultSystemMouseSetting, so both give the same
    // four values.
    c.VWheelSpeed = 3;
    c.DoubleClickSpeed = 550;
    c.PointerSpeed = 10;
    c.PointerAcceleration = 0;
}

// The factory profile, set as OnRestoreToDefault of all five components. It edits the image in
// place, so bytes it does not set keep what the image held; the loaders zero the image first.
// Every profile gets the same light here, and MakeFactoryProfile and
// RestoreCurrentProfileInfoToDefault recolour it per index afterwards.
void uiProfileGame1RestoreToDefault(std::vector<std::uint8_t>& AStream)
{
    editImage<TMOUSEPROFILEINFO>(AStream, [](TMOUSEPROFILEINFO& p) {
        p.ProfileHeader.FFileVersion = kProfileVersion;
        auto& c = p.ConfigInfo;
        c.ButtonCount = kGameButtonCount;
        for (int s = 0; s < 10; ++s)
            std::memset(static_cast<void*>(&c.ButtonFuncInfo[s]), 0, offsetof(TBUTTONFUNCINFO, nButtonIndex));
        setFactorySystemMouseSettings(c);
        c.HWVWheelValue = 1;
        c.WheelLedOnOff = 1;
        c.ReportRate = 125;
        // CPILevel counts the used levels. CurrentCPIIndex 1 picks the second one, 800 in the
        // factory table.
        c.CPILevel = kCPILevelsUsed;
        c.LEDConfig.R = 255;
        c.LEDConfig.G = 0;
        c.LEDConfig.B = 0;
        c.LEDConfig.BRIGHT_LEVEL = 2;
        c.LEDConfig.BREATH_SPEED = 2;
        setFactoryCPILevels(c);
        c.CurrentCPIIndex = 1;
        for (int n = 0; n < kCPILevelsUsed; ++n)
            c.UseDiffentXY[n] = 1;
        // Only the macro count is zeroed; the macro bytes themselves are left as the image had
        // them.
        p.MacroKeyInfoList.nMacroInfoCount = 0;
        c.ApplyCPISettingEachProfile = 1;
        c.ApplyAccelaration = 0;
        c.ApplyDiffirentXY = 0;
        c.FireKeySpeed = 10;
        c.FireKeyCount = 2;

        auto* b = c.ButtonFuncInfo;
        setSlotFunction(b[0], 0, 0, kFuncKindMouse, 1, 1); // Click
        setSlotFunction(b[1], 1, 1, kFuncKindMouse, 2, 2); // Right Click
        setSlotFunction(b[2], 2, 2, kFuncKindMouse, 3, 3); // Middle Button
        setSlotFunction(b[3], 3, 3, kFuncKindMouse, 5, 4); // Forward
        setSlotFunction(b[4], 4, 4, kFuncKindMouse, 4, 5); // Backward
        setSlotFunction(b[5], 5, 30, kFuncKindDPI, 9, 13); // DPI +
        setSlotFunction(b[6], 6, 31, kFuncKindDPI, 10, 14); // DPI -
        setSlotFunction(c.VWheelButtonFuncInfo[0], 0, 0, kFuncKindMouse, 11, 1); // Wheel Up
        setSlotFunction(c.VWheelButtonFuncInfo[1], 1, 1, kFuncKindMouse, 12, 2); // Wheel Down
    });
}

bool IsAcceptableProfileImage(const std::vector<std::uint8_t>& bytes, std::string* why)
{
    // `why` may be null. The reason is written only when it is given, and the result is false
    // either way.
    auto refuse = [&](std::string text) {
        if (why)
            *why = std::move(text);
        return false;
    };
    // A shorter or longer file would mix its bytes with those of the profile it replaces.
    if (bytes.size() != sizeof(TMOUSEPROFILEINFO))
        return refuse("the file holds " + std::to_string(bytes.size()) + " bytes, a profile holds "
            + std::to_string(sizeof(TMOUSEPROFILEINFO)));
    // Reads the leading four bytes as the version through memcpy, which needs no alignment of the
    // vector's data.
    std::int32_t version = 0;
    std::memcpy(&version, bytes.data(), sizeof version);
    if (version != kProfileVersion)
        return refuse(
            "the profile version is " + std::to_string(version) + ", expected " + std::to_string(kProfileVersion));
    return true;
}

bool IsAcceptableProfileFile(const std::string& file, std::string* why)
{
    std::optional<std::vector<std::uint8_t>> bytes;
    try {
        // An exception from the read becomes the reason in `why`. An empty result is taken as a
        // missing file. The read is capped at 16 MiB, and any size other than exactly one profile
        // is refused afterwards anyway.
        bytes = platform::readFile(util::PathFromUtf8(file), 16u * 1024u * 1024u);
    } catch (const std::exception& e) {
        if (why)
            *why = describe(e);
        return false;
    }
    if (!bytes) {
        if (why)
            *why = "the file does not exist";
        return false;
    }
    return IsAcceptableProfileImage(*bytes, why);
}

// Builds the components and the zeroed records and wires the factory handlers. Nothing is loaded
// until DataModuleCreate.
TDM::TDM(DMEnvironment env)
    : uiProfileAllSettingInfo(*env.Registry, env.files())
    , uiProfileGame1(*env.Registry, env.files())
    , uiProfileGame2(*env.Registry, env.files())
    , uiProfileGame3(*env.Registry, env.files())
    , uiProfileGame4(*env.Registry, env.files())
    , uiProfileGame5(*env.Registry, env.files())
    , uiProfileSettingGroup(*env.Registry, env.files())
    , FEnv(std::move(env))
    , FAllProfileSettingInfo(zeroRecord<TALLGAMESINFO>())
    , FProfileSettingGroup(zeroRecord<TProfileSettingGroup>())
    , FCurrentProfileInfo(zeroRecord<TMOUSEPROFILEINFO>())
{
    FDocumentsFolder = WithTrailingSeparator(FEnv.DocumentsFolder) + kDocumentsSubfolder;
    // The five profile components, in index order, followed by a null entry.
    FProfileGroup = { &uiProfileGame1, &uiProfileGame2, &uiProfileGame3, &uiProfileGame4, &uiProfileGame5, nullptr };

    uiProfileSettingGroup.OnRestoreToDefault
        = [this](std::vector<std::uint8_t>& s) { uiProfileSettingGroupRestoreToDefault(s); };
    uiProfileAllSettingInfo.OnRestoreToDefault
        = [this](std::vector<std::uint8_t>& s) { uiProfileAllSettingInfoRestoreToDefault(s); };
    for (int i = 0; i < kProfileCount; ++i)
        FProfileGroup[static_cast<std::size_t>(i)]->OnRestoreToDefault = uiProfileGame1RestoreToDefault;
}

// Factory modes: mode 0 is current, mode 0 uses profile 0 and mode 1 uses profile 1. Each profile
// is kept in a file (StorageType 1). For n from 1, profile index 0 gets BVProfile1.pfd and the
// macro folder BVProfile1_Macros, both in the documents subfolder.
void TDM::uiProfileSettingGroupRestoreToDefault(std::vector<std::uint8_t>& AStream) const
{
    editImage<TProfileSettingGroup>(AStream, [this](TProfileSettingGroup& g) {
        g.CurrentProfileGroup = 0;
        g.ProfileIndexOfProfileGroup[0] = 0;
        g.ProfileIndexOfProfileGroup[1] = 1;
        for (int n = 1; n <= kProfileCount; ++n) {
            auto& e = g.ProfileSettingList[n - 1];
            e.nState = 0;
            e.StorageType = 1;
            SetRecordText(e.FileName, "BVProfile" + std::to_string(n) + ".pfd");
            SetRecordText(e.KeyPath, kRegistryKeyPath);
            SetRecordText(e.FilePath, FDocumentsFolder);
            SetRecordText(
                e.MacroPath, WithTrailingSeparator(FDocumentsFolder) + "BVProfile" + std::to_string(n) + "_Macros");
        }
    });
}

// Factory current profile and language: every entry has state 0, storage type 0 and an empty path,
// then entry 0 gets state 1. The current profile is 0, and the language comes from the system's
// language ID.
void TDM::uiProfileAllSettingInfoRestoreToDefault(std::vector<std::uint8_t>& AStream) const
{
    editImage<TALLGAMESINFO>(AStream, [this](TALLGAMESINFO& a) {
        for (auto& e : a.Allgameset) {
            e.nState = 0;
            e.StorageType = 0;
            e.FilePath[0] = 0;
        }
        a.Allgameset[0].nState = 1;
        a.CurrentGame = 0;
        a.CurrentLanguage = defaultLanguageIndex(FEnv.OSDefaultLang);
    });
}

TuiProfile& TDM::ProfileComponent(int AProfileIndex)
{
    // Forwards to the const overload so both share its range check.
    return const_cast<TuiProfile&>(std::as_const(*this).ProfileComponent(AProfileIndex));
}

const TuiProfile& TDM::ProfileComponent(int AProfileIndex) const
{
    // Callers that checked the index themselves never reach this throw. MakeFactoryProfile and the
    // current-profile methods rely on a valid index.
    if (!IsProfileIndexInRange(AProfileIndex))
        throw std::out_of_range("there is no game profile " + std::to_string(AProfileIndex));
    return *FProfileGroup[static_cast<std::size_t>(AProfileIndex)];
}

// Leaves profile i's factory image, recoloured with ProfileLedColour(i), in its component only.
// Nothing is stored or read into the working copy.
void TDM::MakeFactoryProfile(int i)
{
    TuiProfile& component = ProfileComponent(i);
    component.RestoreToDefault();
    auto record = zeroRecord<TMOUSEPROFILEINFO>();
    component.Read(record.get(), sizeof(TMOUSEPROFILEINFO));
    record->ConfigInfo.LEDConfig = ProfileLedColour(i, record->ConfigInfo.LEDConfig);
    component.Write(record.get(), sizeof(TMOUSEPROFILEINFO));
}

// Returns the first damage found as a phrase, or empty when the modes record is sound. The checks
// run in order: image size, current mode, each mode's profile, then each profile's names. It reads
// FProfileSettingGroup, so the caller must Read the component into it first.
std::string TDM::groupDamage() const
{
    const auto& g = *FProfileSettingGroup;
    if (uiProfileSettingGroup.Size() < static_cast<std::int64_t>(sizeof(TProfileSettingGroup)))
        return "it holds " + std::to_string(uiProfileSettingGroup.Size()) + " bytes instead of "
            + std::to_string(sizeof(TProfileSettingGroup));
    if (!IsProfileGroupIndexInRange(g.CurrentProfileGroup))
        return "its mode is " + std::to_string(g.CurrentProfileGroup);
    for (int m = 0; m < kModeCount; ++m)
        if (!IsProfileIndexInRange(g.ProfileIndexOfProfileGroup[m]))
            return "mode " + std::to_string(m + 1) + " names profile index "
                + std::to_string(g.ProfileIndexOfProfileGroup[m]);
    for (int i = 0; i < kProfileCount; ++i) {
        const auto& e = g.ProfileSettingList[i];
        // A registry-kept profile (type 0) still needs a proper file name and macro folder, but
        // only a file-kept one (type 1) has its FilePath checked. Other types are not checked at
        // all.
        if (e.StorageType <= 1 && unsafeFileName(RecordText(e.FileName)))
            return "profile " + std::to_string(i + 1) + " has the file name \"" + RecordText(e.FileName) + "\"";
        if (e.StorageType == 1 && unsafeFolder(RecordText(e.FilePath)))
            return "profile " + std::to_string(i + 1) + " has the folder \"" + RecordText(e.FilePath) + "\"";
        if (e.StorageType <= 1 && unsafeFolder(RecordText(e.MacroPath)))
            return "profile " + std::to_string(i + 1) + " has the macro folder \"" + RecordText(e.MacroPath) + "\"";
    }
    return {};
}

// The component is zero-filled before loading, so a failed or partial load never leaves stale
// bytes in it. If the load fails or the result is damaged, the factory modes are stored unless
// read-only. The current mode and profile come last.
void TDM::loadGroupRecord()
{
    auto& c = uiProfileSettingGroup;
    c.SetRootKey(platform::RootKey::CurrentUser);
    c.SetFileName(kGroupValueName);
    c.SetKeyPath(kRegistryKeyPath);
    auto zero = zeroRecord<TProfileSettingGroup>();
    c.SetSize(0);
    c.Write(zero.get(), sizeof(TProfileSettingGroup));

    bool loaded = false;
    try {
        loaded = c.LoadStreamFromRegistry();
    } catch (const std::exception& e) {
        problem(std::string("The stored modes could not be read (") + describe(e) + "); factory modes are used.");
    }
    if (!loaded) {
        c.SetSize(0);
        c.Write(zero.get(), sizeof(TProfileSettingGroup));
        c.RestoreToDefault();
        storeAtStartup(c, kModesLabel);
    }
    c.Read(FProfileSettingGroup.get(), sizeof(TProfileSettingGroup));

    // A value shorter than the record is caught here by the size check, since
    // LoadStreamFromRegistry accepts it.
    if (const std::string damage = groupDamage(); !damage.empty()) {
        problem("The stored modes were damaged (" + damage + "); factory modes are used.");
        c.SetSize(0);
        c.Write(zero.get(), sizeof(TProfileSettingGroup));
        c.RestoreToDefault();
        storeAtStartup(c, kModesLabel);
        // The record is zeroed before the factory image is read into it.
        std::memcpy(static_cast<void*>(FProfileSettingGroup.get()), zero.get(), sizeof(TProfileSettingGroup));
        c.Read(FProfileSettingGroup.get(), sizeof(TProfileSettingGroup));
    }
    // Both indices were checked by groupDamage or come from the factory image.
    FProfileGroupIndex = FProfileSettingGroup->CurrentProfileGroup;
    FProfileIndex = FProfileSettingGroup->ProfileIndexOfProfileGroup[FProfileGroupIndex];
}

void TDM::loadAllGamesRecord()
{
    auto& c = uiProfileAllSettingInfo;
    c.SetRootKey(platform::RootKey::CurrentUser);
    c.SetFileName(kAllGamesValueName);
    c.SetKeyPath(kRegistryKeyPath);
    c.SetSize(0);
    // The loaded image starts as the record's zeros from construction, in place of a stale value.
    c.Write(FAllProfileSettingInfo.get(), sizeof(TALLGAMESINFO));
    bool loaded = false;
    try {
        loaded = c.LoadStreamFromRegistry();
    } catch (const std::exception& e) {
        problem(std::string("The stored current profile and language could not be read (") + describe(e)
            + "); factory values are used.");
    }
    // A value shorter than the record would leave the rest of it zero: start from factory values.
    if (loaded && c.Size() < static_cast<std::int64_t>(sizeof(TALLGAMESINFO))) {
        problem("The stored current profile and language were damaged (they hold " + std::to_string(c.Size())
            + " bytes instead of " + std::to_string(sizeof(TALLGAMESINFO)) + "); factory values are used.");
        loaded = false;
    }
    if (!loaded) {
        c.SetSize(0);
        auto zero = zeroRecord<TALLGAMESINFO>();
        c.Write(zero.get(), sizeof(TALLGAMESINFO));
        c.RestoreToDefault();
        storeAtStartup(c, kAllGamesLabel);
    }
    c.Read(FAllProfileSettingInfo.get(), sizeof(TALLGAMESINFO));

    // Fields outside their ranges are mended one by one; the rest of the record is kept.
    auto& a = *FAllProfileSettingInfo;
    std::string damage;
    if (!IsProfileIndexInRange(a.CurrentGame)) {
        damage = "current profile index " + std::to_string(a.CurrentGame);
        // Mended to the current mode's profile, which loadGroupRecord has set, so this load must
        // come after the modes.
        a.CurrentGame = FProfileIndex;
    }
    if (a.CurrentLanguage < 0 || a.CurrentLanguage >= kLanguageCount) {
        damage += (damage.empty() ? "" : ", ") + std::string("language index ") + std::to_string(a.CurrentLanguage);
        a.CurrentLanguage = defaultLanguageIndex(FEnv.OSDefaultLang);
    }
    // Only a mended record is written back and stored; a sound one is not stored again.
    if (!damage.empty()) {
        problem("The stored current profile and language were damaged (" + damage + "); they are mended.");
        c.Write(FAllProfileSettingInfo.get(), sizeof(TALLGAMESINFO));
        storeAtStartup(c, kAllGamesLabel);
    }
}

// Storage type 0 loads from the registry value and type 1 from the file. Any other type keeps the
// zero image with its names set. A missing file is made from factory values and written unless
// read-only. A short or unreadable file gives factory values in memory and is listed in
// FUnreadableFiles.
void TDM::loadGameProfile(int i)
{
    TuiProfile& c = ProfileComponent(i);
    const TPROFILESETTING& setting = FProfileSettingGroup->ProfileSettingList[i];
    c.SetRootKey(platform::RootKey::CurrentUser);
    c.SetFileName(RecordText(setting.FileName));
    const std::string folder = RecordText(setting.FilePath);
    c.SetFilePath(folder);
    c.SetKeyPath(kRegistryKeyPath);
    auto zero = zeroRecord<TMOUSEPROFILEINFO>();
    c.SetSize(0);
    c.Write(zero.get(), sizeof(TMOUSEPROFILEINFO));

    // Same text as profileLabel(i).
    const std::string label = "Profile " + std::to_string(i + 1);
    if (setting.StorageType == 0) {
        bool loaded = false;
        try {
            loaded = c.LoadStreamFromRegistry();
        } catch (const std::exception& e) {
            problem(
                label + " could not be read from the settings store (" + describe(e) + "); factory values are used.");
        }
        // takeWholeProfile both checks and trims, so an over-long value loads as exactly one
        // profile.
        if (loaded && !takeWholeProfile(c)) {
            problem(label + ": the stored profile holds " + std::to_string(c.Size()) + " bytes instead of "
                + std::to_string(sizeof(TMOUSEPROFILEINFO)) + "; factory values are used.");
            loaded = false;
        }
        if (!loaded) {
            c.SetSize(0);
            c.Write(zero.get(), sizeof(TMOUSEPROFILEINFO));
            MakeFactoryProfile(i);
        }
        return;
    }
    if (setting.StorageType != 1)
        return;

    const std::string fullName = WithTrailingSeparator(folder) + RecordText(setting.FileName);
    // Only a path with no entry at all counts as missing. Anything else there goes to
    // LoadStreamFromFile and its errors.
    if (FEnv.files().kind(util::PathFromUtf8(fullName)) == platform::EntryKind::None) {
        MakeFactoryProfile(i);
        if (FEnv.ReadOnly)
            return;
        try {
            // A failed write is reported as a problem rather than thrown, so start-up goes on with
            // the factory profile in memory.
            if (!c.SaveStreamToFile(fullName))
                problem(label + ": the folder of \"" + fullName + "\" could not be created.");
        } catch (const std::exception& e) {
            problem(label + ": \"" + fullName + "\" could not be written (" + describe(e) + ").");
        }
        // The folder may only exist now; without it the component would never write its file.
        c.SetFilePath(folder);
        return;
    }
    try {
        // A false load means the file vanished between the look and the read.
        if (!c.LoadStreamFromFile(fullName)) {
            // Gone since it was looked for: made again, as a missing file is.
            MakeFactoryProfile(i);
            if (!FEnv.ReadOnly && !c.SaveStreamToFile(fullName))
                problem(label + ": the folder of \"" + fullName + "\" could not be created.");
        } else if (!takeWholeProfile(c)) {
            // Read into a whole record, a short image would mix with the bytes of another profile.
            const auto size = c.Size();
            c.SetSize(0);
            c.Write(zero.get(), sizeof(TMOUSEPROFILEINFO));
            MakeFactoryProfile(i);
            // Marks the file so storeProfileFile refuses to overwrite it for the rest of this run.
            FUnreadableFiles.insert(fullName);
            problem(label + ": \"" + fullName + "\" holds " + std::to_string(size) + " bytes instead of "
                + std::to_string(sizeof(TMOUSEPROFILEINFO))
                + "; factory values are used and the file is left untouched.");
        }
    } catch (const std::exception& e) {
        // Keep the user's file as it is: it may hold the only copy of their settings.
        c.SetSize(0);
        c.Write(zero.get(), sizeof(TMOUSEPROFILEINFO));
        MakeFactoryProfile(i);
        FUnreadableFiles.insert(fullName);
        problem(label + ": \"" + fullName + "\" could not be read (" + describe(e)
            + "); factory values are used and the file is left untouched.");
    }
}

void TDM::DataModuleCreate()
{
    // Start-up problems from an earlier call are cleared, so the list describes this load only.
    FStartupProblems.clear();
    FProfileGroupIndex = 0;
    loadGroupRecord();
    loadAllGamesRecord();
    for (int i = 0; i < kProfileCount; ++i)
        loadGameProfile(i);
    // Loads the current mode's profile into the working copy and sets CurrentGame to it in memory.
    // A stored current profile that differs from the mode's is overruled until the next store.
    SwitchToProfileGroup(FProfileGroupIndex);
    MouseUsageAndPage = kMouseVendorCollection;
    FOtherConfig = ReadOtherConfig(util::PathFromUtf8(FEnv.ProgramFolder));
}

// Returns false and changes nothing for a bad mode, or for a mode that names a bad profile. The
// mode change stays in memory until SaveProfileGroupSettingInfoToRegistry.
bool TDM::SwitchToProfileGroup(int AProfileGroupIndex)
{
    if (!IsProfileGroupIndexInRange(AProfileGroupIndex))
        return false;
    const int profile = FProfileSettingGroup->ProfileIndexOfProfileGroup[AProfileGroupIndex];
    if (!IsProfileIndexInRange(profile))
        return false;
    FProfileSettingGroup->CurrentProfileGroup = AProfileGroupIndex;
    FProfileGroupIndex = AProfileGroupIndex;
    FProfileIndex = profile;
    return SwitchToProfile(FProfileIndex);
}

bool TDM::SwitchToProfile(int AProfileIndex)
{
    if (!IsProfileIndexInRange(AProfileIndex))
        return false;
    FProfileIndex = AProfileIndex;
    // The working copy is replaced by the component image, so edits that were not saved back are
    // dropped.
    ProfileComponent(AProfileIndex).Read(FCurrentProfileInfo.get(), sizeof(TMOUSEPROFILEINFO));
    FAllProfileSettingInfo->CurrentGame = AProfileIndex;
    return true;
}

bool TDM::ReadProfileInfo(TMOUSEPROFILEINFO& AProfileInfo, int AProfileIndex) const
{
    if (!IsProfileIndexInRange(AProfileIndex))
        return false;
    ProfileComponent(AProfileIndex).Read(&AProfileInfo, sizeof(TMOUSEPROFILEINFO));
    return true;
}

// On a value shorter than a profile, the component gets its earlier image back and the working
// copy is untouched. Example: a 100-byte value returns false with both as before.
bool TDM::LoadCurrentProfileInfoFromRegistry()
{
    TuiProfile& c = ProfileComponent(FProfileIndex);
    const std::vector<std::uint8_t> before = c.Image();
    if (!c.LoadStreamFromRegistry())
        return false;
    // The start-up rule: a value shorter than a profile would mix with the one it replaces.
    if (!takeWholeProfile(c)) {
        c.SetSize(0);
        c.Write(before.data(), static_cast<std::int64_t>(before.size()));
        return false;
    }
    c.Read(FCurrentProfileInfo.get(), sizeof(TMOUSEPROFILEINFO));
    return true;
}

bool TDM::LoadCurrentProfileInfoFromFile(const std::string& AFile)
{
    TuiProfile& c = ProfileComponent(FProfileIndex);
    const bool loaded = c.LoadStreamFromFile(AFile);
    // The working copy is re-read from the component whether or not the load succeeded.
    c.Read(FCurrentProfileInfo.get(), sizeof(TMOUSEPROFILEINFO));
    return loaded;
}

// Copies the working copy into its component; nothing reaches the registry or a file.
void TDM::SaveBackToCurrentProfileInfo()
{
    ProfileComponent(FProfileIndex).Write(FCurrentProfileInfo.get(), sizeof(TMOUSEPROFILEINFO));
}

bool TDM::SaveBackToProfileInfo(const TMOUSEPROFILEINFO& AProfileInfo, int AProfileIndex)
{
    if (!IsProfileIndexInRange(AProfileIndex))
        return false;
    ProfileComponent(AProfileIndex).Write(&AProfileInfo, sizeof(TMOUSEPROFILEINFO));
    return true;
}

// Turns both an exception and a false result into a StoreError that names the record by `label`.
void TDM::storeToRegistry(TuiProfile& c, const std::string& label)
{
    bool stored = false;
    try {
        stored = c.SaveStreamToRegistry();
    } catch (const std::exception& e) {
        throw StoreError(label + " could not be stored in the settings store (" + describe(e) + ").");
    }
    if (!stored)
        throw StoreError(label + " could not be stored: the settings key \"" + c.KeyPath() + "\" cannot be created.");
}

void TDM::storeAtStartup(TuiProfile& c, const std::string& label)
{
    // Read-only runs store nothing at start-up. In other runs, failures become problems, not
    // exceptions.
    if (FEnv.ReadOnly)
        return;
    try {
        storeToRegistry(c, label);
    } catch (const StoreError& e) {
        problem(e.what());
    }
}

bool TDM::storeProfileFile(int i)
{
    TuiProfile& c = ProfileComponent(i);
    const TPROFILESETTING& setting = FProfileSettingGroup->ProfileSettingList[i];
    const std::string label = profileLabel(i);
    // A file listed at start-up as unreadable is refused before any write, with advice in the
    // error.
    if (isProtected(c))
        throw StoreError(label + ": \"" + c.FilePath() + c.FileName()
            + "\" was left untouched because it could not be read at start-up. Repair or move it and "
              "start the program again to keep this profile in its file.");
    bool saved = false;
    try {
        saved = c.SaveStreamToFile();
    } catch (const std::exception& e) {
        throw StoreError(
            label + " could not be saved to \"" + c.FilePath() + c.FileName() + "\" (" + describe(e) + ").");
    }
    // A profile kept in the registry has no file of its own to miss.
    if (!saved && setting.StorageType == 1)
        throw StoreError(
            label + " could not be saved: its folder \"" + RecordText(setting.FilePath) + "\" does not exist.");
    return saved;
}

void TDM::SaveCurrentProfileInfoToRegistry()
{
    // The working copy is saved back first, so the stored value includes its edits.
    SaveBackToCurrentProfileInfo();
    storeToRegistry(ProfileComponent(FProfileIndex), profileLabel(FProfileIndex));
}

bool TDM::SaveCurrentProfileInfoToFile(const std::string& AFile)
{
    // Writes the component image, not the working copy, and skips the unreadable-file check. Call
    // SaveBackToCurrentProfileInfo first for the edits to be included. The profile's own file and
    // names stay as they are.
    return ProfileComponent(FProfileIndex).SaveStreamToFile(AFile);
}

bool TDM::isProtected(const TuiProfile& component) const
{
    // A component with an empty FilePath is never protected.
    return !component.FilePath().empty() && FUnreadableFiles.count(component.FilePath() + component.FileName()) > 0;
}

bool TDM::SaveCurrentProfileInfoToFile()
{
    return storeProfileFile(FProfileIndex);
}

bool TDM::SaveProfileInfoToRegistry(int AProfileIndex)
{
    if (!IsProfileIndexInRange(AProfileIndex))
        return false;
    storeToRegistry(ProfileComponent(AProfileIndex), profileLabel(AProfileIndex));
    return true;
}

bool TDM::SaveProfileInfoToFile(int AProfileIndex)
{
    return IsProfileIndexInRange(AProfileIndex) && storeProfileFile(AProfileIndex);
}

void TDM::SaveBackAllProfileInfo()
{
    SaveBackAllProfileInfoToRegistry();
}

void TDM::SaveBackAllProfileInfoToRegistry()
{
    StoreBatch batch;
    // Each profile is tried in turn through the batch, which is asked to throw only after all five
    // were tried.
    for (int i = 0; i < kProfileCount; ++i)
        batch.Try(profileLabel(i), [&] { storeToRegistry(ProfileComponent(i), profileLabel(i)); });
    batch.ThrowIfFailed();
}

int TDM::SaveBackAllProfileInfoToFile()
{
    int written = 0;
    StoreBatch batch;
    for (int i = 0; i < kProfileCount; ++i)
        batch.Try(profileLabel(i), [&] {
            if (storeProfileFile(i))
                ++written;
        });
    batch.ThrowIfFailed();
    // Counts the files actually written; registry-kept profiles add nothing.
    return written;
}

void TDM::SaveBackAllProfileSettingInfo()
{
    // CurrentGame is forced to the current profile before storing, whatever the record held.
    FAllProfileSettingInfo->CurrentGame = FProfileIndex;
    uiProfileAllSettingInfo.Write(FAllProfileSettingInfo.get(), sizeof(TALLGAMESINFO));
    storeToRegistry(uiProfileAllSettingInfo, kAllGamesLabel);
}

void TDM::SaveBackToProfileGroupSettingInfo()
{
    // Updates the component image only. SaveProfileGroupSettingInfoToRegistry also stores it.
    uiProfileSettingGroup.Write(FProfileSettingGroup.get(), sizeof(TProfileSettingGroup));
}

void TDM::SaveProfileGroupSettingInfoToRegistry()
{
    SaveBackToProfileGroupSettingInfo();
    storeToRegistry(uiProfileSettingGroup, kModesLabel);
}

// Only the current profile's names change, in the component and the modes record. Nothing is
// written or stored, and StorageType is kept. A name with a separator, or one too long for the
// record, returns false and changes nothing.
bool TDM::ChangeCurrentProfileFileNameAndPath(const std::string& AProfileFilePath)
{
    const fs::path p = util::PathFromUtf8(AProfileFilePath);
    const std::string name = util::Utf8FromPath(p.filename());
    const std::string folder = util::Utf8FromPath(p.parent_path());
    // The record keeps at most 20 characters; a cut name would point at another file.
    if (unsafeFileName(name) || RecordTextUnits(name) > kFileNameUnits - 1)
        return false;
    TuiProfile& c = ProfileComponent(FProfileIndex);
    TPROFILESETTING& setting = FProfileSettingGroup->ProfileSettingList[FProfileIndex];
    // The record keeps the folder with a trailing separator, while the component gets it without.
    const std::string storedFolder = WithTrailingSeparator(folder);
    if (RecordTextUnits(storedFolder) > kPathUnits - 1)
        return false;
    c.SetFileName(name);
    c.SetFilePath(folder);
    SetRecordText(setting.FileName, name);
    SetRecordText(setting.FilePath, storedFolder);
    return true;
}

// The factory profile with this profile's light goes into both the component and the working copy.
// It is stored only at the next store call.
void TDM::RestoreCurrentProfileInfoToDefault()
{
    TuiProfile& c = ProfileComponent(FProfileIndex);
    c.RestoreToDefault();
    c.Read(FCurrentProfileInfo.get(), sizeof(TMOUSEPROFILEINFO));
    FCurrentProfileInfo->ConfigInfo.LEDConfig
        = ProfileLedColour(FProfileIndex, FCurrentProfileInfo->ConfigInfo.LEDConfig);
    SaveBackToCurrentProfileInfo();
}

// Changes the working copy only. Unlike the factory profile, this leaves every UseDiffentXY flag
// at 0.
void TDM::RestoreToDefaultCPISetting()
{
    auto& c = FCurrentProfileInfo->ConfigInfo;
    setFactoryCPILevels(c);
    c.CurrentCPIIndex = 1;
    for (int n = 0; n < kCPILevelsUsed; ++n)
        c.UseDiffentXY[n] = 0;
    c.ApplyCPISettingEachProfile = 1;
    c.ApplyAccelaration = 0;
    c.ApplyDiffirentXY = 0;
}

// Working copy only. FireKeySpeed becomes 5 and ApplyAccelaration 1 here, whereas the factory
// profile sets them to 10 and 0.
void TDM::RestoreToDefaultLightAndReportAdvancedSetting()
{
    auto& c = FCurrentProfileInfo->ConfigInfo;
    c.ApplyCPISettingEachProfile = 1;
    c.ApplyAccelaration = 1;
    c.ApplyDiffirentXY = 0;
    c.FireKeySpeed = 5;
    c.FireKeyCount = 2;
    c.ReportRate = 125;
    c.LEDConfig.BRIGHT_LEVEL = 2;
    c.LEDConfig.BREATH_SPEED = 2;
    c.LEDConfig.R = 255;
    c.LEDConfig.G = 0;
    c.LEDConfig.B = 0;
    c.WheelLedOnOff = 1;
}

void TDM::RestoreToDefaultSystemMouseSetting()
{
    setFactorySystemMouseSettings(FCurrentProfileInfo->ConfigInfo);
}

void TDM::RestoreToDefaultReportRateSetting()
{
    FCurrentProfileInfo->ConfigInfo.ReportRate = 125;
}

} // namespace bv
