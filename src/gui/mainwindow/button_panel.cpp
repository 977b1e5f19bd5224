/*
 * Builds the mouse picture with its nine slots and links each slot to a pop-up function menu. A
 * chosen item becomes a ButtonFunction, through a capture dialog for keys, and is written into the
 * current profile by the session's EditCurrentRecord; the affected captions are then redrawn.
 * Button slots are stored by tag in FConfigButtonSet and wheel slots in FWheelConfigButtonSet. The
 * slot a menu was opened for is kept in FPlaceButtonTag or FPlaceWheelButtonTag until the choice
 * arrives, so the click handlers set it before showing the menu.
 */
#include "mainwindow/button_panel.h"

#include "dialogs/Dialogs.h"
#include "keys/uiStdCmd.h"
#include "mainwindow/button_captions.h"
#include "mainwindow/button_menus.h"
#include "mainwindow/slot_leaders.h"
#include "session/profile_session.h"
#include "settings/DMUnit.h"
#include "settings/record_text.h"
#include "toolkit/caption_button.h"
#include "toolkit/function_menu.h"
#include "toolkit/picture.h"
#include "toolkit/translation.h"
#include "toolkit/widget_makers.h"
#include "ui/button_functions.h"

#include <QEvent>

#include <optional>
#include <utility>

namespace bv::gui {

namespace {

/// Shows a button slot's hint each time the pointer enters it, so it follows the slot's function.
class SlotHintFilter final : public QObject {
public:
    // Parented to the panel, so the filter is deleted with the panel rather than with the button
    // it watches.
    SlotHintFilter(ButtonPanel& panel, int slot)
        : QObject(&panel)
        , FPanel(panel)
        , FSlot(slot)
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Enter)
            FPanel.SetButtonHint(FSlot);
        // The event is never swallowed: the button still gets its enter event.
        return QObject::eventFilter(watched, event);
    }

private:
    ButtonPanel& FPanel;
    int FSlot;
};

// Row height of the three slot pop-ups, applied through their custom menu parameters.
constexpr std::int32_t kMenuRowHeight = 30;

/// Takes a capture dialog's record; false when it was cancelled.
template <typename Record> bool take(Record& out, const std::optional<Record>& answer)
{
    // The record is overwritten only on an answer; on cancel it keeps what it held.
    if (answer)
        out = *answer;
    return answer.has_value();
}

} // namespace

ButtonPanel::ButtonPanel(PanelContext context, QWidget* area, MenuTree& buttonMenu, const MenuTree& primaryButtonMenu,
    const MenuTree& wheelMenu, const QFont& itemFont)
    : QObject(area)
    , FContext(std::move(context))
    , uiMenuEx1(buttonMenu)
    , uiMenuExLRBUTTON(primaryButtonMenu)
    , uiMenuEx2(wheelMenu)
    , FItemFont(itemFont)
{
    setObjectName("ButtonPanel");
    // The mouse, seen from above, with its nine slots around it.
    const QRect mouse(151, 114, 160, 320);
    ImageMouse = new LitPicture("mouse", area);
    ImageMouse->setObjectName("ImageMouse");
    ImageMouse->setGeometry(mouse);

    // The leader layer covers the slots and the picture so lines can be drawn from each slot to
    // its anchor.
    FSlotLeaders = new SlotLeaders(area);
    FSlotLeaders->setGeometry(0, 56, 456, 470);

    struct SlotPlace {
        const char* Name;
        const char* Caption;
        bool Wheel;
        int Tag;
        bool Left;
        int CentreY;
        QPoint Anchor; // in the picture's own coordinates
    };
    // Left puts a slot at x 16, otherwise 326, and CentreY is its vertical centre: BtnSet1 gets
    // the rectangle (16, 121, 120, 30). Tag is the index in the button or wheel array.
    const SlotPlace places[] = {
        { "BtnSet1", "1.Default", false, 0, true, 136, { 50, 58 } },
        { "BtnSet8", "8.Default", true, 0, true, 186, { 80, 44 } },
        { "BtnSet6", "6.Default", false, 5, true, 236, { 80, 104 } },
        { "BtnSet4", "4.Default", false, 3, true, 286, { 12, 146 } },
        { "BtnSet5", "5.Default", false, 4, true, 336, { 11, 186 } },
        { "BtnSet2", "2.Default", false, 1, false, 136, { 110, 58 } },
        { "BtnSet3", "3.Default", false, 2, false, 186, { 80, 62 } },
        { "Btnset9", "9.Default", true, 1, false, 236, { 80, 80 } },
        { "BtnSet7", "7.Default", false, 6, false, 286, { 80, 124 } },
    };
    for (const SlotPlace& s : places) {
        const QRect place(s.Left ? 16 : 326, s.CentreY - 15, 120, 30);
        CaptionButton* b = MakeButton(area, s.Name, s.Caption, "MySlotBtn", place);
        b->setProperty("tag", s.Tag);
        // The anchor is moved from picture to layer coordinates: BtnSet1 gives (151+50, 114+58) −
        // (0, 56) = (201, 116).
        FSlotLeaders->AddLeader(b, mouse.topLeft() + s.Anchor - FSlotLeaders->pos());
        (s.Wheel ? FWheelConfigButtonSet : FConfigButtonSet)[s.Tag] = b;
    }

    uiMenuEx1Popup = new FunctionMenu(area);
    uiMenuExLRBUTTONPopup = new FunctionMenu(area);
    uiMenuEx2Popup = new FunctionMenu(area);
    uiMenuEx1Popup->setObjectName("uiMenuEx1Popup");
    uiMenuExLRBUTTONPopup->setObjectName("uiMenuExLRBUTTONPopup");
    uiMenuEx2Popup->setObjectName("uiMenuEx2Popup");
    for (FunctionMenu* popup : { uiMenuEx1Popup, uiMenuExLRBUTTONPopup, uiMenuEx2Popup }) {
        popup->Menu().UseCustomMenuParams = true;
        popup->Menu().Parameters.ItemHeight = kMenuRowHeight;
    }

    // Tags 0 and 1 go through BtnSet1Click, the others through BtnSet3Click; both end in the same
    // handler.
    for (int s = 0; s < kGameButtonCount; ++s) {
        CaptionButton* b = FConfigButtonSet[s];
        b->installEventFilter(new SlotHintFilter(*this, s));
        if (s <= 1)
            connect(b, &QPushButton::clicked, this, [this, s] { BtnSet1Click(s); });
        else
            connect(b, &QPushButton::clicked, this, [this, s] { BtnSet3Click(s); });
    }
    for (int w = 0; w < 2; ++w)
        connect(FWheelConfigButtonSet[w], &QPushButton::clicked, this, [this, w] { BtnSet8Click(w); });
}

