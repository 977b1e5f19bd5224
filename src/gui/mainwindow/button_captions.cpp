/*
 * Turns a slot's stored function into the short text its button shows: a translated menu caption,
 * a single key or combination in angle brackets, or "Macro<name>". Lengths are measured and cut in
 * UTF-16 units rather than in UTF-8 bytes, then converted back.
 */
#include "mainwindow/button_captions.h"

#include "keys/uiStdCmd.h"
#include "settings/record_text.h"
#include "ui/uiLanguage.h"
#include "util/utf16.h"

namespace bv::gui {

namespace {

// A combination longer than 12 units keeps its first 9 and gains "...", so a 13-unit text becomes
// 12 units and one of 12 is left whole.
constexpr std::size_t kLongestCombo = 12;
constexpr std::size_t kComboCut = 9;
// A slot holds "Macro<" and ">" with a name of this many characters; longer names end in "…".
constexpr std::size_t kLongestSlotMacroName = 8;

} // namespace

// Without a named second key the result has no brackets; with one, modifiers and first key are
// wrapped together with it, as "<" + modifiers + first + "+" + second + ">".
std::string ComboKeyText(const TCOMBOKEYINFO& combo)
{
    std::string text = GetModifierText(combo.nModifier);
    const std::string first = GetKeyName(combo.nKeyValue1, combo.nKey1Extended);
    if (!first.empty())
        text += first;
    const std::string second = GetKeyName(combo.nKeyValue2, combo.nKey2Extended);
    if (!second.empty())
        text = "<" + text + "+" + second + ">";
    return text;
}

std::string ButtonCaption(const MenuTree& buttonMenu, const TBUTTONFUNCINFO& entry, std::int64_t id)
{
    // The single-key and combination branches replace this caption only when the entry's menu row
    // agrees with the ID, and only with a non-empty text; a macro ID always replaces it.
    std::string text = id <= 0 ? std::string() : Translate(buttonMenu.CaptionOfID(id));
    if (id == kMenuSingleKey) {
        if (entry.nMenuRow == kSingleKeyMenuRow)
            text = "<" + GetKeyName(entry.SingleKey.nKeyValue1, entry.SingleKey.nKey1Extended) + ">";
    } else if (id == kMenuComboKey) {
        if (entry.nMenuRow == kComboKeyMenuRow) {
            std::u16string combo = util::utf8ToUtf16(ComboKeyText(entry.ComboKey));
            if (combo.size() > kLongestCombo)
                combo = combo.substr(0, kComboCut) + u"...";
            if (!combo.empty())
                text = util::utf16ToUtf8(combo);
        }
    } else if (ParentMenuOf(id) == kMenuMacro || id == kMenuMacro) {
        // The macro's name says which one it is; its number in the list did not.
        std::u16string name = util::utf8ToUtf16(RecordText(entry.MacroKeyInfo.szMacroName));
        // A 10-unit name keeps its first 7 units plus the ellipsis, 8 in all.
        if (name.size() > kLongestSlotMacroName)
            name = name.substr(0, kLongestSlotMacroName - 1) + u"\u2026";
        text = Translate("Macro") + "<" + util::utf16ToUtf8(name) + ">";
    }
    return text;
}

std::string MacroFunctionText(const TBUTTONFUNCINFO& entry)
{
    return Translate("Macro") + "<" + RecordText(entry.MacroKeyInfo.szMacroName) + ">";
}

std::string WheelCaption(const MenuTree& wheelMenu, std::int64_t id)
{
    return id <= 0 ? std::string() : Translate(wheelMenu.CaptionOfID(id));
}

std::int64_t SlotMenuID(const TBUTTONFUNCINFO& entry)
{
    return entry.MenuID != 0 ? std::int64_t(entry.MenuID) : FunctionMenuIDOfRow(entry.nMenuRow);
}

} // namespace bv::gui
