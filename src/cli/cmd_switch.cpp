// bvctl switch and apply-settings: what the window's mode and profile buttons and its Apply do to
// the stored settings and the mouse.
#include "commands.h"

#include "bvctl.h"
#include "device_session.h"
#include "session/profile_session.h"
#include "settings/app_settings.h"
#include "settings/record_text.h"
#include "settings_session.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>

namespace bv::cli {

// Formats an address as four upper-case hex digits, so 144 gives "0x0090". The 8-byte buffer holds
// those six characters plus the terminator.
std::string hexAddress(std::uint16_t a)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", unsigned { a });
    return text;
}

// Returns an empty string when nothing differs and nothing went unread; the two parts are joined
// by a space when both are present.
std::string VerifyProblem(const VerifyResult& v, const std::string& readError)
{
    std::string text;
    if (!v.Differing.empty()) {
        // One group per block: "Mode 1 button block at 0x0090-0x0091, 0x0095".
        text = "The mouse does not hold what was written:";
        for (std::size_t i = 0; i < v.Differing.size(); ++i) {
            const auto& d = v.Differing[i];
            // A new group starts whenever What differs from the entry just before it. Entries with
            // the same What that are not adjacent therefore form separate groups.
            const bool newBlock = i == 0 || v.Differing[i - 1].What != d.What;
            text += newBlock ? std::string(i == 0 ? " " : "; ") + d.What + " at " : std::string(", ");
            // A range whose First equals Last prints as one address; otherwise it prints as
            // "0x0090-0x0091".
            text += hexAddress(d.First) + (d.Last != d.First ? "-" + hexAddress(d.Last) : "");
        }
        text += ".";
    }
    if (!v.Unread.empty()) {
        // Only the first unread block is named. With three unread blocks the sentence reads "the
        // <first> and 2 more".
        text += std::string(text.empty() ? "" : " ") + "The mouse did not answer the read-back of the "
            + v.Unread.front() + (v.Unread.size() > 1 ? " and " + std::to_string(v.Unread.size() - 1) + " more" : "")
            + " (" + readError + ").";
    }
    return text;
}

