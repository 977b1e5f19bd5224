#pragma once
// ProfileSession: the one owner of the profiles and the mouse while a program runs. Each user
// action is one operation here, written once for the window, bvctl and bvmon: the records change
// on the caller's thread at once, the mouse hears of it on the device queue, and the caller gets
// one outcome.

#include "device/uiHIDData.h"
#include "platform/system_mouse.h"
#include "session/device_queue.h"
#include "session/session_outcome.h"
#include "settings/system_mouse_params.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bv {
class HidBackend;
class TDM;
} // namespace bv

namespace bv::session {

/// How long the CPI poll leaves a mouse alone once it did not answer.
inline constexpr std::chrono::seconds kSilentMousePause { 30 };

/// What the session needs from the program; tests pass their own.
struct SessionLinks {
    std::shared_ptr<HidBackend> Backend;
    std::vector<std::string> HidDeviceList; // config.ini's accepted hardware IDs; empty accepts all
    /// Tells the monitor program that the mouse changed (wParam, lParam); runs on the device worker.
    /// None: nobody is told.
    std::function<void(std::int64_t, std::int64_t)> TellMonitor;
    /// The pauses of the device sequences; default: sleep on the worker.
    Sleeper Sleep;
    /// Runs a completion or notice where the front end wants it (the window: on its own thread);
    /// default: at once, on the thread that finished the work.
    std::function<void(std::function<void()>)> Deliver;
    /// The system's mouse settings; none: Apply hands nothing to the system.
    std::shared_ptr<platform::SystemMouseSettings> MouseSettings;
    /// The profile number the first settings notice names before any profile was chosen: the window
    /// says 0; bvctl, starting fresh for each command, names the stored current profile.
    std::optional<std::uint8_t> FirstNotice;
};

/// What the front end hears besides an operation's own outcome.
class SessionListener {
public:
    virtual ~SessionListener() = default;
    /// The current profile or mode is another one, or the current profile was replaced as a whole.
    virtual void RecordsChanged() { }
    /// The current profile's working copy was edited: there is something to apply.
    virtual void ProfileEdited() { }
    /// The system refused some of the mouse settings Apply handed it, one line each.
    virtual void SystemSettingsRefused(const std::vector<std::string>& lines) { (void)lines; }
};

class ProfileSession {
public:
    using Completion = std::function<void(SessionOutcome)>;

    /// `records` has been started (DataModuleCreate); null when it could not be loaded, in which
    /// case the operations that need it refuse until ReplaceRecords.
    ProfileSession(std::unique_ptr<TDM> records, SessionLinks links);
    ProfileSession(const ProfileSession&) = delete;
    ProfileSession& operator=(const ProfileSession&) = delete;
    /// Lets the device work already queued finish.
    ~ProfileSession();

    /// The records, for reading (refresh, JSON); every change goes through the operations below.
    /// Null when none were loaded.
    [[nodiscard]] const TDM* Records() const { return FRecords.get(); }
    /// Takes freshly loaded records (bvmon reloads what the others stored before each change).
    void ReplaceRecords(std::unique_ptr<TDM> records);
    void SetListener(SessionListener* listener) { FListener = listener; }

    // ---- whole operations; `done` runs once, through Deliver --------------------------------

    /// A profile button: the profile becomes current and the current mode's; the records are
    /// stored; the mouse gets the set selector, the settings notice and the profile's light; the
    /// monitor is told (1, profile).
    void SwitchProfile(int profile, Completion done);
    /// A mode button: the mode and its profile become current, the modes are stored; the mouse
    /// gets the set selector and the settings notice inside an update bracket.
    void SwitchMode(int mode, Completion done);

    struct ApplyOptions {
        bool Verify = false; // read back every block written, in the same hold
        bool SystemSettings = true; // hand the profile's pointer settings to the system
    };
    /// Stores every record, then writes both modes' profiles into the mouse. The outcome carries
    /// the failed stores and the device half; the CPI level read from the mouse is kept in the
    /// profile that was current.
    void Apply(ApplyOptions options, Completion done);
    /// Shows the current profile's light and wheel light on the mouse, then lets it settle for
    /// `settleMs` before the next device work.
    void PreviewLight(Completion done, int settleMs = 0);

