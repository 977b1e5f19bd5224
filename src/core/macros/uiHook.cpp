/*
 * Turns keyboard hook events into three kinds of recording: single keys, key combinations and
 * timed lists of macro keys. Each Record call resets the state its callback reads, then enables
 * the shared hook with a callback bound to this object. That callback reads each event, updates
 * the state, reports through the matching On handler and sets blocked for the events it takes.
 * Starting any recording first disables the hook, so a new recording replaces the callback of one
 * still running. The macro list reaches OnStopRecordKeyboardMacroKey only when that recording is
 * stopped.
 */
#include "macros/uiHook.h"

#include "keys/uiStdCmd.h"

#include <algorithm>

namespace bv {

using platform::kHookFlagExtended;
using platform::kHookFlagReleased;
using platform::ModifierKey;

namespace {

// Only the codes listed here count as modifiers; recordComboKey skips their presses, so a modifier
// never becomes a combination key itself.
bool isModifierKey(std::uint32_t vk)
{
    return (vk >= 0xA0 && vk <= 0xA5) || vk == 0x5B || vk == 0x5C;
}

// 1 for a press, 0 for a release, taken from the release flag of the event.
int stateOf(const TKBDLLHOOKSTRUCT& event)
{
    return (event.flags & kHookFlagReleased) ? 0 : 1;
}

int extendedOf(const TKBDLLHOOKSTRUCT& event)
{
    return (event.flags & kHookFlagExtended) ? 1 : 0;
}

} // namespace

TuiHook::TuiHook(platform::KeyboardHook* hook)
    : FHook(hook)
{
}

// Owner() is compared so that a hook which another TuiHook has taken over is left running.
TuiHook::~TuiHook()
{
    // The hook calls back into this object: it must not outlive it.
    if (FHook && FHook->Owner() == this)
        FHook->Disable();
}

bool TuiHook::DLLLoaded() const
{
    return FHook && FHook->Available();
}

// Disabling first drops any callback left by an earlier recording. Returns false without touching
// the hook when it is not available.
bool TuiHook::startHook(platform::KeyboardHook::Callback callback)
{
    if (!DLLLoaded())
        return false;
    FHook->Disable();
    return FHook->Enable(std::move(callback), this);
}

void TuiHook::stopHook()
{
    if (DLLLoaded())
        FHook->Disable();
}

bool TuiHook::RecordKeyboardSingleKey()
{
    return startHook([this](const TKBDLLHOOKSTRUCT& e, bool& blocked) { recordSingleKey(e, blocked); });
}

void TuiHook::StopRecordKeyboardSingleKey()
{
    stopHook();
}

bool TuiHook::RecordKeyboardComboKey()
{
    // Clearing the last time makes the first key of this session start a new combination instead
    // of joining one left from an earlier session.
    FLastTimeKeyboardCombo.reset();
    return startHook([this](const TKBDLLHOOKSTRUCT& e, bool& blocked) { recordComboKey(e, blocked); });
}

void TuiHook::StopRecordKeyboardComboKey()
{
    stopHook();
    FLastTimeKeyboardCombo.reset();
}

bool TuiHook::RecordKeyboardMacroKeyEx()
{
    // Every field the macro callback reads is reset, so keys held or timed in an earlier session
    // do not carry into this one.
    FLastMacroKey = TKBDLLHOOKSTRUCT {};
    FTotalMacroTime = 0;
    FAllKeyState.fill(0);
    FMacroKeyList.clear();
    return startHook([this](const TKBDLLHOOKSTRUCT& e, bool& blocked) { recordMacroKey(e, blocked); });
}

void TuiHook::StopRecordKeyboardMacroKeyEx()
{
    // The hook is disabled before the list goes to the handler, and the list is cleared after, so
    // the next session starts empty even if the handler keeps no copy.
    stopHook();
    if (OnStopRecordKeyboardMacroKey)
        OnStopRecordKeyboardMacroKey(FMacroKeyList);
    FMacroKeyList.clear();
}

// Every event, press or release, goes to the handler with its key name; the handler decides
// through blocked whether the key goes on.
void TuiHook::recordSingleKey(const TKBDLLHOOKSTRUCT& event, bool& blocked)
{
    if (!OnRecordKeyboardSingleKey)
        return;
    const int extended = extendedOf(event);
    OnRecordKeyboardSingleKey(static_cast<int>(event.vkCode), event.scanCode, stateOf(event), extended,
        GetKeyName(static_cast<int>(event.vkCode), extended), blocked);
}

void TuiHook::recordComboKey(const TKBDLLHOOKSTRUCT& event, bool& blocked)
{
    // Releases and modifier presses return before blocked is set, so they are left as they came;
    // every other press is blocked, even when no text is reported.
    if (!OnRecordKeyboardComboKey || (event.flags & kHookFlagReleased))
        return;
    // The modifiers are read from the key state when the other key comes.
    if (isModifierKey(event.vkCode))
        return;

    TCOMBOKEY& combo = FComboKeyInfo;
    FComboKeyString.clear();
    combo.nModifier = 0;
    // A finished two-key combination is cleared so the next press starts over; a one-key
    // combination is kept so a second key can join it.
    if (combo.nKeyValue1 != 0 && combo.nKeyValue2 != 0) {
        combo.nKeyValue1 = combo.nKeyValue1Extended = 0;
        combo.nKeyValue2 = combo.nKeyValue2Extended = 0;
    }

    std::string modifierText;
    const struct {
        ModifierKey key;
        std::uint16_t bit;
        const char* text;
    } modifiers[] = {
        { ModifierKey::Ctrl, kModifierCtrl, "Ctrl+" },
        { ModifierKey::Alt, kModifierAlt, "Alt+" },
        { ModifierKey::Win, kModifierWin, "Win+" },
        { ModifierKey::Shift, kModifierShift, "Shift+" },
    };
    for (const auto& m : modifiers) {
        if (FHook && FHook->IsModifierDown(m.key)) {
            combo.nModifier |= m.bit;
            modifierText += m.text;
        }
    }

    const auto vk = static_cast<std::uint16_t>(event.vkCode);
    const auto extended = static_cast<std::uint16_t>(extendedOf(event));
    // Unsigned difference: right across the wrap of the tick counter.
    const bool together = FLastTimeKeyboardCombo && event.time - *FLastTimeKeyboardCombo <= kComboKeyWindowMs;
    // Example: A pressed, then B within kComboKeyWindowMs, gives key 1 = A, key 2 = B and the text
    // "A+B" after any held modifiers. A again within the window only updates A's extended flag. A
    // third key within the window, or any key after it, starts a new combination with that key
    // alone.
    if (together && combo.nKeyValue1 == 0) {
        combo.nKeyValue1 = vk;
        combo.nKeyValue1Extended = extended;
    } else if (together && combo.nKeyValue2 == 0) {
        if (combo.nKeyValue1 == vk) {
            combo.nKeyValue1Extended = extended;
            combo.nKeyValue2 = combo.nKeyValue2Extended = 0;
        } else {
            combo.nKeyValue2 = vk;
            combo.nKeyValue2Extended = extended;
        }
    } else if (!together) {
        combo.nKeyValue1 = vk;
        combo.nKeyValue1Extended = extended;
        combo.nKeyValue2 = combo.nKeyValue2Extended = 0;
    }
    // Taken on every counted press, so the window runs from the latest key, not from the first.
    FLastTimeKeyboardCombo = event.time;

    std::string text = GetKeyName(combo.nKeyValue1, combo.nKeyValue1Extended);
    // Appended in two steps: GCC 12 at -O3 takes "+" + name for an overlapping copy (-Wrestrict).
    if (combo.nKeyValue2 != 0) {
        text += '+';
        text += GetKeyName(combo.nKeyValue2, combo.nKeyValue2Extended);
    }
    // Nothing is reported while no first key is set or its name is empty.
    if (combo.nKeyValue1 != 0 && !text.empty()) {
        FComboKeyString = modifierText + text;
        OnRecordKeyboardComboKey(combo.nKeyValue1, combo.nKeyValue1Extended, combo.nKeyValue2, combo.nKeyValue2Extended,
            combo.nModifier, FComboKeyString);
    }
    blocked = true;
}

void TuiHook::recordMacroKey(const TKBDLLHOOKSTRUCT& event, bool& blocked)
{
    // Once the list holds more than kMacroRecordingLimit entries, further events are neither
    // recorded nor blocked.
    if (!OnRecordKeyboardMacroKeyEx || FMacroKeyList.size() > kMacroRecordingLimit)
        return;
    // Codes outside the key-state table are not keys of the table; 0 marks "no key yet".
    if (event.vkCode == 0 || event.vkCode >= FAllKeyState.size())
        return;

    const int state = stateOf(event);
    const int extended = extendedOf(event);
    const std::uint32_t sameKeyBits = kHookFlagExtended | kHookFlagReleased;
    bool delayDue = false;
    // The first event of a session only starts the clock. A repeat of the last press (same key,
    // same extended and release bits, a press) only updates the elapsed time. Any other event
    // takes its delay from the last counted event and becomes the new reference. Example: A
    // pressed at 1000, repeats at 1400 and 1450, released at 1600: one delay of 600 is stored
    // before the release.
    if (FLastMacroKey.vkCode == 0) {
        FLastMacroKey = event;
        FTotalMacroTime = 0;
    } else if (event.vkCode == FLastMacroKey.vkCode
        && (event.flags & sameKeyBits) == (FLastMacroKey.flags & sameKeyBits) && state == 1) {
        // Auto-repeat of the held key: the delay keeps counting from its first press.
        FTotalMacroTime = event.time - FLastMacroKey.time;
    } else {
        FTotalMacroTime = event.time - FLastMacroKey.time;
        FLastMacroKey = event;
        // Clearing the down mark here lets the check below record the release.
        if (state == 0)
            FAllKeyState[event.vkCode] = 0;
        delayDue = true;
    }

    // A zero gap adds no delay entry; a longer one is capped at kMacroDelayMax before the cast to
    // 16 bits.
    if (delayDue && FTotalMacroTime > 0) {
        FTotalMacroTime = std::min(FTotalMacroTime, kMacroDelayMax);
        TMACROKEYHOOK delay;
        delay.nKeyType = kMacroHookDelay;
        delay.nKeyValue = static_cast<std::uint16_t>(FTotalMacroTime);
        FMacroKeyList.push_back(delay);
    }

    // A press of a key already marked down is not recorded again, so only its first press and its
    // release enter the list. The handler hears of each recorded key along with the list so far.
    if (FAllKeyState[event.vkCode] == 0) {
        if (state == 1)
            FAllKeyState[event.vkCode] = 1;
        TMACROKEYHOOK key;
        key.nKeyType = kMacroHookKey;
        key.nKeyState = static_cast<std::uint16_t>(state);
        key.nKeyValue = static_cast<std::uint16_t>(event.vkCode);
        key.nKeyValueExtended = static_cast<std::uint16_t>(extended);
        FMacroKeyList.push_back(key);
        OnRecordKeyboardMacroKeyEx(kMacroHookKey, static_cast<int>(event.vkCode), state, extended, event.time,
            FTotalMacroTime, GetKeyName(static_cast<int>(event.vkCode), extended), state == 1 ? "Down" : "Up",
            FMacroKeyList);
    }
    blocked = true;
}

} // namespace bv
