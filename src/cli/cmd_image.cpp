/*
 * Commands around a whole configuration image. encode prints the memory writes that a profile file
 * becomes in one of two configuration sets, and apply writes two profile files into the mouse
 * through ApplyDeviceSequence. virtual show decodes the virtual mouse's memory back into JSON.
 * apply wraps the loaded profiles in FileApplyProfiles for the ApplyProfiles interface, holds the
 * device for the sequence and the optional read-back, and turns refusals, failed steps and
 * differing read-backs into BadInput messages. Notes from encoding or applying go to stderr as
 * warnings, while the JSON result goes to stdout.
 */
#include "commands.h"

#include "bvctl.h"
#include "device/apply_sequence.h"
#include "device/config_decoder.h"
#include "device/config_image.h"
#include "device/hid_trace.h"
#include "device_session.h"
#include "platform/atomic_file.h"
#include "profile_file.h"
#include "settings/DMUnit.h"
#include "settings_session.h"

#include <chrono>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <thread>

namespace bv::cli {

namespace {

void warn(const std::vector<util::UserText>& notes)
{
    for (const auto& n : notes)
        PrintError("warning: ", n.English());
}

int encode(const std::string& file, int set)
{
    const auto profile = LoadProfileFile(file);
    util::UserText error;
    // An empty result means the profile was refused, and error then holds the reason.
    const auto image = EncodeConfigurationImage(*profile, &error);
    if (!image)
        throw BadInput("\"" + file + "\" cannot be written to the mouse: " + error.English());
    warn(image->Notes);
    nlohmann::ordered_json writes = nlohmann::ordered_json::array();
    // Each write is an address with its bytes, placed for the chosen set, which is 0 or 1.
    for (const auto& w : ConfigurationImageWrites(*image, set))
        writes.push_back({ { "address", w.Address }, { "data", HexString(w.Data) } });
    printJson({ { "writes", writes }, { "report_rate_code", image->ReportRate } });
    return kOk;
}

/// The two profiles of an Apply from files; the files themselves are not changed.
class FileApplyProfiles final : public ApplyProfiles {
public:
    // active indexes modes_ and must be 0 or 1. apply passes the 1-based --mode minus one.
    FileApplyProfiles(std::unique_ptr<TMOUSEPROFILEINFO> mode0, std::unique_ptr<TMOUSEPROFILEINFO> mode1, int active)
        : active_(active)
    {
        modes_[0] = std::move(mode0);
        modes_[1] = std::move(mode1);
    }
    TMOUSEPROFILEINFO& CurrentProfile() override { return *modes_[active_]; }
    // Left empty: the current profile already lives in modes_, and nothing is saved to disk.
    void StoreBackCurrentProfile() override { }
    // Copies the whole profile of mode 0 or 1 into out.
    void ReadModeProfile(int mode, TMOUSEPROFILEINFO& out) override { out = *modes_[mode]; }
    int ActiveMode() const override { return active_; }

private:
    std::unique_ptr<TMOUSEPROFILEINFO> modes_[2];
    int active_;
};

int apply(const GlobalOptions& global, const std::string& mode1File, const std::string& mode2File, int mode, int notice,
    bool verify)
{
    // Both files are loaded while the arguments are evaluated, before OpenDeviceSession, so a bad
    // file fails without touching the device.
    FileApplyProfiles profiles(LoadProfileFile(mode1File), LoadProfileFile(mode2File), mode);
    DeviceSession session = OpenDeviceSession(global);
    auto request = std::make_unique<THIDDataParam>();
    request->UsageAndPage = MouseUsageAndPage;
    if (!session.hid->IsDeviceExist(*request))
        throw BadInput("Please connect your mouse device before apply new settings! ("
            + session.describe(kHidErrorNoDevice) + ")");
    ApplyHooks hooks;
    // The sequence waits in real time between steps.
    hooks.Sequence.pause = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    // Apply and its read-back are one sequence: no other program writes in between, and a mouse
    // that stopped answering during Apply is not asked again for every block.
    const DeviceHold hold = session.hid->HoldDevice();
    // If the hold fails, the error is reported before any step of the sequence has run.
    if (!hold.held())
        throw BadInput("Nothing was written to the mouse: " + session.describe(hold.error()) + ".");
    // --notice was checked to lie in 0..255, so the cast to a byte keeps its value.
    const auto result = ApplyDeviceSequence(*session.hid, profiles, static_cast<std::uint8_t>(notice), hooks);
    if (result.Refused())
        throw BadInput(result.Error.English());
    warn(result.Notes);
    // Read back even after a failed step: the addresses that differ say what the mouse now holds.
    std::optional<VerifyResult> checked;
    // The read-back runs even when result.Written is false, and it compares only the blocks listed
    // in result.Writes.
    if (verify)
        checked = VerifyDeviceWrites(*session.hid, result.Writes);
    // differs stays empty when --verify was not given or when VerifyProblem finds nothing to
    // report.
    const std::string differs
        = checked ? VerifyProblem(*checked, session.describe(checked->FirstError)) : std::string();
    // With three failed steps, the message names the first, then adds " and 2 later steps failed
    // too", and then any read-back difference.
    if (!result.Written)
        throw BadInput("The mouse did not accept all settings: the " + result.FailedSteps.front() + " failed ("
            + session.describe(result.FirstError) + ")"
            + (result.FailedSteps.size() > 1
                    ? " and " + std::to_string(result.FailedSteps.size() - 1) + " later steps failed too"
                    : std::string())
            + ". It may hold a mix of old and new settings: connect it and apply again."
            + (differs.empty() ? std::string() : " " + differs));
    if (!differs.empty())
        throw BadInput(differs);
    // mode and current_cpi_level are printed counting from 1: an internal mode 0 prints as 1.
    nlohmann::ordered_json out { { "written", true }, { "mode", mode + 1 },
        { "current_cpi_level", result.CurrentCPIIndex + 1 } };
    if (checked)
        out["verify"] = VerifyJson(*checked);
    printJson(out);
    return kOk;
}

// vk and extended are added only when VirtualKey is non-negative, so a HID code with no virtual
// key prints as {"hid":n} alone.
nlohmann::ordered_json keyJson(const DecodedKey& k)
{
    nlohmann::ordered_json j { { "hid", k.HidCode } };
    if (k.VirtualKey >= 0) {
        j["vk"] = k.VirtualKey;
        j["extended"] = k.Extended;
    }
    return j;
}

// Every button prints its DeviceCode and three raw params. The known codes add their decoded
// fields, and any other code keeps only the raw ones.
nlohmann::ordered_json setJson(const DecodedSet& d)
{
    nlohmann::ordered_json buttons = nlohmann::ordered_json::array();
    for (const auto& b : d.Buttons) {
        nlohmann::ordered_json j { { "DeviceCode", b.DeviceCode },
            { "params", { b.Params[0], b.Params[1], b.Params[2] } } };
        switch (b.DeviceCode) {
        case kCodeConsumer:
            j["MediaKey"] = b.MediaUsage;
            break;
        case kCodeCombo:
            j["nModifier"] = b.Modifier;
            j["key1"] = keyJson(b.Key1);
            j["key2"] = keyJson(b.Key2);
            break;
        case kCodeSingleKey:
            j["key"] = keyJson(b.Key1);
            break;
        case kCodeMacro:
            j["macro_slot"] = b.MacroSlot;
            j["macro_length"] = b.MacroLength;
            break;
        case kCodeFire:
            j["nLoopCount"] = b.FireCount;
            j["DelyValue"] = b.FireDelay;
            break;
        default:
            break;
        }
        buttons.push_back(j);
    }
    nlohmann::ordered_json levels = nlohmann::ordered_json::array();
    for (const auto& l : d.Levels)
        levels.push_back({ { "State", l.State }, { "code", l.CodeX }, { "code_y", l.CodeY }, { "cpi", l.CPI } });
    nlohmann::ordered_json macros = nlohmann::ordered_json::array();
    for (const auto& m : d.Macros) {
        nlohmann::ordered_json actions = nlohmann::ordered_json::array();
        for (const auto& a : m.Actions) {
            // Each action keeps its raw kind, state and two values. Key, delay and loop actions
            // also add their decoded field.
            nlohmann::ordered_json j { { "kind", a.Kind }, { "state", a.State },
                { "value", { a.Value[0], a.Value[1] } } };
            if (a.Kind == kActionKey)
                j["key"] = keyJson(a.Key);
            else if (a.Kind == kActionDelay)
                j["delay_ms"] = a.DelayMs;
            else if (a.Kind == kActionLoop)
                j["loops"] = a.Loops;
            actions.push_back(j);
        }
        macros.push_back({ { "slot", m.Slot }, { "length", m.Length }, { "actions", actions } });
    }
    const auto& l = d.Light;
    // Key names such as CPILevel and LEDConfig follow the profile's own field names, so a set can
    // be read side by side with a profile.
    return { { "buttons", buttons }, { "CPILevel", d.CPILevel }, { "CurrentCPIIndex", d.CurrentCPIIndex },
        { "levels", levels },
        { "LEDConfig",
            { { "R", l.R }, { "G", l.G }, { "B", l.B }, { "BRIGHT_LEVEL", l.BRIGHT_LEVEL },
                { "BREATH_SPEED", l.BREATH_SPEED }, { "BREATH_SECOND", l.BREATH_SECOND } } },
        { "report_rate_code", d.ReportRateCode }, { "ReportRate", d.ReportRateHz }, { "macros", macros } };
}

int virtualShow(const GlobalOptions& global)
{
    DeviceSession session = OpenDeviceSession(global);
    if (!session.link.virtualMouse)
        throw BadInput("\"virtual show\" needs the virtual mouse: pass --device virtual:STATEFILE or set "
                       "BV_VIRTUAL_MOUSE");
    const auto state = session.link.virtualMouse->state();
    // The shared bytes and both sets are decoded from the same memory snapshot taken by state().
    const auto shared = DecodeSharedBytes(state.memory);
    nlohmann::ordered_json sets = nlohmann::ordered_json::array();
    // Two configuration sets, 0 and 1, are decoded in order.
    for (int s = 0; s < 2; ++s)
        sets.push_back(setJson(*DecodeConfigurationSet(state.memory, s)));
    // The preview carries the first five bytes of a light block.
    std::array<std::uint8_t, 6> previewBlock {};
    // Bytes that the preview does not cover keep their zero from the brace initialiser.
    std::copy(state.preview.begin(), state.preview.end(), previewBlock.begin());
    const auto preview = DecodeLightBlock(previewBlock);
    nlohmann::ordered_json live = nullptr;
    // live stays null unless a preview is shown. BREATH_SECOND is left out here, since the preview
    // does not carry that byte.
    if (state.previewShown)
        live = { { "R", preview.R }, { "G", preview.G }, { "B", preview.B }, { "BRIGHT_LEVEL", preview.BRIGHT_LEVEL },
            { "BREATH_SPEED", preview.BREATH_SPEED } };
    printJson(
        { { "shared",
              { { "set_selector", shared->SetSelector }, { "WheelLedOnOff", shared->WheelLightOn ? 1 : 0 },
                  { "HWVWheelValue", shared->WheelValue }, { "report_rate_byte", state.memory[kAddrReportRate] } } },
            { "sets", sets }, { "live_light", live }, { "settings_notice", { state.notice[0], state.notice[1] } } });
    return kOk;
}

} // namespace

void addImageCommands(CLI::App& app, Action& action, const GlobalOptions& global)
{
    struct Options {
        std::string file, mode1, mode2;
        int set = 0;
        // mode is kept as text, so the CountedFromOne validator sees "0" as written and can give
        // its own message.
        std::string mode = "1";
        int notice = 0;
        bool verify = false;
    };
    auto opts = std::make_shared<Options>();

    auto* enc = app.add_subcommand("encode", "Print the memory writes that put a profile into a configuration set");
    enc->add_option("FILE", opts->file, "Profile file")->required();
    enc->add_option("--set", opts->set, "Configuration set 0 or 1")->check(CLI::Range(0, 1));
    enc->callback([&action, opts] { action = [opts] { return encode(opts->file, opts->set); }; });

    auto* ap = app.add_subcommand("apply", "Write two profiles into the mouse, as Apply in the window does");
    ap->add_option("MODE1", opts->mode1, "Profile file of mode 1")->required();
    ap->add_option("MODE2", opts->mode2, "Profile file of mode 2")->required();
    ap->add_option("--mode", opts->mode, "The active mode afterwards, 1 or 2")->check(CountedFromOne(2, "mode"));
    ap->add_option("--notice", opts->notice, "Second byte of the settings notice (the last chosen profile, 0..255)")
        ->check(CLI::Range(0, 255));
    ap->add_flag("--verify", opts->verify, "Read back every block written and compare");
    ap->callback([&action, &global, opts] {
        action = [&global, opts] {
            // After validation, mode is "1" or "2", so std::stoi minus one gives 0 or 1.
            return apply(global, opts->mode1, opts->mode2, std::stoi(opts->mode) - 1, opts->notice, opts->verify);
        };
    });

    CLI::App* virt = nullptr;
    // The "virtual" group exists already when addDeviceCommands ran first. get_subcommand throws
    // OptionNotFound otherwise, and then the group is created here, so either order of
    // registration works.
    try {
        virt = app.get_subcommand("virtual");
    } catch (const CLI::OptionNotFound&) {
        virt = app.add_subcommand("virtual", "Inspect the virtual mouse");
        virt->require_subcommand(1);
    }
    auto* show = virt->add_subcommand("show", "Print what the virtual mouse holds, decoded, as JSON");
    show->callback([&action, &global] { action = [&global] { return virtualShow(global); }; });
}

} // namespace bv::cli