    /// A change to the current profile's working copy, through the edit rules of the caller's
    /// choice; it reaches the registry, the files and the mouse at Apply. Listeners hear of it.
    void EditCurrentProfile(const std::function<void(TMOUSECONFIGINFO&)>& edit);
    /// The same for changes that need the whole record (functions that name its macros); `edit`
    /// returns false when it changed nothing (a refused assignment), and then nobody hears of it.
    void EditCurrentRecord(const std::function<bool(TMOUSEPROFILEINFO&)>& edit);
    /// A change to profile 0..4 that is stored at once, into its registry value and its file (the
    /// monitor's own fields); the working copy gets it too when that profile is current. Refused
    /// for another index.
    SessionOutcome EditStoredProfile(int profile, const std::function<void(TMOUSECONFIGINFO&)>& edit);
    /// A panel's Defaults on the working copy (stored at the next Apply): the sensitivity panel's
    /// CPI levels with the report rate, the light, report rate and option fields, or the Advanced
    /// tab's pointer settings (which Apply hands to the system again).
    enum class Defaults { Sensitivity, LightAndReportRate, SystemSettings };
    void RestoreDefaults(Defaults which);
    /// The language box: the language (0..2, or a further one of the language file) is stored
    /// with the current profile's number at once.
    SessionOutcome SetLanguage(int index);
    /// Takes the current profile again from its registry value, as another program stored it.
    /// Refused, changing nothing, when the value is missing or shorter than a profile.
    SessionOutcome ReloadCurrentProfile();
    /// Reset All: the current profile gets its factory values (stored at the next Apply).
    SessionOutcome ResetProfile();
    /// PRESET's loads. A file that is not a profile of this mouse is refused without a detail; a
    /// file that cannot be read is refused with the system's words in Detail. `becomesHome`: the
    /// profile lives in that file from now on (Load from file), not for the factory preset.
    SessionOutcome LoadProfileFile(const std::string& file, bool becomesHome);
    /// PRESET's save: the current profile's stored image into `file`. Refused (nothing written)
    /// when the folder cannot be written.
    SessionOutcome SaveProfileFile(const std::string& file);
    /// Cancel's "save anyway": the current profile, the five profiles with their files, the
    /// current profile and language, and the modes.
    SessionOutcome KeepOnCancel();

    /// Cancel's "do not save": when the light last sent to the mouse (a preview, a switch) differs
    /// from the current profile's stored light, the stored one goes back on it; otherwise nothing
    /// is sent. The working copy stays as it is.
    void DiscardEdits(Completion done);

    /// Sets the system's double-click time on the system worker.
    void SetDoubleClickTime(std::uint32_t milliseconds, std::function<void(const platform::SettingResult&)> done);

    /// The mouse's current CPI level (0..3), for the monitor's poll: nothing when another program
    /// holds the mouse (not waited for) or the mouse does not answer; a mouse that went silent is
    /// left alone for kSilentMousePause.
    void ReadCPILevel(std::function<void(std::optional<int>)> done);
    /// Whether an accepted mouse is plugged in; asked on the device worker, after the work queued.
    [[nodiscard]] bool MousePresent();
    /// A sentence for a device error.
    [[nodiscard]] std::string DescribeError(std::uint32_t code);

    /// The pointer settings that Apply hands to the system: the current profile's, kept here and
    /// edited by the advanced panel.
    TSystemMouseParams& SystemMouseParams() { return FSystemMouseParams; }
    /// The profile number the next settings notice of Apply names.
    [[nodiscard]] std::uint8_t LastChosenProfile() const { return FLastChosenProfile; }

    /// Returns when the device and system work queued so far has finished and its completions
    /// were handed to Deliver. Not with a Deliver that needs the calling thread.
    void WaitIdle();

private:
    void deliver(std::function<void()> f);
    void finish(Completion& done, SessionOutcome outcome);
    void postDevice(Completion done, std::function<void(TuiHIDData&, SessionOutcome&)> work);
    /// True when there are records and the index asked for is one; else `done` hears why not.
    [[nodiscard]] bool allowed(Completion& done, bool indexInRange, util::UserText noSuch);
    void recordsChanged();
    /// Shows `config`'s light and wheel light on the mouse.
    void postLight(Completion done, const TMOUSECONFIGINFO& config, int settleMs);

    std::unique_ptr<TDM> FRecords;
    SessionLinks FLinks;
    SessionListener* FListener = nullptr;
    std::unique_ptr<TuiHIDData> FHid;
    TSystemMouseParams FSystemMouseParams {};
    std::uint8_t FLastChosenProfile = 0;
    /// A profile's light as the mouse shows it.
    struct StoredLight {
        TLEDCONFIG Led {};
        std::int8_t Wheel = 0;
        std::int8_t WheelOn = 0;
        static StoredLight Of(const TMOUSECONFIGINFO& c);
        bool operator==(const StoredLight& other) const;
    };
    /// Each profile's light as last loaded or stored, for putting it back after a discarded preview.
    std::array<std::optional<StoredLight>, 5> FStoredLights {};
    /// The light last sent to the mouse; a discard puts the stored one back only when it differs.
    std::optional<StoredLight> FShownLight;
    /// Takes every profile's light from the records, which were just loaded or stored.
    void rememberStoredLights();
    // Only the device worker reads and writes it.
    std::optional<std::chrono::steady_clock::time_point> FQuietUntil;
    DeviceQueue FSystem; // the system's mouse settings, in order
    DeviceQueue FDevice; // declared last: ends first, while everything it uses is still there
};

/// Runs `operation` and waits for its outcome, for front ends without an event loop (bvctl). Needs
/// the default Deliver.
[[nodiscard]] SessionOutcome Wait(const std::function<void(ProfileSession::Completion)>& operation);

} // namespace bv::session
