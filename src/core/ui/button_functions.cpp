/*
 * Turns a chosen menu item, captured key, combination, fire setting or macro into the fields of a
 * profile's button entry (TBUTTONFUNCINFO), and checks those choices first. Each assignment ends
 * in setRow, which writes the entry's menu row, function kind and menu ID together with the device
 * code taken from that row of FunctionMenuTable. AssignButtonFunction is the entry point for a
 * slot. It keeps the two primary buttons to click and right-click, and it sends macros through
 * AssignMacro, which limits how many distinct macros are assigned. It builds any other function on
 * a copy of the slot and writes the copy back only when nothing refused it. FollowMacroList
 * re-links macro buttons by name after the profile's macro list changes.
 */
#include "ui/button_functions.h"

#include "device/shortcut_tables.h"
#include "keys/uiStdCmd.h"
#include "macros/macro_name.h"
#include "settings/record_text.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>

namespace bv {

namespace {

/// The row that a menu item of the table has, -1 when it has none. Unlike FunctionMenuRowOfID,
/// an unknown ID never passes for a row.
int rowOf(std::uint32_t id)
{
    const std::int64_t row = FunctionMenuRowOfID(id);
    // The row must lie inside the table and its entry must carry this very ID, so a row that
    // FunctionMenuRowOfID yields for an ID the table does not hold becomes -1.
    return row >= 0 && row < kFunctionMenuRows && FunctionMenuTable[std::size_t(row)].MenuID == id ? int(row) : -1;
}

void setRow(TBUTTONFUNCINFO& entry, int row, std::uint32_t id, std::uint8_t kind)
{
    entry.nMenuRow = std::uint16_t(row);
    entry.FuncKind = kind;
    entry.MenuID = id;
    // The device code always comes from the table row, so row must be a valid index of
    // FunctionMenuTable; callers pass rowOf's non-negative result or a fixed row constant.
    entry.DeviceCode = FunctionMenuTable[std::size_t(row)].DeviceCode;
}

bool inRange(std::uint32_t id, std::uint32_t first, int count)
{
    // Half-open range [first, first + count): inRange(5, 3, 2) covers 3 and 4 only and is false.
    return id >= first && id < first + std::uint32_t(count);
}

int macroCount(const TMACROKEYINFOLIST& list)
{
    // A stored count larger than the MacroInfos slots is cut to kMacroListSlots, so indexes below
    // this value stay inside the array.
    return std::min<int>(list.nMacroInfoCount, kMacroListSlots);
}

void setMacro(TBUTTONFUNCINFO& entry, const TMACROKEYINFOLIST& list, int index)
{
    entry.MacroKeyInfo = list.MacroInfos[index];
    // The copy records its own list position, and the menu ID is the macro base plus that index:
    // index 2 gets kMacroMenuIDBase + 2.
    entry.MacroKeyInfo.nMacroIndex = std::uint16_t(index);
    setRow(entry, kMacroMenuRow, kMacroMenuIDBase + std::uint32_t(index), kFuncKindMacro);
}

} // namespace

bool AssignMenuFunction(TBUTTONFUNCINFO& entry, std::uint32_t id)
{
    // An ID without a row of its own returns false before anything is written; on every false
    // return below, the entry is likewise left as it was.
    const int row = rowOf(id);
    if (row < 0)
        return false;
    const std::uint32_t firstBasic = SubmenuID(kMenuBasic, 1);
    const std::uint32_t firstAdvanced = SubmenuID(kMenuAdvanced, 1);
    const std::uint32_t firstMedia = SubmenuID(kMenuMedia, 1);
    // Both ends are inclusive: the count is last minus first plus one, covering kMenuClick through
    // kMenuBackward.
    if (inRange(id, kMenuClick, kMenuBackward - kMenuClick + 1)) {
        setRow(entry, row, id, kFuncKindMouse);
    } else if (inRange(id, kMenuDPISwitch, kMenuDPIDown - kMenuDPISwitch + 1)) {
        setRow(entry, row, id, kFuncKindDPI);
    } else if (id == kMenuDisable) {
        // Disabling clears the media key, so the button carries an empty consumer code rather than
        // the code of an earlier media function.
        entry.MediaKey = {};
        setRow(entry, row, id, kFuncKindConsumer);
    } else if (inRange(id, firstBasic, kBasicShortcutItems) || inRange(id, firstAdvanced, kAdvancedShortcutItems)) {
        // Shortcut submenus number their items from 1, so SubmenuID(kMenuBasic, 1) asks
        // GetBasicShortcut for index 0; a failed lookup refuses the item before the entry changes.
        TCOMBOKEYINFO combo {};
        const bool basic = inRange(id, firstBasic, kBasicShortcutItems);
        if (!(basic ? GetBasicShortcut(int(id - firstBasic), combo)
                    : GetAdvancedShortcut(int(id - firstAdvanced), combo)))
            return false;
        entry.ComboKey = combo;
        setRow(entry, row, id, kFuncKindCombo);
    } else if (inRange(id, firstMedia, kMediaKeyItems)) {
        THID_CODE_INFO media {};
        if (!GetMediaKey(int(id - firstMedia), media))
            return false;
        // Only the two key values of the media row are kept; the third field is always zeroed.
        entry.MediaKey = { media.nKeyValue1, media.nKeyValue2, 0 };
        setRow(entry, row, id, kFuncKindConsumer);
    } else {
        return false; // the items that need a dialog or a macro
    }
    return true;
}

std::uint32_t MediaMenuIDOfKey(int vk, int ext)
{
    // Only consumer keys are looked for in the media menu; for any other key, 0 means "no menu
    // item".
    if (!IsConsumerKey(vk, ext))
        return 0;
    const int usage = GetKeyHidCode(vk, ext);
    // The first media row whose first key value equals the key's HID usage wins, and its ID uses
    // the 1-based item number: a match in row 2 gives SubmenuID(kMenuMedia, 3). A usage of 0
    // matches nothing.
    for (int row = 0; row < kMediaKeyItems; ++row) {
        THID_CODE_INFO media {};
        if (GetMediaKey(row, media) && media.nKeyValue1 == usage && usage != 0)
            return SubmenuID(kMenuMedia, 1 + std::uint32_t(row));
    }
    return 0;
}

bool AssignCapturedKey(TBUTTONFUNCINFO& entry, const TSINGLEKEYINFO& key, std::uint32_t* menuID)
{
    // A consumer key that the media menu lists is stored as that menu item, and menuID, when
    // given, reports the media item instead of the single-key item.
    if (const std::uint32_t media = MediaMenuIDOfKey(key.nKeyValue1, key.nKey1Extended)) {
        if (!AssignMenuFunction(entry, media))
            return false;
        if (menuID)
            *menuID = media;
        return true;
    }
    // A consumer key with no media item cannot go out as a single key, so it is refused with the
    // entry untouched.
    if (IsConsumerKey(key.nKeyValue1, key.nKey1Extended))
        return false;
    AssignSingleKey(entry, key);
    if (menuID)
        *menuID = kMenuSingleKey;
    return true;
}

void AssignSingleKey(TBUTTONFUNCINFO& entry, const TSINGLEKEYINFO& key)
{
    entry.SingleKey = key;
    setRow(entry, kSingleKeyMenuRow, kMenuSingleKey, kFuncKindSingleKey);
}

void AssignComboKey(TBUTTONFUNCINFO& entry, const TCOMBOKEYINFO& combo)
{
    entry.ComboKey = combo;
    setRow(entry, kComboKeyMenuRow, kMenuComboKey, kFuncKindCombo);
}

void AssignFireKey(TBUTTONFUNCINFO& entry, const TFIREKEYINFO& fire)
{
    entry.FireKey = fire;
    setRow(entry, kFireKeyMenuRow, kMenuFireKey, kFuncKindFire);
}

TFIREKEYINFO FireKeyProposal(const TBUTTONFUNCINFO& entry, const TMOUSECONFIGINFO& config)
{
    TFIREKEYINFO fire = entry.FireKey;
    // A delay of 0 is taken as a fire key never set up, so delay and loop count come from the
    // profile's FireKeySpeed and FireKeyCount; a set delay keeps the entry's own values, count
    // included.
    if (fire.DelyValue == 0) {
        fire.DelyValue = std::uint16_t(config.FireKeySpeed);
        fire.nLoopCount = std::uint16_t(config.FireKeyCount);
    }
    return fire;
}

void DisableButtonFunction(TBUTTONFUNCINFO& entry)
{
    entry.MediaKey = {};
    setRow(entry, kDisableMenuRow, 0, kFuncKindConsumer);
}

int AssignPrimaryButton(TMOUSECONFIGINFO& config, int slot, std::uint32_t id)
{
    // Only slots 0 and 1 and only the click and right-click items are taken; -1 tells the caller
    // that no other button changed.
    if ((slot != 0 && slot != 1) || (id != kMenuClick && id != kMenuRightClick))
        return -1;
    TBUTTONFUNCINFO& entry = config.ButtonFuncInfo[slot];
    entry.FuncKind = kFuncKindMouse;
    entry.nMenuRow = std::uint16_t(rowOf(id));
    entry.MenuID = id;
    entry.DeviceCode = FunctionMenuTable[entry.nMenuRow].DeviceCode;
    // Giving a slot the left click leaves the other primary button alone.
    if (id != kMenuRightClick)
        return -1;
    // The other primary button takes the left click; its kind is left as it was.
    const int other = 1 - slot;
    TBUTTONFUNCINFO& click = config.ButtonFuncInfo[other];
    click.nMenuRow = kClickMenuRow;
    click.MenuID = kMenuClick;
    click.DeviceCode = FunctionMenuTable[kClickMenuRow].DeviceCode;
    return other;
}

int CountAssignedMacros(const TMOUSECONFIGINFO& config)
{
    std::set<std::uint16_t> macros;
    // Only the first kMacroCountedButtons entries are counted, and the set holds macro indexes, so
    // one macro on two buttons counts once.
    for (int i = 0; i < kMacroCountedButtons; ++i)
        if (config.ButtonFuncInfo[i].FuncKind == kFuncKindMacro)
            macros.insert(config.ButtonFuncInfo[i].MacroKeyInfo.nMacroIndex);
    return int(macros.size());
}

MacroAssignment AssignMacro(TMOUSEPROFILEINFO& profile, int slot, int macroIndex)
{
    TMOUSECONFIGINFO& config = profile.ConfigInfo;
    // Only a macro of the list can be put on a button; a stale menu ID must not read past it.
    if (slot < 0 || slot >= kButtonSlots || macroIndex < 0 || macroIndex >= macroCount(profile.MacroKeyInfoList))
        return MacroAssignment::NoSuchMacro;
    // The slot is saved so that a macro pushing the count over the limit can be undone in full.
    const TBUTTONFUNCINFO before = config.ButtonFuncInfo[slot];
    setMacro(config.ButtonFuncInfo[slot], profile.MacroKeyInfoList, macroIndex);
    // The count is taken after the change, so it includes the new macro; putting a macro that
    // another button already has on this slot never raises it.
    if (CountAssignedMacros(config) <= kMaxAssignedMacros)
        return MacroAssignment::Assigned;
    config.ButtonFuncInfo[slot] = before;
    return MacroAssignment::TooManyMacros;
}

int MacroIndexOfName(const TMACROKEYINFOLIST& list, const TMACROKEYINFO& macro)
{
    // Names are compared only among the first macroCount entries; the first match gives the index,
    // and no match gives -1.
    for (int i = 0; i < macroCount(list); ++i)
        if (MacroNamesEqual(list.MacroInfos[i], macro))
            return i;
    return -1;
}

void FollowMacroList(TMOUSEPROFILEINFO& profile)
{
    TMOUSECONFIGINFO& config = profile.ConfigInfo;
    // A damaged count must not reach past the slots.
    const int buttons = std::clamp<int>(config.ButtonCount, 0, kButtonSlots);
    for (int i = 0; i < buttons; ++i) {
        TBUTTONFUNCINFO& entry = config.ButtonFuncInfo[i];
        if (entry.nMenuRow != kMacroMenuRow)
            continue;
        // The macro is found again by name, not by its stored index, so a macro that moved in the
        // list is followed to its new position.
        const int k = MacroIndexOfName(profile.MacroKeyInfoList, entry.MacroKeyInfo);
        if (k < 0) {
            // A button whose macro name is no longer in the list is disabled, so it never points
            // at another list entry.
            DisableButtonFunction(entry);
            continue;
        }
        // Copy, index and menu ID are refreshed; row, kind and device code stay as they were.
        entry.MacroKeyInfo = profile.MacroKeyInfoList.MacroInfos[k];
        entry.MacroKeyInfo.nMacroIndex = std::uint16_t(k);
        entry.MenuID = kMacroMenuIDBase + std::uint32_t(k);
    }
}

bool AssignWheelFunction(TBUTTONFUNCINFO& entry, std::uint32_t id)
{
    // Wheel IDs run from 1 to kWheelMenuItems and map to the row one lower, so ID 1 is row 0; the
    // device code is not touched.
    if (!inRange(id, 1, kWheelMenuItems))
        return false;
    entry.nMenuRow = std::uint16_t(id - 1);
    entry.FuncKind = kFuncKindMouse;
    entry.MenuID = id;
    return true;
}

std::optional<util::UserText> SingleKeyProblem(const TSINGLEKEYINFO& key)
{
    // A consumer key passes only when MediaMenuIDOfKey finds a media item for it, which is how
    // AssignCapturedKey then stores it.
    if (IsConsumerKey(key.nKeyValue1, key.nKey1Extended) && MediaMenuIDOfKey(key.nKeyValue1, key.nKey1Extended) == 0)
        return util::UserText { "The mouse cannot send the key %1.",
            { GetKeyName(key.nKeyValue1, key.nKey1Extended) } };
    return std::nullopt;
}

std::optional<util::UserText> ComboKeyProblem(const TCOMBOKEYINFO& combo)
{
    // No key at all is taken: it is what the dialog holds when OK comes before any key.
    for (const auto& [vk, ext] : { std::pair<int, int> { combo.nKeyValue1, combo.nKey1Extended },
             std::pair<int, int> { combo.nKeyValue2, combo.nKey2Extended } }) {
        // A key value of 0 skips the consumer check, so an empty key field passes it.
        if (vk != 0 && IsConsumerKey(vk, ext))
            return util::UserText { "The mouse cannot send the key %1.", { GetKeyName(vk, ext) } };
        // The key of a combination must not itself be a modifier; modifiers belong in nModifier.
        if (IsModifierKeyCode(vk))
            return util::UserText { "%1 is a modifier key: use it as a modifier of the combination, not as its key.",
                { GetKeyName(vk, ext) } };
    }
    // nModifier is compared by value with the union of the four flags, and any value above that
    // union is refused.
    if (combo.nModifier > (kModifierAlt | kModifierCtrl | kModifierShift | kModifierWin))
        return util::UserText { "A combination's modifiers are Alt, Ctrl, Shift and Win.", {} };
    return std::nullopt;
}

std::optional<util::UserText> FireKeyProblem(const TFIREKEYINFO& fire)
{
    auto outside = [](int v) { return v < kFireValueMin || v > kFireValueMax; };
    if (outside(fire.nLoopCount) || outside(fire.DelyValue))
        return util::UserText { "The fire key takes %1 to %2 clicks with a delay of %1 to %2 ms.",
            { std::to_string(kFireValueMin), std::to_string(kFireValueMax) } };
    return std::nullopt;
}

util::UserText TooManyMacrosText()
{
    return { "You can assign macros to buttons shall not exceed 5 .", {} };
}

ButtonAssignment AssignButtonFunction(TMOUSEPROFILEINFO& profile, int slot, const ButtonFunction& f)
{
    ButtonAssignment result;
    // MenuID starts as the requested item; a captured media key later replaces it with the media
    // item actually stored.
    result.MenuID = f.MenuID;
    // refuse sets the reason and returns the result so far, so a refusal still carries the menu
    // ID.
    auto refuse = [&result](util::UserText why) {
        result.Refusal = std::move(why);
        return result;
    };
    if (slot < 0 || slot >= kGameButtonCount)
        return refuse({ "There is no button %1.", { std::to_string(slot + 1) } });
    TMOUSECONFIGINFO& config = profile.ConfigInfo;
    // Slots 0 and 1 take only click or right-click; giving one of them right-click moves the left
    // click to the other, which is reported in OtherPrimary.
    if (slot <= 1) {
        if (f.MenuID != kMenuClick && f.MenuID != kMenuRightClick)
            return refuse({ "Button %1 can only click or right-click, so the mouse always has a left click.",
                { std::to_string(slot + 1) } });
        result.OtherPrimary = AssignPrimaryButton(config, slot, f.MenuID);
        return result;
    }
    // The index is the offset from the macro base, so kMacroMenuIDBase + 3 asks for list entry 3,
    // and the message below names it as macro 4.
    if (f.MenuID >= kMacroMenuIDBase && ParentMenuOf(f.MenuID) == kMenuMacro) {
        const int index = int(f.MenuID - kMacroMenuIDBase);
        switch (AssignMacro(profile, slot, index)) {
        case MacroAssignment::Assigned:
            return result;
        case MacroAssignment::TooManyMacros:
            return refuse(TooManyMacrosText());
        case MacroAssignment::NoSuchMacro:
            break;
        }
        return refuse({ "The profile has no macro %1.", { std::to_string(index + 1) } });
    }

    // Everything below works on a copy; every refusal returns before the slot is written, so a
    // refused choice leaves the button as it was.
    TBUTTONFUNCINFO entry = config.ButtonFuncInfo[slot];
    switch (f.MenuID) {
    case kMenuSingleKey:
        // SingleKeyProblem runs first, so a consumer key without a media item gets the message
        // naming it; the refusal after AssignCapturedKey covers a media item that
        // AssignMenuFunction then refuses.
        if (auto why = SingleKeyProblem(f.SingleKey))
            return refuse(std::move(*why));
        if (!AssignCapturedKey(entry, f.SingleKey, &result.MenuID))
            return refuse({ "The mouse cannot send the key %1.",
                { GetKeyName(f.SingleKey.nKeyValue1, f.SingleKey.nKey1Extended) } });
        break;
    case kMenuComboKey:
        if (auto why = ComboKeyProblem(f.ComboKey))
            return refuse(std::move(*why));
        AssignComboKey(entry, f.ComboKey);
        break;
    case kMenuFireKey:
        if (auto why = FireKeyProblem(f.FireKey))
            return refuse(std::move(*why));
        AssignFireKey(entry, f.FireKey);
        break;
    default:
        if (!AssignMenuFunction(entry, f.MenuID))
            return refuse({ "Menu item %1 cannot be given to a button.", { std::to_string(f.MenuID) } });
    }
    config.ButtonFuncInfo[slot] = entry;
    return result;
}

} // namespace bv