namespace {

using Json = nlohmann::ordered_json;

Json stateJson(const TDM& dm)
{
    const auto& group = dm.ProfileSettingGroup();
    return { { "mode", dm.ProfileGroupIndex() + 1 }, { "profile", dm.ProfileIndex() + 1 },
        { "mode_profiles", { group.ProfileIndexOfProfileGroup[0] + 1, group.ProfileIndexOfProfileGroup[1] + 1 } } };
}

// The JSON is printed even on failure. The exit code is kBadInput when any problem is listed or
// `failedBefore` is set.
int finish(const Json& out, const std::vector<std::string>& problems, bool failedBefore = false)
{
    printJson(out);
    for (const auto& p : problems)
        PrintError("bvctl: ", p);
    return problems.empty() && !failedBefore ? kOk : kBadInput;
}

/// The session over this run's records and mouse. The settings notice names the stored current
/// profile: each bvctl run starts afresh, and that is the profile the user chose last.
std::unique_ptr<session::ProfileSession> openSession(DeviceSession& device, ProfileManagerSession& s)
{
    session::SessionLinks links;
    links.Backend = device.link.backend;
    links.HidDeviceList = device.hid->HidDeviceList();
    links.TellMonitor = TellMonitor;
    links.FirstNotice = static_cast<std::uint8_t>(s.dm->AllProfileSettingInfo().CurrentGame);
    // The records in `s` are handed to the session; the callers read them afterwards only through
    // session->Records().
    return std::make_unique<session::ProfileSession>(std::move(s.dm), std::move(links));
}

// `mode` and `profile` count from 0. The callback guarantees exactly one is set; if both were, the
// profile would be used.
int switchTo(const GlobalOptions& global, std::optional<int> mode, std::optional<int> profile)
{
    const WindowExcluded excluded("switch");
    DeviceSession device = OpenDeviceSession(global);
    ProfileManagerSession s = StartProfileManager();
    auto session = openSession(device, s);
    // session::Wait returns only after the lambda's request has called `done`, so `outcome` is
    // complete on the next line.
    const session::SessionOutcome outcome = session::Wait([&](auto done) {
        if (profile)
            session->SwitchProfile(*profile, done);
        else
            session->SwitchMode(*mode, done);
    });
    std::vector<std::string> problems = outcome.StoreFailures;
    // A refusal is reported on its own. Otherwise a device that did not take the switch leaves it
    // stored only, and the user is pointed to apply-settings.
    if (outcome.Refused())
        problems.push_back(outcome.Refusal.English());
    else if (!outcome.DeviceTook())
        problems.push_back(
            "The switch is stored, but the mouse did not accept it: " + device.describe(outcome.DeviceError)
            + ". Apply the settings when it is connected (bvctl apply-settings).");
    // The state printed is read from the session's records after the switch, so it shows the new
    // mode or profile.
    return finish(stateJson(*session->Records()), problems);
}

int applySettings(const GlobalOptions& global, bool verify)
{
    const WindowExcluded excluded("apply-settings");
    DeviceSession device = OpenDeviceSession(global);
    ProfileManagerSession s = StartProfileManager();
    auto session = openSession(device, s);
    const TDM& dm = *session->Records();
    Json out = stateJson(dm);

    // bvctl tells what the system took, setting by setting, so it hands the settings over itself;
    // the stores leave the working copy as it is, so it may do so first.
    std::vector<std::string> refused;
    // The system settings are handed over here, one by one, and options.SystemSettings is false so
    // that Apply does not hand them over again. Refusals recorded here do not stop the device
    // write; they only turn the exit code into kBadInput through finish's last argument.
    const Json systemMouse = ApplyProfileSystemMouse(dm.CurrentProfileInfo().ConfigInfo, refused);
    session::ProfileSession::ApplyOptions options;
    options.Verify = verify;
    options.SystemSettings = false;
    const session::SessionOutcome outcome = session::Wait([&](auto done) { session->Apply(options, std::move(done)); });
    std::vector<std::string> problems = outcome.StoreFailures;
    // "stored" is true only when no store step failed; "written" starts false and is raised only
    // at the end, once the device has taken the settings.
    out["stored"] = problems.empty();
    out["system_mouse"] = systemMouse;
    out["written"] = false;
    // No mouse and no failed step means the settings reached the store but nothing was sent to the
    // device.
    if (outcome.NoMouse && outcome.FailedStep.empty()) {
        problems.push_back("Please connect your mouse device before apply new settings! ("
            + device.describe(kHidErrorNoDevice) + ") The settings are stored.");
        return finish(out, problems, !refused.empty());
    }
    // No block was written and nothing was refused, so the device error alone explains the
    // outcome.
    if (outcome.Writes.empty() && !outcome.Refused()) {
        problems.push_back(
            "Nothing was written to the mouse: " + device.describe(outcome.DeviceError) + ". The settings are stored.");
        return finish(out, problems, !refused.empty());
    }
    for (const auto& note : outcome.Notes)
        PrintError("warning: ", note.English());
    // Notes are printed before this check, so a refused apply still shows its warnings.
    if (outcome.Refused()) {
        problems.push_back(outcome.Refusal.English() + " Nothing was written to the mouse.");
        return finish(out, problems, !refused.empty());
    }
    out["written"] = outcome.DeviceTook();
    // The CPI level comes back counting from 0 and is printed counting from 1.
    out["current_cpi_level"] = outcome.CurrentCPIIndex + 1;
    if (!outcome.DeviceTook())
        problems.push_back("The mouse did not accept all settings: the " + outcome.FailedStep + " failed ("
            + device.describe(outcome.DeviceError)
            + "). It may hold a mix of old and new settings: connect it and apply again.");
    // "verify" appears in the output only when the outcome carries a read-back result; a mismatch
    // adds one combined sentence built by VerifyProblem.
    if (outcome.Verify) {
        out["verify"] = VerifyJson(*outcome.Verify);
        if (!outcome.Verify->Matches())
            problems.push_back(VerifyProblem(*outcome.Verify, device.describe(outcome.Verify->FirstError)));
    }
    return finish(out, problems, !refused.empty());
}

} // namespace

void addSwitchCommands(CLI::App& app, Action& action, const GlobalOptions& global)
{
    struct Options {
        std::string mode, profile;
        bool verify = false;
    };
    auto opts = std::make_shared<Options>();
    auto* sw = app.add_subcommand(
        "switch", "Switch the mode or the profile as the window's buttons do: stored, and told to the mouse");
    auto* m = sw->add_option("--mode", opts->mode, "Mode 1 or 2, as the window's Mode buttons")
                  ->check(CountedFromOne(2, "mode"));
    auto* p = sw->add_option("--profile", opts->profile, "Profile 1 to 5, as the window's PROFILE1 to PROFILE5")
                  ->check(CountedFromOne(kProfileCount, "profile"));
    // CLI11 rejects giving both options; the callback's count check also rejects giving neither.
    m->excludes(p);
    sw->callback([sw, opts, &action, &global] {
        // Summing the counts catches the case where neither --mode nor --profile was given, which
        // excludes() alone lets through.
        if (sw->count("--mode") + sw->count("--profile") != 1)
            throw CLI::ValidationError("switch", "name --mode M or --profile K");
        // The window's numbers count from 1; the records from 0.
        const auto index = [](const std::string& text) {
            return text.empty() ? std::nullopt : std::optional<int>(std::stoi(text) - 1);
        };
        // Both indices are computed at parse time and captured by value. `global` is captured by
        // reference, so it has to outlive the action.
        action = [mode = index(opts->mode), profile = index(opts->profile), &global] {
            return switchTo(global, mode, profile);
        };
    });

    auto* ap = app.add_subcommand(
        "apply-settings", "Store the profiles and write both modes into the mouse, as the window's Apply does");
    ap->add_flag("--verify", opts->verify, "Read back every block written and compare");
    ap->callback(
        [opts, &action, &global] { action = [opts, &global] { return applySettings(global, opts->verify); }; });
}

} // namespace bv::cli