void ButtonPanel::BuildMacroSubMenu()
{
    gui::BuildMacroSubMenu(uiMenuEx1, DM().CurrentProfileInfo().MacroKeyInfoList);
}

void ButtonPanel::SetButtonCaption(int slot, std::int64_t id)
{
    if (slot < 0 || slot >= int(FConfigButtonSet.size()) || !FConfigButtonSet[slot])
        return;
    const TBUTTONFUNCINFO& entry = DM().CurrentProfileInfo().ConfigInfo.ButtonFuncInfo[slot];
    SetPlainText(FConfigButtonSet[slot], QString::fromStdString(ButtonCaption(uiMenuEx1, entry, id)));
    // Called after the text is set, since NameSlot reads the button's text.
    NameSlot(FConfigButtonSet[slot], slot + 1);
}

void ButtonPanel::SetWheelButtonCaption(int slot, std::int64_t id)
{
    if (slot < 0 || slot >= int(FWheelConfigButtonSet.size()) || !FWheelConfigButtonSet[slot])
        return;
    SetPlainText(FWheelConfigButtonSet[slot], QString::fromStdString(WheelCaption(uiMenuEx2, id)));
    // Wheel slots are numbered after the button slots, from kGameButtonCount + 1.
    NameSlot(FWheelConfigButtonSet[slot], kGameButtonCount + 1 + slot);
}

void ButtonPanel::NameSlot(QAbstractButton* button, int number)
{
    // "Button 4: Copy" for a screen reader: the caption's own number prefix ("4.") is dropped.
    QString function = button->text();
    // For number 4 and text "4.Copy" the function becomes "Copy"; a text without that prefix is
    // used whole.
    const QString prefix = QString::number(number) + '.';
    if (function.startsWith(prefix))
        function.remove(0, prefix.size());
    button->setAccessibleName(NameAndValue(Tr(util::UserText { "Button %1", { std::to_string(number) } }), function));
}

void ButtonPanel::Refresh()
{
    // The macro sub-menu is rebuilt first so the button menu matches the profile now shown.
    BuildMacroSubMenu();
    const TMOUSECONFIGINFO& c = DM().CurrentProfileInfo().ConfigInfo;
    // Bounded by both the profile's button count and the slot count, so a profile with fewer
    // buttons leaves the remaining captions as they were.
    for (int s = 0; s < c.ButtonCount && s < kGameButtonCount; ++s)
        SetButtonCaption(s, SlotMenuID(c.ButtonFuncInfo[s]));
    for (int w = 0; w < 2; ++w)
        SetWheelButtonCaption(w, SlotMenuID(c.VWheelButtonFuncInfo[w]));
}

