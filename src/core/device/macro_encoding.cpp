/*
 * Encodes a profile's macros into the mouse's macro area. BuildMacroSlotList gives each distinct
 * macro the buttons play a slot, in first-seen order. EncodeMacroArea writes each listed macro
 * that has a slot as 3-byte action records with an optional loop marker, and stores its byte
 * length in the area's length table. MacroDeviceLength gives the same length the button block
 * carries, and MacroAreaLength reads it back when the writes are built.
 */
#include "device/macro_encoding.h"

#include "keys/uiStdCmd.h"
#include "settings/record_text.h"

#include <algorithm>
#include <cstring>

namespace bv {

std::vector<std::uint16_t> BuildMacroSlotList(const TMOUSEPROFILEINFO& profile, int entries)
{
    std::vector<std::uint16_t> slots;
    // Buttons playing macros 5, 2 and 5 give [5, 2]; only entries whose FuncKind is the macro kind
    // count.
    entries = std::clamp(entries, 0, kButtonSlots);
    for (int i = 0; i < entries; ++i) {
        const TBUTTONFUNCINFO& b = profile.ConfigInfo.ButtonFuncInfo[i];
        if (b.FuncKind != kFuncKindMacro)
            continue;
        const std::uint16_t number = b.MacroKeyInfo.nMacroIndex;
        if (std::find(slots.begin(), slots.end(), number) == slots.end())
            slots.push_back(number);
    }
    return slots;
}

const TMACROKEYINFO* ListedMacro(const TMOUSEPROFILEINFO& profile, std::uint16_t number)
{
    const auto& list = profile.MacroKeyInfoList;
    // When a number is listed twice, the later entry is returned; the result is nullptr when no
    // counted entry matches.
    const TMACROKEYINFO* found = nullptr;
    for (int m = 0; m < std::min<int>(list.nMacroInfoCount, kMacroListSlots); ++m)
        if (list.MacroInfos[m].nMacroIndex == number)
            found = &list.MacroInfos[m];
    return found;
}

int MacroDeviceActionCount(const TMACROKEYINFO& macro)
{
    return std::clamp<int>(macro.MacroListCount, 0, kMacroActionsMax);
}

bool MacroDeviceHasLoopMarker(const TMACROKEYINFO& macro)
{
    // A full slot has no room for the marker; the macro then plays once.
    return macro.nLoopCount != 0 && MacroDeviceActionCount(macro) < kMacroActionsMax;
}

int MacroDeviceLength(const TMACROKEYINFO& macro)
{
    // Three bytes per action plus one record for the loop marker: 4 actions with a loop count give
    // 3 * 5 = 15.
    return 3 * (MacroDeviceActionCount(macro) + (MacroDeviceHasLoopMarker(macro) ? 1 : 0));
}

std::array<std::uint8_t, 3> EncodeMacroAction(const TMACROKEY& action)
{
    std::array<std::uint8_t, 3> r { 0, 0, 0 };
    // Only states 0 and 1 are encoded; any other state gives an all-zero record.
    if (action.nKeyState > 1)
        return r;
    // Byte 0 holds the action type in its low 7 bits and the state in the top bit: type 1 with
    // state 1 gives 129.
    r[0] = static_cast<std::uint8_t>((action.nKeyType & 0x7F) + 128 * action.nKeyState);
    switch (action.nKeyType) {
    case kActionKey:
        // A consumer usage, or one beyond a byte, would name another keyboard key.
        r[1] = GetKeyboardHidByte(action.VALUE1, action.VALUE2);
        r[2] = action.VALUE2;
        break;
    case kActionDelay: {
        // The delay is read as 16 bits from VALUE1 (low) and VALUE2 (high), converted by
        // MouseDelayUnits and written back low byte first.
        const unsigned units = MouseDelayUnits(action.VALUE1 + 256u * action.VALUE2);
        r[1] = static_cast<std::uint8_t>(units & 0xFF);
        r[2] = static_cast<std::uint8_t>(units >> 8);
        break;
    }
    default:
        r[1] = action.VALUE1;
        r[2] = action.VALUE2;
        break;
    }
    return r;
}

std::uint32_t MacroAreaLength(const TMacroArea& area, int slot)
{
    if (slot < 0 || slot >= kMacroSlotCount)
        return 0;
    const std::uint8_t* p = area.data() + kMacroAreaLengthsOffset + 4 * slot;
    // Lengths are 32-bit little-endian, four bytes per slot; a slot outside 0..kMacroSlotCount-1
    // reads as 0.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8
        | static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void SetMacroAreaLength(TMacroArea& area, int slot, std::uint32_t length)
{
    if (slot < 0 || slot >= kMacroSlotCount)
        return;
    std::uint8_t* p = area.data() + kMacroAreaLengthsOffset + 4 * slot;
    // Low byte first, so 15 is stored as 0F 00 00 00; a slot out of range is ignored.
    for (int b = 0; b < 4; ++b)
        p[b] = static_cast<std::uint8_t>(length >> (8 * b));
}

void EncodeMacroArea(const TMOUSEPROFILEINFO& profile, TMacroArea& area, std::vector<util::UserText>* notes)
{
    // The zero fill leaves every unused slot with length 0, which ConfigurationImageWrites skips.
    area.fill(0);
    // Ten entries are searched here and eight in EncodeButtonBlock. The list is in first-seen
    // order, so macros from the first eight entries get the same slot index in both.
    const auto slots = BuildMacroSlotList(profile, 10);
    const auto& list = profile.MacroKeyInfoList;
    const int count = std::min<int>(list.nMacroInfoCount, kMacroListSlots);
    for (int m = 0; m < count; ++m) {
        const TMACROKEYINFO& macro = list.MacroInfos[m];
        const auto it = std::find(slots.begin(), slots.end(), macro.nMacroIndex);
        if (it == slots.end())
            continue;
        const auto s = static_cast<int>(it - slots.begin());
        // Macros past the fifth can only come from entries that no device button plays.
        if (s >= kMacroSlotCount)
            continue;
        SetMacroAreaLength(area, s, static_cast<std::uint32_t>(MacroDeviceLength(macro)));
        std::uint8_t* slot = area.data() + kMacroSlotSize * s;
        const int actions = MacroDeviceActionCount(macro);
        for (int k = 0; k < actions; ++k) {
            const TMACROKEY& a = macro.MacroList[k];
            const auto rec = EncodeMacroAction(a);
            std::memcpy(slot + 3 * k, rec.data(), 3);
            // Only the press record is checked, so a key with no keyboard byte is noted once
            // rather than again for its release.
            if (notes && a.nKeyType == kActionKey && a.nKeyState == 1 && HasNoKeyboardByte(a.VALUE1, a.VALUE2))
                notes->push_back({ "Macro \"%1\": the key %2 cannot be sent as a keyboard key; nothing is sent for it.",
                    { RecordText(macro.szMacroName), GetKeyName(a.VALUE1, a.VALUE2) } });
        }
        if (MacroDeviceHasLoopMarker(macro)) {
            // The marker record is type 7 followed by the low 16 bits of the loop count, low byte
            // first.
            slot[3 * actions] = 7;
            slot[3 * actions + 1] = static_cast<std::uint8_t>(macro.nLoopCount & 0xFF);
            slot[3 * actions + 2] = static_cast<std::uint8_t>(macro.nLoopCount >> 8);
        } else if (macro.nLoopCount != 0 && notes) {
            notes->push_back(
                { "Macro \"%1\" fills its slot with 128 actions, so the mouse plays it once instead of %2 times.",
                    { RecordText(macro.szMacroName), std::to_string(macro.nLoopCount) } });
        }
    }
}

} // namespace bv
