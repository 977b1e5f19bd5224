/*
 * Carries out a session's profile, mode, apply, light and file operations. Each operation first
 * changes and stores the in-memory records on the caller's thread, collecting store failures
 * through StoreBatch. The exchange with the mouse is then posted to FDevice, whose job fills a
 * SessionOutcome that finish hands to the completion through deliver. System mouse settings go
 * through a second queue, FSystem. FStoredLights holds each profile's stored light and FShownLight
 * what the mouse was last told to show, so DiscardEdits can send the stored light back.
 */
#include "session/profile_session.h"

#include "device/Function_Solmarchs.h"
#include "device/apply_sequence.h"
#include "device/config_image.h"
#include "platform/atomic_file.h"
#include "platform/hid_backend.h"
#include "settings/DMUnit.h"
#include "settings/app_settings.h"
#include "settings/store_error.h"

#include <cstring>
#include <future>

namespace bv::session {

namespace {

// A copy of what Apply writes, taken when Apply is asked for: the worker never reads records that
// the caller's thread may be changing meanwhile.
class SnapshotProfiles final : public ApplyProfiles {
public:
    // Copies the current profile, the active mode and, for each mode, its profile number and that
    // profile's record, so the device job works from this copy alone.
    SnapshotProfiles(const TDM& dm)
        : FCurrentIndex(dm.ProfileIndex())
        , FActiveMode(dm.ProfileGroupIndex())
        , FCurrent(std::make_unique<TMOUSEPROFILEINFO>(dm.CurrentProfileInfo()))
    {
        for (int mode = 0; mode < kModeCount; ++mode) {
            FModeIndex[mode] = dm.ProfileSettingGroup().ProfileIndexOfProfileGroup[mode];
            FMode[mode] = std::make_unique<TMOUSEPROFILEINFO>();
            (void)dm.ReadProfileInfo(*FMode[mode], FModeIndex[mode]);
        }
    }
    TMOUSEPROFILEINFO& CurrentProfile() override { return *FCurrent; }
    // Copies the edited current profile into every mode snapshot holding the same profile number.
    // For example, if modes 0 and 2 both name profile 3 and profile 3 is current, both copies are
    // replaced, so a later ReadModeProfile sees the edit.
    void StoreBackCurrentProfile() override
    {
        for (int mode = 0; mode < kModeCount; ++mode)
            if (FModeIndex[mode] == FCurrentIndex)
                *FMode[mode] = *FCurrent;
    }
    void ReadModeProfile(int mode, TMOUSEPROFILEINFO& out) override { out = *FMode[mode]; }
    int ActiveMode() const override { return FActiveMode; }
    int CurrentIndex() const { return FCurrentIndex; }

private:
    int FCurrentIndex;
    int FActiveMode;
    std::unique_ptr<TMOUSEPROFILEINFO> FCurrent;
    std::int32_t FModeIndex[kModeCount] {};
    std::unique_ptr<TMOUSEPROFILEINFO> FMode[kModeCount];
};

// Only the first failure's step and error code are kept; each later failure just adds one to
// MoreFailedSteps.
void failedStep(SessionOutcome& outcome, const std::string& step, std::uint32_t error)
{
    if (outcome.FailedStep.empty()) {
        outcome.FailedStep = step;
        outcome.DeviceError = error;
    } else {
        ++outcome.MoreFailedSteps;
    }
}

// The records half of a profile button: the profile becomes current and the current mode's, and
// the all-games and group records are stored. Every store is tried; throws StoreError with all that
// failed, after the switch itself is done.
void SwitchToProfileAndStore(TDM& dm, int profileIndex)
{
    StoreBatch stores;
    // The switch is made before any store, so a failing store never leaves the records on the old
    // profile.
    dm.SwitchToProfile(profileIndex);
    stores.Try("The current profile and language", [&dm] { dm.SaveBackAllProfileSettingInfo(); });
    TProfileSettingGroup& group = dm.ProfileSettingGroup();
    const int mode = group.CurrentProfileGroup;
    // With an out-of-range current mode, neither the mode's profile choice nor the mode switch
    // happens; only the first store is tried.
    if (TDM::IsProfileGroupIndexInRange(mode)) {
        group.ProfileIndexOfProfileGroup[mode] = profileIndex;
        // The mouse is told the profile's number at once, so the mode's choice is kept at once: a
        // restart shows the profile chosen last.
        stores.Try("The modes", [&dm] { dm.SaveProfileGroupSettingInfoToRegistry(); });
        dm.SwitchToProfileGroup(mode);
    }
    // Throws only after every Try has run. If the first store fails and the modes store succeeds,
    // the modes are still written and the error names the first store.
    stores.ThrowIfFailed();
}

// The records half of a mode button: the mode and its profile become current and the group record
// is stored (StoreError when it could not be).
void SwitchToModeAndStore(TDM& dm, int modeIndex)
{
    dm.SwitchToProfileGroup(modeIndex);
    StoreBatch stores;
    // Both saves share one Try, so if the first throws, the second in the same lambda does not
    // run.
    stores.Try("The modes", [&dm] {
        dm.SaveBackToProfileGroupSettingInfo();
        dm.SaveProfileGroupSettingInfoToRegistry();
    });
    stores.ThrowIfFailed();
}

// Apply's stores, in order: the current profile to the registry and its file, the five profiles to
// their files and the registry, the group record. Every store is tried; throws StoreError with all
// that failed.
void StoreProfilesForApply(TDM& dm)
{
    StoreBatch stores;
    stores.Try("The current profile", [&dm] { dm.SaveBackToCurrentProfileInfo(); });
    stores.Try("The current profile", [&dm] { dm.SaveCurrentProfileInfoToRegistry(); });
    stores.Try("The current profile's file", [&dm] { dm.SaveCurrentProfileInfoToFile(); });
    stores.Try("The profile files", [&dm] { dm.SaveBackAllProfileInfoToFile(); });
    stores.Try("The profiles", [&dm] { dm.SaveBackAllProfileInfoToRegistry(); });
    stores.Try("The modes", [&dm] { dm.SaveBackToProfileGroupSettingInfo(); });
    stores.Try("The modes", [&dm] { dm.SaveProfileGroupSettingInfoToRegistry(); });
    stores.ThrowIfFailed();
}

// Looks for a device matching the global MouseUsageAndPage, which the constructor sets.
bool mouseThere(TuiHIDData& hid)
{
    THIDDataParam request {};
    request.UsageAndPage = MouseUsageAndPage;
    return hid.IsDeviceExist(request);
}

// A sequence's result: a failure names its step, and whether the mouse is gone.
void sequenceResult(TuiHIDData& hid, SessionOutcome& outcome, const char* step, std::uint32_t error)
{
    if (error == 0)
        return;
    // A zero error has already returned, leaving the outcome untouched. NoMouse is set on the
    // no-device code, or on any other error when the mouse can no longer be found.
    outcome.NoMouse = error == kHidErrorNoDevice || !mouseThere(hid);
    failedStep(outcome, step, error);
}

// Refusal given by every operation asked for while there are no records.
const util::UserText kNoRecords { "The settings could not be loaded.", {} };

SessionOutcome refused(util::UserText why)
{
    SessionOutcome outcome;
    outcome.Refusal = std::move(why);
    return outcome;
}

} // namespace

ProfileSession::ProfileSession(std::unique_ptr<TDM> records, SessionLinks links)
    : FRecords(std::move(records))
    , FLinks(std::move(links))
{
    // Without a sleeper link, jobs really sleep on the worker.
    if (!FLinks.Sleep)
        FLinks.Sleep = SleepFor;
    // Set by the profile manager at start-up; the monitor talks to the mouse before it has one.
    MouseUsageAndPage = kMouseVendorCollection;
    FHid = std::make_unique<TuiHIDData>(FLinks.Backend, FLinks.HidDeviceList);
    // Seeds the profile number Apply sends as its notice, until SwitchProfile picks one.
    if (FLinks.FirstNotice)
        FLastChosenProfile = *FLinks.FirstNotice;
    // FSystemMouseParams follows the current profile's config; with no records it keeps its
    // previous value.
    if (FRecords)
        FSystemMouseParams = SystemMouseParamsOf(FRecords->CurrentProfileInfo().ConfigInfo);
    rememberStoredLights();
}

ProfileSession::~ProfileSession()
{
    // Both queues are drained before members go, because their jobs capture this and use FHid and
    // FLinks.
    FDevice.WaitIdle();
    FSystem.WaitIdle();
}

void ProfileSession::ReplaceRecords(std::unique_ptr<TDM> records)
{
    // A posted device job uses its own copies, but Apply's completion reads FRecords when it runs,
    // so it sees these records.
    FRecords = std::move(records);
    if (FRecords)
        FSystemMouseParams = SystemMouseParamsOf(FRecords->CurrentProfileInfo().ConfigInfo);
    rememberStoredLights();
}

void ProfileSession::deliver(std::function<void()> f)
{
    // Without a Deliver link, completions run on whichever thread finished the job, usually a
    // queue worker.
    if (FLinks.Deliver)
        FLinks.Deliver(std::move(f));
    else
        f();
}

void ProfileSession::finish(Completion& done, SessionOutcome outcome)
{
    if (!done)
        return;
    // done is moved into the closure, so the caller's Completion is empty afterwards.
    deliver([done = std::move(done), outcome = std::move(outcome)]() mutable { done(std::move(outcome)); });
}

// Returns true only with records and an in-range index. Otherwise the completion gets kNoRecords,
// or noSuch when records exist. For example, SwitchProfile(7) out of range is refused with "There
// is no profile 8."
bool ProfileSession::allowed(Completion& done, bool indexInRange, util::UserText noSuch)
{
    if (FRecords && indexInRange)
        return true;
    finish(done, refused(FRecords ? std::move(noSuch) : kNoRecords));
    return false;
}

void ProfileSession::recordsChanged()
{
    if (FListener)
        FListener->RecordsChanged();
}

void ProfileSession::postDevice(Completion done, std::function<void(TuiHIDData&, SessionOutcome&)> work)
{
    // The outcome starts empty inside the job; work fills it on the worker, and the completion is
    // called even if work leaves it empty.
    FDevice.Post([this, done = std::move(done), work = std::move(work), outcome = SessionOutcome {}]() mutable {
        work(*FHid, outcome);
        finish(done, std::move(outcome));
    });
}

void ProfileSession::SwitchProfile(int profile, Completion done)
{
    // Profiles are numbered from zero inside and shown from one.
    if (!allowed(
            done, TDM::IsProfileIndexInRange(profile), { "There is no profile %1.", { std::to_string(profile + 1) } }))
        return;
    TDM& dm = *FRecords;
    StoreBatch stores;
    // This Try catches a throw from SwitchToProfileAndStore, whose in-memory switch is done by
    // then, so the lines below read the new profile.
    stores.Try("The current profile and language", [&] { SwitchToProfileAndStore(dm, profile); });
    FSystemMouseParams = SystemMouseParamsOf(dm.CurrentProfileInfo().ConfigInfo);
    // CurrentGame is narrowed to 8 bits and becomes the notice later sent by Apply.
    FLastChosenProfile = static_cast<std::uint8_t>(dm.AllProfileSettingInfo().CurrentGame);
    recordsChanged();

    // The config is copied into a shared_ptr, so the worker never reads records the caller may
    // change meanwhile.
    auto config = std::make_shared<TMOUSECONFIGINFO>(dm.CurrentProfileInfo().ConfigInfo);
    const std::uint8_t game = FLastChosenProfile;
    // Set before the job runs, so it names the light the mouse was told to show, even if the
    // switch then fails.
    FShownLight = StoredLight::Of(*config);
    // Written only where the monitor made its key; without the monitor no one reads it.
    stores.Try("The profile number", [&] { (void)SaveProfileIDToRegistry(dm.Registry(), profile); });
    postDevice(std::move(done),
        [this, profile, game, config, failures = stores.Failures()](TuiHIDData& hid, SessionOutcome& outcome) {
            outcome.StoreFailures = failures;
            sequenceResult(hid, outcome, "profile switch", ProfileSwitchSequence(hid, profile, game, *config));
            // The monitor is told (1, profile) whether or not the sequence failed. The 100 ms
            // pause then holds off the next queued job.
            if (FLinks.TellMonitor)
                FLinks.TellMonitor(1, profile);
            FLinks.Sleep(100);
        });
}

void ProfileSession::SwitchMode(int mode, Completion done)
{
    if (!allowed(done, TDM::IsProfileGroupIndexInRange(mode), { "There is no mode %1.", { std::to_string(mode + 1) } }))
        return;
    StoreBatch stores;
    stores.Try("The modes", [&] { SwitchToModeAndStore(*FRecords, mode); });
    recordsChanged();
    postDevice(std::move(done), [this, mode, failures = stores.Failures()](TuiHIDData& hid, SessionOutcome& outcome) {
        outcome.StoreFailures = failures;
        DeviceSequenceHooks hooks;
        hooks.pause = FLinks.Sleep;
        // The hook is handed to the sequence, which decides when to call it.
        hooks.tellMonitor = [this] {
            if (FLinks.TellMonitor)
                FLinks.TellMonitor(0, 0);
        };
        sequenceResult(hid, outcome, "mode switch", ModeButtonSequence(hid, mode, hooks));
    });
}

void ProfileSession::Apply(ApplyOptions options, Completion done)
{
    // The index check is passed as true, so Apply is refused only when there are no records.
    if (!allowed(done, true, {}))
        return;
    TDM& dm = *FRecords;
    // Everything is kept on the computer first, whether or not the mouse is there; each store is
    // tried on its own, so one that fails never costs the others.
    StoreBatch stores;
    stores.Try("The profiles", [&] { StoreProfilesForApply(dm); });
    // The stored lights are refreshed only when every store succeeded; after any failure they keep
    // the last fully stored values.
    if (stores.Failures().empty())
        rememberStoredLights();
    FShownLight = StoredLight::Of(dm.CurrentProfileInfo().ConfigInfo);

    // The system settings run on FSystem, so they neither wait for nor hold up the mouse. params
    // is FSystemMouseParams as it is now, and refused setting names reach the listener through
    // deliver.
    if (options.SystemSettings && FLinks.MouseSettings) {
        FSystem.Post([this, settings = FLinks.MouseSettings, params = FSystemMouseParams] {
            std::vector<std::string> refused = ApplySystemMouseParams(*settings, params).Failures();
            if (!refused.empty())
                deliver([this, refused = std::move(refused)] {
                    if (FListener)
                        FListener->SystemSettingsRefused(refused);
                });
        });
    }

    auto profiles = std::make_shared<SnapshotProfiles>(dm);
    const std::uint8_t notice = FLastChosenProfile;
    // A custom completion, called through finish and so through Deliver. It writes back the level
    // read from the mouse, but only when the device job recorded writes.
    postDevice(
        [this, done = std::move(done), current = profiles->CurrentIndex()](SessionOutcome outcome) mutable {
            // The level read from the mouse belongs to the profile that was current at Apply,
            // whichever is current now.
            if (TDM* records = FRecords.get(); records && !outcome.Writes.empty()) {
                // Suppose profile 2 was current at Apply and the user has since switched to 4.
                // Profile 2's stored record is then read, given the new CurrentCPIIndex and saved
                // back, leaving profile 4's working copy untouched.
                if (records->ProfileIndex() == current) {
                    records->CurrentProfileInfo().ConfigInfo.CurrentCPIIndex = outcome.CurrentCPIIndex;
                    records->SaveBackToCurrentProfileInfo();
                } else {
                    auto stored = std::make_unique<TMOUSEPROFILEINFO>();
                    if (records->ReadProfileInfo(*stored, current)) {
                        stored->ConfigInfo.CurrentCPIIndex = outcome.CurrentCPIIndex;
                        (void)records->SaveBackToProfileInfo(*stored, current);
                    }
                }
            }
            if (done)
                done(std::move(outcome));
        },
        [this, options, profiles, notice, failures = stores.Failures()](TuiHIDData& hid, SessionOutcome& outcome) {
            outcome.StoreFailures = failures;
            // With no mouse, the job ends after the stores: no sequence runs, and the no-device
            // code is reported.
            if (!mouseThere(hid)) {
                outcome.NoMouse = true;
                outcome.DeviceError = kHidErrorNoDevice;
                return;
            }
            // Apply and its read-back are one conversation: no other program writes in between.
            const DeviceHold hold = hid.HoldDevice();
            if (!hold.held()) {
                failedStep(outcome, "opening update bracket", hold.error());
                return;
            }
            ApplyHooks hooks;
            hooks.Sequence.pause = FLinks.Sleep;
            hooks.Sequence.tellMonitor = [this] {
                if (FLinks.TellMonitor)
                    FLinks.TellMonitor(0, 0);
            };
            ApplyResult result = ApplyDeviceSequence(hid, *profiles, notice, hooks);
            // A refusal replaces everything else: no steps, notes or writes are filled, so the
            // completion skips the level write-back.
            if (result.Refused()) {
                outcome.Refusal = result.Error;
                return;
            }
            // Each failed step is given FirstError; failedStep keeps only the first and counts the
            // rest.
            for (const auto& step : result.FailedSteps)
                failedStep(outcome, step, result.FirstError);
            outcome.Notes = std::move(result.Notes);
            outcome.CurrentCPIIndex = result.CurrentCPIIndex;
            outcome.Writes = std::move(result.Writes);
            if (options.Verify)
                outcome.Verify = VerifyDeviceWrites(hid, outcome.Writes);
        });
}

void ProfileSession::PreviewLight(Completion done, int settleMs)
{
    if (!allowed(done, true, {}))
        return;
    // Shows the working copy's light, including edits not yet stored.
    postLight(std::move(done), FRecords->CurrentProfileInfo().ConfigInfo, settleMs);
}

void ProfileSession::postLight(Completion done, const TMOUSECONFIGINFO& c, int settleMs)
{
    // The light block is encoded on the caller's thread and captured by value; the worker gets
    // only the block and the wheel values, then waits settleMs.
    FShownLight = StoredLight::Of(c);
    TLightBlock light {};
    EncodeLightBlock(c.LEDConfig, light);
    postDevice(std::move(done),
        [this, light, wheel = c.HWVWheelValue, wheelOn = c.WheelLedOnOff, settleMs](
            TuiHIDData& hid, SessionOutcome& outcome) {
            sequenceResult(hid, outcome, "light preview", LightPreviewSequence(hid, light, wheel, wheelOn));
            if (settleMs > 0)
                FLinks.Sleep(settleMs);
        });
}

void ProfileSession::EditCurrentProfile(const std::function<void(TMOUSECONFIGINFO&)>& edit)
{
    // The wrapper always returns true, so every such edit is saved back and reported to the
    // listener.
    EditCurrentRecord([&edit](TMOUSEPROFILEINFO& p) {
        edit(p.ConfigInfo);
        return true;
    });
}

void ProfileSession::EditCurrentRecord(const std::function<bool(TMOUSEPROFILEINFO&)>& edit)
{
    // An edit that returns false leaves everything unsaved and tells no listener.
    if (!FRecords || !edit(FRecords->CurrentProfileInfo()))
        return;
    FRecords->SaveBackToCurrentProfileInfo();
    if (FListener)
        FListener->ProfileEdited();
}

SessionOutcome ProfileSession::EditStoredProfile(int profile, const std::function<void(TMOUSECONFIGINFO&)>& edit)
{
    if (!FRecords)
        return refused(kNoRecords);
    SessionOutcome outcome;
    TDM& dm = *FRecords;
    auto record = std::make_unique<TMOUSEPROFILEINFO>();
    // An unreadable profile number is refused before edit runs.
    if (!dm.ReadProfileInfo(*record, profile))
        return refused({ "There is no profile %1.", { std::to_string(profile + 1) } });
    edit(record->ConfigInfo);
    (void)dm.SaveBackToProfileInfo(*record, profile);
    // A later store of the working copy must not take the change back.
    if (profile == dm.ProfileIndex())
        edit(dm.CurrentProfileInfo().ConfigInfo);
    // The profile's registry value and its file are tried separately, whether or not it is the
    // current profile.
    StoreBatch stores;
    stores.Try("The profile", [&] { (void)dm.SaveProfileInfoToRegistry(profile); });
    stores.Try("The profile's file", [&] { (void)dm.SaveProfileInfoToFile(profile); });
    outcome.StoreFailures = stores.Failures();
    return outcome;
}

void ProfileSession::RestoreDefaults(Defaults which)
{
    if (!FRecords)
        return;
    // Any value other than Sensitivity or LightAndReportRate restores the system mouse settings
    // and recomputes FSystemMouseParams, which a later Apply sends.
    if (which == Defaults::Sensitivity) {
        FRecords->RestoreToDefaultCPISetting();
        // The rate follows the levels back to its default.
        FRecords->RestoreToDefaultReportRateSetting();
    } else if (which == Defaults::LightAndReportRate) {
        FRecords->RestoreToDefaultLightAndReportAdvancedSetting();
    } else {
        FRecords->RestoreToDefaultSystemMouseSetting();
        FSystemMouseParams = SystemMouseParamsOf(FRecords->CurrentProfileInfo().ConfigInfo);
    }
    // Every case saves back the working copy and tells the listener; nothing reaches the registry
    // or the mouse here.
    FRecords->SaveBackToCurrentProfileInfo();
    if (FListener)
        FListener->ProfileEdited();
}

SessionOutcome ProfileSession::SetLanguage(int index)
{
    if (!FRecords)
        return refused(kNoRecords);
    SessionOutcome outcome;
    // The index is stored as given, without a range check.
    FRecords->AllProfileSettingInfo().CurrentLanguage = index;
    StoreBatch stores;
    stores.Try("The current profile and language", [&] { FRecords->SaveBackAllProfileSettingInfo(); });
    outcome.StoreFailures = stores.Failures();
    return outcome;
}

SessionOutcome ProfileSession::ReloadCurrentProfile()
{
    SessionOutcome outcome;
    try {
        // No records, a false load or a throw each give a refusal. On success, the current
        // profile's stored light is refreshed, so DiscardEdits compares against what was just
        // reloaded.
        if (!FRecords || !FRecords->LoadCurrentProfileInfoFromRegistry())
            outcome.Refusal
                = { "The current profile's stored value is missing or short; the profile is kept as it was.", {} };
        else if (const int k = FRecords->ProfileIndex(); TDM::IsProfileIndexInRange(k)) {
            const TMOUSECONFIGINFO& c = FRecords->CurrentProfileInfo().ConfigInfo;
            FStoredLights[std::size_t(k)] = StoredLight::Of(c);
        }
    } catch (const std::exception& e) {
        outcome.Refusal = { "The current profile could not be read again: %1", { e.what() } };
    }
    return outcome;
}

SessionOutcome ProfileSession::ResetProfile()
{
    if (!FRecords)
        return refused(kNoRecords);
    SessionOutcome outcome;
    // Only the working copy is reset; nothing is stored.
    FRecords->RestoreCurrentProfileInfoToDefault();
    recordsChanged();
    return outcome;
}

SessionOutcome ProfileSession::LoadProfileFile(const std::string& file, bool becomesHome)
{
    if (!FRecords)
        return refused(kNoRecords);
    SessionOutcome outcome;
    std::string why;
    bool acceptable = false;
    try {
        // A throw here counts as not acceptable, with its message as the reason.
        acceptable = IsAcceptableProfileFile(file, &why);
    } catch (const std::exception& e) {
        why = e.what();
    }
    if (!acceptable) {
        outcome.Refusal = { "%1 is not a profile of this mouse: %2", { file, why } };
        return outcome;
    }
    TDM& dm = *FRecords;
    // A name too long for the record keeps the profile's own file; the values are still taken.
    if (becomesHome)
        (void)dm.ChangeCurrentProfileFileNameAndPath(file);
    try {
        // A false load is refused with a fixed reason; a throw is refused as kNoRecords, with the
        // exception text in Detail.
        if (!dm.LoadCurrentProfileInfoFromFile(file))
            return refused({ "%1 is not a profile of this mouse: %2", { file, "it could not be loaded" } });
    } catch (const std::exception& e) {
        outcome = refused(kNoRecords);
        outcome.Detail = e.what();
        return outcome;
    }
    StoreBatch stores;
    // The current profile and the modes are written to the registry; the loaded file itself is not
    // written.
    stores.Try("The current profile", [&] { dm.SaveCurrentProfileInfoToRegistry(); });
    stores.Try("The modes", [&] { dm.SaveProfileGroupSettingInfoToRegistry(); });
    outcome.StoreFailures = stores.Failures();
    recordsChanged();
    return outcome;
}

SessionOutcome ProfileSession::SaveProfileFile(const std::string& file)
{
    if (!FRecords)
        return refused(kNoRecords);
    SessionOutcome outcome;
    bool saved = false;
    try {
        // A throw leaves saved false, so the refusal is given with the exception text in Detail.
        saved = FRecords->SaveCurrentProfileInfoToFile(file);
    } catch (const std::exception& e) {
        outcome.Detail = e.what();
    }
    if (!saved)
        outcome.Refusal = { "No permission to save file!please change directory!", {} };
    return outcome;
}

SessionOutcome ProfileSession::KeepOnCancel()
{
    if (!FRecords)
        return refused(kNoRecords);
    SessionOutcome outcome;
    TDM& dm = *FRecords;
    StoreBatch stores;
    // The five stores are each tried on their own; the stored lights are refreshed only when
    // outcome.Stored() is true.
    stores.Try("The current profile and language", [&] { dm.SaveBackAllProfileSettingInfo(); });
    stores.Try("The current profile", [&] { dm.SaveCurrentProfileInfoToRegistry(); });
    stores.Try("The profiles", [&] { dm.SaveBackAllProfileInfo(); });
    stores.Try("The profile files", [&] { dm.SaveBackAllProfileInfoToFile(); });
    // The modes too: a profile chosen since start-up is kept with them.
    stores.Try("The modes", [&] { dm.SaveProfileGroupSettingInfoToRegistry(); });
    outcome.StoreFailures = stores.Failures();
    if (outcome.Stored())
        rememberStoredLights();
    return outcome;
}

void ProfileSession::DiscardEdits(Completion done)
{
    if (!allowed(done, true, {}))
        return;
    const int profile = FRecords->ProfileIndex();
    // Nothing is sent, and the completion gets an empty outcome at once, when no light was shown,
    // the index is out of range, the profile has no stored light, or the shown light already
    // equals the stored one.
    if (!FShownLight || !TDM::IsProfileIndexInRange(profile) || !FStoredLights[std::size_t(profile)]
        || *FShownLight == *FStoredLights[std::size_t(profile)]) {
        finish(done, SessionOutcome {});
        return;
    }
    const StoredLight& stored = *FStoredLights[std::size_t(profile)];
    // postLight reads only the three light fields, so the zeroes in the rest of this config never
    // reach the mouse.
    TMOUSECONFIGINFO light {};
    light.LEDConfig = stored.Led;
    light.HWVWheelValue = stored.Wheel;
    light.WheelLedOnOff = stored.WheelOn;
    postLight(std::move(done), light, 0);
}

ProfileSession::StoredLight ProfileSession::StoredLight::Of(const TMOUSECONFIGINFO& c)
{
    // Takes the three fields a light preview sends: the LED record, the wheel value and its on/off
    // flag.
    return StoredLight { c.LEDConfig, c.HWVWheelValue, c.WheelLedOnOff };
}

bool ProfileSession::StoredLight::operator==(const StoredLight& other) const
{
    // Packed device records: compared as the bytes the mouse gets.
    return std::memcmp(&Led, &other.Led, sizeof Led) == 0 && Wheel == other.Wheel && WheelOn == other.WheelOn;
}

void ProfileSession::rememberStoredLights()
{
    if (!FRecords)
        return;
    auto profile = std::make_unique<TMOUSEPROFILEINFO>();
    // Each entry is cleared first, so a profile that cannot be read has no stored light, and
    // DiscardEdits leaves it alone. One record buffer serves every read.
    for (int k = 0; k < kProfileCount; ++k) {
        FStoredLights[std::size_t(k)].reset();
        if (FRecords->ReadProfileInfo(*profile, k))
            FStoredLights[std::size_t(k)] = StoredLight::Of(profile->ConfigInfo);
    }
}

void ProfileSession::SetDoubleClickTime(
    std::uint32_t milliseconds, std::function<void(const platform::SettingResult&)> done)
{
    // Without a MouseSettings link, nothing happens and done is never called.
    if (!FLinks.MouseSettings)
        return;
    FSystem.Post([this, settings = FLinks.MouseSettings, milliseconds, done = std::move(done)] {
        platform::SettingResult result = settings->SetDoubleClickTime(milliseconds);
        if (done)
            deliver([done, result] { done(result); });
    });
}

void ProfileSession::ReadCPILevel(std::function<void(std::optional<int>)> done)
{
    // FQuietUntil is read and written only inside this job, on the device worker.
    FDevice.Post([this, done = std::move(done)] {
        std::optional<int> level;
        const auto started = std::chrono::steady_clock::now();
        // During a quiet pause, the poll skips the mouse and reports no level.
        if (!FQuietUntil || started >= *FQuietUntil) {
            FQuietUntil.reset();
            // The next poll comes soon: while another program holds the mouse, this one is skipped.
            const DeviceHold hold = FHid->HoldDevice(std::chrono::milliseconds(0));
            std::int32_t value = 0;
            if (hold.held()) {
                if (const std::uint32_t r = ReadCurrentCPIIndex(*FHid, value); r == 0) {
                    level = value;
                } else {
                    // Each poll of a silent mouse would wait out the system's time-out.
                    const auto now = std::chrono::steady_clock::now();
                    // A pause starts on a HID time-out code, or on any failed read that took at
                    // least kDeviceSilence.
                    if (IsHidTimeoutError(r) || now - started >= kDeviceSilence)
                        FQuietUntil = now + kSilentMousePause;
                }
            }
        }
        // done receives nullopt when no read happened or the read failed.
        if (done)
            deliver([done, level] { done(level); });
    });
}

bool ProfileSession::MousePresent()
{
    // Blocks until the device queue reaches this job, so it waits behind every job posted earlier;
    // called from a device job, it would wait on its own queue.
    std::promise<bool> present;
    auto answer = present.get_future();
    FDevice.Post([this, &present] { present.set_value(mouseThere(*FHid)); });
    return answer.get();
}

std::string ProfileSession::DescribeError(std::uint32_t code)
{
    // The code is described by the backend.
    return FLinks.Backend->describeError(code);
}

void ProfileSession::WaitIdle()
{
    // The device queue is drained first, then the system queue.
    FDevice.WaitIdle();
    FSystem.WaitIdle();
}

SessionOutcome Wait(const std::function<void(ProfileSession::Completion)>& operation)
{
    // Blocks until the completion runs. The promise lives on this stack, which get() keeps in
    // place until then; a second call of the completion would throw from set_value.
    std::promise<SessionOutcome> promise;
    auto outcome = promise.get_future();
    operation([&promise](SessionOutcome o) { promise.set_value(std::move(o)); });
    return outcome.get();
}

} // namespace bv::session