void ButtonPanel::ShowSlotMenu(FunctionMenu& popup, const MenuTree& tree, QWidget* target, const TBUTTONFUNCINFO& slot,
    void (ButtonPanel::*chosen)(std::uint32_t))
{
    popup.SetItemFont(FItemFont); // follows the language
    // The pop-ups are children of the window, and a destroyed menu drops its handler.
    ShowMenuTree(popup, tree, target, SlotMenuID(slot), [this, chosen](std::optional<std::uint32_t> id) {
        if (id)
            (this->*chosen)(*id);
    });
}

void ButtonPanel::BtnSet1Click(int tag)
{
    BtnSet3Click(tag);
}

void ButtonPanel::BtnSet3Click(int tag)
{
    if (tag < 0 || tag >= kGameButtonCount || !FConfigButtonSet[tag])
        return;
    // Remembered for AssignButtonFunction, which runs when the menu reports its choice.
    FPlaceButtonTag = tag;
    // Tags 0 and 1 use the primary-button menu, yet both menus report to uiMenuEx1ItemsClick.
    const bool primary = tag <= 1;
    ShowSlotMenu(primary ? *uiMenuExLRBUTTONPopup : *uiMenuEx1Popup, primary ? uiMenuExLRBUTTON : uiMenuEx1,
        FConfigButtonSet[tag], DM().CurrentProfileInfo().ConfigInfo.ButtonFuncInfo[tag],
        &ButtonPanel::uiMenuEx1ItemsClick);
}

void ButtonPanel::BtnSet8Click(int tag)
{
    if (tag < 0 || tag > 1 || !FWheelConfigButtonSet[tag])
        return;
    FPlaceWheelButtonTag = tag;
    ShowSlotMenu(*uiMenuEx2Popup, uiMenuEx2, FWheelConfigButtonSet[tag],
        DM().CurrentProfileInfo().ConfigInfo.VWheelButtonFuncInfo[tag], &ButtonPanel::uiMenuEx2ItemsClick);
}

// A choice in a slot's menu counts as a change even when its dialog was cancelled.
void ButtonPanel::uiMenuEx1ItemsClick(std::uint32_t id)
{
    AssignButtonFunction(id);
    FContext.Changed();
}

void ButtonPanel::uiMenuEx2ItemsClick(std::uint32_t id)
{
    AssignWheelFunction(id);
    FContext.Changed();
}

void ButtonPanel::AssignButtonFunction(std::uint32_t id)
{
    const int s = FPlaceButtonTag;
    if (s < 0 || s >= kGameButtonCount)
        return;
    // Only non-primary slots open the macro manager for this ID.
    if (s > 1 && id == kMacroManagerMenuID) {
        OpenMacroManager(s);
        return;
    }

    // The dialogs work on a copy: Cancel leaves the slot as it was.
    const TMOUSEPROFILEINFO& profile = DM().CurrentProfileInfo();
    const TBUTTONFUNCINFO& entry = profile.ConfigInfo.ButtonFuncInfo[s];
    ButtonFunction f { id };
    Dialogs* dialogs = FContext.UserDialogs;
    QWidget* parent = FContext.Window;
    // IDs without a dialog count as answered; for key IDs a missing Dialogs counts as cancelled.
    bool answered = true;
    if (s > 1) {
        switch (id) {
        case kMenuSingleKey:
            answered = dialogs && take(f.SingleKey, dialogs->EditSingleKey(parent, entry.SingleKey));
            break;
        case kMenuComboKey:
            answered = dialogs && take(f.ComboKey, dialogs->EditComboKey(parent, entry.ComboKey));
            break;
        case kMenuFireKey:
            answered
                = dialogs && take(f.FireKey, dialogs->EditFireKey(parent, FireKeyProposal(entry, profile.ConfigInfo)));
            break;
        default:
            // A macro item's index is its ID's offset from kMacroMenuIDBase.
            if (ParentMenuOf(id) == kMenuMacro)
                FCurrentMacro = int(id - kMacroMenuIDBase);
        }
    }
    if (!answered)
        return;

    ButtonAssignment r;
    // The lambda's result tells the session whether the record was changed.
    FContext.Session->EditCurrentRecord([&](TMOUSEPROFILEINFO& p) {
        r = bv::AssignButtonFunction(p, s, f);
        return r.Assigned();
    });
    if (!r.Assigned()) {
        WarnRefusal(r.Refusal);
        return;
    }
    // When the assignment reports another primary slot, that slot is shown as a plain click.
    if (r.OtherPrimary >= 0)
        SetButtonCaption(r.OtherPrimary, kMenuClick);
    SetButtonCaption(s, r.MenuID);
}

