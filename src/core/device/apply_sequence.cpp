/*
 * Runs Apply against the mouse and then checks what it holds. DMApplyProfiles forwards the
 * ApplyProfiles calls to a TDM. ApplyDeviceSequence first stores back the working profile and
 * encodes both modes' profiles to test that the mouse can hold them. Under one device hold it then
 * opens the update bracket, reads the CPI level, writes each mode's configuration image and three
 * shared bytes, sends the settings notice and closes the bracket. Every memory write is kept in
 * ApplyResult::Writes, which VerifyDeviceWrites can read back and compare; ProfileSwitchSequence
 * encodes a profile's light block for ProfileButtonSequence.
 */
#include "device/apply_sequence.h"

#include "device/config_image.h"
#include "settings/DMUnit.h"

#include <algorithm>
#include <map>
#include <memory>

namespace bv {

TMOUSEPROFILEINFO& DMApplyProfiles::CurrentProfile()
{
    return FDM.CurrentProfileInfo();
}

void DMApplyProfiles::StoreBackCurrentProfile()
{
    FDM.SaveBackToCurrentProfileInfo();
}

void DMApplyProfiles::ReadModeProfile(int mode, TMOUSEPROFILEINFO& out)
{
    // mode indexes the group's table directly, so it must lie in 0..kModeCount-1; both loops in
    // ApplyDeviceSequence keep to that.
    FDM.ReadProfileInfo(out, FDM.ProfileSettingGroup().ProfileIndexOfProfileGroup[mode]);
}

int DMApplyProfiles::ActiveMode() const
{
    return FDM.ProfileGroupIndex();
}

ApplyResult ApplyDeviceSequence(TuiHIDData& hid, ApplyProfiles& profiles, std::uint8_t notice, const ApplyHooks& hooks)
{
    ApplyResult result;
    auto pause = [&](int ms) {
        if (hooks.Sequence.pause)
            hooks.Sequence.pause(ms);
    };
    // Runs one transfer and records its name when it returns nonzero; FirstError is set only at
    // the first failure, so later failures add names without replacing it.
    auto step = [&](const std::string& name, const auto& send) {
        if (const std::uint32_t r = send(); r != 0) {
            if (result.FailedSteps.empty())
                result.FirstError = r;
            result.FailedSteps.push_back(name);
        }
    };
    // One profile buffer is reused for every mode read in both loops.
    auto profile = std::make_unique<TMOUSEPROFILEINFO>();

    // Refuse before the first byte goes out, so the mouse never holds half a configuration. The
    // working copy is stored back first, so the check sees what will be written.
    profiles.StoreBackCurrentProfile();
    // Only validity is wanted here: these images are thrown away and encoded again below, after
    // the CPI level read from the mouse has been stored into the current profile.
    for (int mode = 0; mode < kModeCount; ++mode) {
        profiles.ReadModeProfile(mode, *profile);
        util::UserText error;
        if (!EncodeConfigurationImage(*profile, &error)) {
            // Modes are numbered from 1 in the message, so a refusal in mode 0 reads "Mode 1:
            // ..."; FailedSteps stays empty and Written false, and Refused() tells this case
            // apart.
            result.Error = error.Prefixed("Mode %1: ", { std::to_string(mode + 1) });
            return result;
        }
    }

    // One Apply is one conversation with the mouse: no other program's request comes between its
    // steps. When another program keeps the mouse too long, nothing is sent.
    const DeviceHold hold = hid.HoldDevice();
    // A failed hold is recorded under the name of the first step, with the hold's error, and
    // nothing has been sent.
    if (!hold.held()) {
        result.FirstError = hold.error();
        result.FailedSteps.push_back("opening update bracket");
        return result;
    }
    step("opening update bracket", [&] { return SendUpdateBracket(hid, 0, 0); });
    // Busy(true) comes only after the opening bracket, and Busy(false) is reached on every path
    // past this point, failed steps included.
    if (hooks.Busy)
        hooks.Busy(true);
    std::int32_t cpiIndex = 0;
    // A failed read is no failed write: level 1 is a safe choice, and the note says so.
    if (ReadCurrentCPIIndex(hid, cpiIndex) != 0)
        result.Notes.push_back({ "The mouse's current DPI level could not be read; level 1 is set.", {} });
    // The level goes into the working copy and is stored back, so the mode profiles read in the
    // loop below carry it into their CPI blocks.
    profiles.CurrentProfile().ConfigInfo.CurrentCPIIndex = cpiIndex;
    profiles.StoreBackCurrentProfile();
    result.CurrentCPIIndex = cpiIndex;

    // Both start at 8, the 125 Hz code, which stays for a mode whose image cannot be encoded.
    std::uint8_t rates[kModeCount] = { 8, 8 };
    for (int mode = 0; mode < kModeCount; ++mode) {
        profiles.ReadModeProfile(mode, *profile);
        pause(100);
        // Checked above; only the CPI level has changed since.
        const auto image = EncodeConfigurationImage(*profile);
        // A mode that fails to encode here has its writes and report rate skipped; the sequence
        // goes on with the other mode.
        if (!image)
            continue;
        const std::string modeName = "Mode " + std::to_string(mode + 1);
        for (const auto& note : image->Notes)
            result.Notes.push_back(note.Prefixed("Mode %1: ", { std::to_string(mode + 1) }));
        pause(0);
        for (TDeviceWrite& w : ConfigurationImageWrites(*image, mode)) {
            // Step names gain the mode prefix, as in "Mode 2 button block", and the write keeps
            // that name so VerifyDeviceWrites reports it the same way.
            w.What = modeName + " " + w.What;
            step(w.What, [&] {
                return WriteDeviceMemory(hid, w.Data.data(), static_cast<std::uint16_t>(w.Data.size()), w.Address);
            });
            // The move comes after step has sent w.Data, so the transfer never sees an emptied
            // buffer; failed writes are kept as well.
            result.Writes.push_back(std::move(w));
        }
        pause(0);
        rates[mode] = image->ReportRate;
        pause(0);
    }
    const auto& current = profiles.CurrentProfile().ConfigInfo;
    // The report-rate byte packs mode 1's code in the high nibble and mode 0's in the low one:
    // mode 0 at 1000 Hz (code 1) and mode 1 at 125 Hz (code 8) give 8 * 16 + 1 = 129. The wheel
    // light comes from the current profile only.
    const TDeviceWrite bytes[] = {
        { kAddrReportRate, { static_cast<std::uint8_t>(rates[1] * 16 + rates[0]) }, "report rates" },
        { kAddrSetSelector, { static_cast<std::uint8_t>(profiles.ActiveMode()) }, "set selector" },
        { kAddrWheelLight, { WheelLightByte(current.HWVWheelValue, current.WheelLedOnOff) }, "wheel light" },
    };
    for (const TDeviceWrite& w : bytes) {
        // Each of these writes is a single byte, so only Data[0] is sent.
        step(w.What, [&] { return WriteDeviceByte(hid, w.Data[0], w.Address); });
        result.Writes.push_back(w);
    }
    pause(0);
    pause(0);
    step("settings notice", [&] { return SendSettingsNotice(hid, 1, notice); });
    if (hooks.Sequence.tellMonitor)
        hooks.Sequence.tellMonitor();
    pause(50);
    step("closing update bracket", [&] { return SendUpdateBracket(hid, 1, 0); });
    if (hooks.Busy)
        hooks.Busy(false);
    // Written is false after any failed step, the hold and the brackets included; Notes and
    // CurrentCPIIndex are filled either way.
    result.Written = result.FailedSteps.empty();
    return result;
}

VerifyResult VerifyDeviceWrites(TuiHIDData& hid, const std::vector<TDeviceWrite>& writes)
{
    VerifyResult result;
    const DeviceHold hold = hid.HoldDevice();
    // Without the hold no read is tried, so every write is listed as unread under the hold's
    // error.
    if (!hold.held()) {
        result.FirstError = hold.error();
        for (const TDeviceWrite& w : writes)
            result.Unread.push_back(w.What);
        return result;
    }
    // What each address should hold now, and which write put it there.
    std::map<std::uint16_t, std::pair<std::uint8_t, std::size_t>> expected;
    // Later writes replace earlier entries: if writes 0 and 3 both cover address 0x40, the map
    // holds write 3's byte with owner 3.
    for (std::size_t i = 0; i < writes.size(); ++i)
        for (std::size_t k = 0; k < writes[i].Data.size(); ++k)
            expected[static_cast<std::uint16_t>(writes[i].Address + k)] = { writes[i].Data[k], i };

    for (std::size_t i = 0; i < writes.size(); ++i) {
        const TDeviceWrite& w = writes[i];
        std::vector<std::uint8_t> read(w.Data.size());
        std::uint32_t error = 0;
        // Reads come in chunks of at most kMaxReadLength, moving on from the write's start
        // address; the first failed chunk stops the loop and leaves the rest unread.
        for (std::size_t done = 0; done < read.size() && error == 0;) {
            const auto length = static_cast<std::uint16_t>(std::min<std::size_t>(read.size() - done, kMaxReadLength));
            error = ReadDeviceMemory(hid, read.data() + done, length, static_cast<std::uint16_t>(w.Address + done));
            done += length;
        }
        // A write whose read failed is only listed as unread and not compared; FirstError is the
        // error of the first such write.
        if (error != 0) {
            if (result.Unread.empty())
                result.FirstError = error;
            result.Unread.push_back(w.What);
            continue;
        }
        for (std::size_t k = 0; k < read.size(); ++k) {
            const auto address = static_cast<std::uint16_t>(w.Address + k);
            // Every address of every write is in the map, so this lookup adds no entry. Bytes
            // owned by a later write are skipped here and checked when that write is read.
            const auto& [value, owner] = expected[address];
            if (owner != i || read[k] == value)
                continue;
            // Neighbouring differing addresses of the same write are merged into one run:
            // differences at 0x10, 0x11 and 0x13 give the runs 0x10 to 0x11 and 0x13 to 0x13.
            if (!result.Differing.empty() && result.Differing.back().What == w.What
                && result.Differing.back().Last + 1 == address)
                result.Differing.back().Last = address;
            else
                result.Differing.push_back({ address, address, w.What });
        }
    }
    return result;
}

std::uint32_t ProfileSwitchSequence(
    TuiHIDData& hid, int profileIndex, std::uint8_t currentGame, const TMOUSECONFIGINFO& profile)
{
    // The light block starts zeroed and is filled from the profile's LED settings before the
    // button sequence sends it.
    TLightBlock light {};
    EncodeLightBlock(profile.LEDConfig, light);
    return ProfileButtonSequence(hid, profileIndex, currentGame, light, profile.HWVWheelValue, profile.WheelLedOnOff);
}

} // namespace bv