void ButtonPanel::OpenMacroManager(int slot)
{
    const TMOUSEPROFILEINFO& profile = DM().CurrentProfileInfo();
    // Preselects the manager on the macro this slot holds, found by its name.
    FCurrentMacro = MacroIndexOfName(profile.MacroKeyInfoList, profile.ConfigInfo.ButtonFuncInfo[slot].MacroKeyInfo);
    const int index = DM().ProfileIndex();
    // With an index out of range the previous macro path is kept.
    if (TDM::IsProfileIndexInRange(index))
        FMacroPath = RecordText(DM().ProfileSettingGroup().ProfileSettingList[index].MacroPath);
    if (!FContext.UserDialogs)
        return;
    // The manager is told the slot's 1-based number.
    const auto edited = FContext.UserDialogs->EditMacros(
        FContext.Window, profile.MacroKeyInfoList, FCurrentMacro, FMacroPath, slot + 1);
    if (!edited)
        return;

    FCurrentMacro = edited->CurrentMacro;
    bool refused = false;
    FContext.Session->EditCurrentRecord([&](TMOUSEPROFILEINFO& current) {
        current.MacroKeyInfoList = edited->Macros;
        // The other buttons follow their macros first, so the limit counts the macros as they now are.
        FollowMacroList(current);
        // A negative current macro, such as after the manager's list emptied, disables the slot
        // instead of assigning.
        switch (FCurrentMacro < 0 ? MacroAssignment::NoSuchMacro : AssignMacro(current, slot, FCurrentMacro)) {
        case MacroAssignment::Assigned:
            break;
        case MacroAssignment::TooManyMacros:
            refused = true;
            break;
        case MacroAssignment::NoSuchMacro:
            DisableButtonFunction(current.ConfigInfo.ButtonFuncInfo[slot]);
            break;
        }
        // Always true: the new macro list is stored even when the slot's assignment was refused.
        return true;
    });
    // A full refresh, since other slots may have followed renamed or removed macros.
    Refresh();
    // The warning comes after the edit and refresh, so the slots already show the stored state.
    if (refused)
        WarnRefusal(TooManyMacrosText());
}

void ButtonPanel::WarnRefusal(const util::UserText& why)
{
    // Without dialogs a refusal is dropped silently.
    if (FContext.UserDialogs)
        FContext.UserDialogs->ShowMessageDialog(FContext.Window, Tr("Warning!"), Tr(why), QString());
}

void ButtonPanel::AssignWheelFunction(std::uint32_t id)
{
    const int w = FPlaceWheelButtonTag;
    if (w < 0 || w > 1)
        return;
    // A wheel change counts like any other (OK stores it, Cancel asks), though only the profile
    // keeps it: the mouse's image has no wheel entries.
    bool assigned = false;
    FContext.Session->EditCurrentRecord([&](TMOUSEPROFILEINFO& p) {
        // Only a successful assignment updates the caption below.
        assigned = bv::AssignWheelFunction(p.ConfigInfo.VWheelButtonFuncInfo[w], id);
        return assigned;
    });
    if (assigned)
        SetWheelButtonCaption(w, id);
}

void ButtonPanel::ShowLight(const TLEDCONFIG& led)
{
    // BREATH_SPEED 1 gives the longest period (4000), 3 the shortest (1200), and any other value
    // 2500.
    int period = 0; // a breath, by the profile's speed
    switch (led.BREATH_SPEED) {
    case 1:
        period = 4000;
        break;
    case 3:
        period = 1200;
        break;
    default:
        period = 2500;
        break;
    }
    // A brightness of 0 passes an invalid colour, which turns the light off.
    ImageMouse->SetLight(led.BRIGHT_LEVEL != 0 ? QColor(led.R, led.G, led.B) : QColor(), period);
}

void ButtonPanel::SetButtonHint(int slot)
{
    if (slot < 0 || slot >= kGameButtonCount || !FConfigButtonSet[slot])
        return;
    const TBUTTONFUNCINFO& entry = DM().CurrentProfileInfo().ConfigInfo.ButtonFuncInfo[slot];
    QString hint;
    // Rows other than single key, combination and macro leave the hint empty, clearing an earlier
    // one.
    if (entry.nMenuRow == kSingleKeyMenuRow)
        hint = Tr("Single Key") + ": <"
            + QString::fromStdString(GetKeyName(entry.SingleKey.nKeyValue1, entry.SingleKey.nKey1Extended)) + ">";
    else if (entry.nMenuRow == kComboKeyMenuRow)
        hint = Tr("Combo Key") + ": " + QString::fromStdString(ComboKeyText(entry.ComboKey));
    else if (entry.nMenuRow == kMacroMenuRow)
        hint = QString::fromStdString(MacroFunctionText(entry)); // the slot may show the name cut
    FConfigButtonSet[slot]->setToolTip(hint);
}

} // namespace bv::gui
