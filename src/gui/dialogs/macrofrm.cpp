/*
 * The Macro Manager edits a copy of a profile's macro list held in FMacroClass and records new
 * actions through the keyboard hook. EditMacros calls the setters for list, index, folder and
 * target button, then FillMacroList, and only then exec. The list box, the action tree and the
 * option boxes are always redrawn from FMacroClass, not edited in place. FInitlizing is set while
 * controls are filled, so their change signals write nothing back. A recording shows live rows and
 * is stored into the current macro when it stops. OK writes the macro files; every other way out
 * asks before edits are dropped.
 */
#include "dialogs/macrofrm.h"

#include "dialogs/capture_dialog.h"
#include "dialogs/macrocreat.h"
#include "keys/uiStdCmd.h"
#include "macros/macro_name.h"
#include "toolkit/caption_button.h"
#include "toolkit/images.h"
#include "toolkit/number_box.h"
#include "toolkit/row_height.h"
#include "toolkit/screen_cursors.h"
#include "toolkit/translation.h"
#include "toolkit/widget_makers.h"
#include "ui/macro_list_edits.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QTreeWidget>

#include <algorithm>
#include <cstring>

namespace bv::gui {

namespace {

constexpr QSize kMacroWindowSize(780, 600);
// Tag values that tell the shared start/stop handler which button was pressed.
constexpr int kStartTag = 0;
constexpr int kStopTag = 1;
// The highest loop count the box allows; a stored count of 0 means looping is off.
constexpr int kLoopMax = 255;
constexpr int kRowHeight = 24;

// The editor's buttons are never pressed by Enter.
CaptionButton* button(QWidget* parent, const char* name, const QString& caption, const QString& style, QRect place)
{
    CaptionButton* b = MakeButton(parent, name, caption, style, place);
    b->setAutoDefault(false);
    return b;
}

NumberBox* numberBox(QWidget* parent, const char* name, int minimum, int maximum, QRect place)
{
    auto* n = new NumberBox(parent);
    n->setObjectName(name);
    n->SetLimits(minimum, maximum, 1);
    n->setGeometry(place);
    return n;
}

int actionValue(const TMACROKEY& a)
{
    // The two fields combine as low and high parts. For example, VALUE1 232 with VALUE2 3 gives
    // 232 + 768 = 1000.
    return a.VALUE1 + 256 * a.VALUE2;
}

} // namespace

TFrmMacro::TFrmMacro(Dialogs& dialogs, platform::KeyboardHook* hook, QWidget* parent)
    : FramelessDialog(kMacroWindowSize, parent)
    , FDialogs(dialogs)
    , FKeyHook(hook)
{
    setObjectName("FrmMacro");
    SetSourceText(this, "Macro Manager");
    createControls();

    connect(BtnMin, &QPushButton::clicked, this, [this] {
        // Minimize acts on the parent's top-level window, so the program goes down as a whole.
        // With no parent, only the editor is minimized.
        QWidget* main = parentWidget() ? parentWidget()->window() : this;
        main->showMinimized();
    });
    // Close goes through reject, which asks first when there are edits.
    connect(BtnClose, &QPushButton::clicked, this, &TFrmMacro::reject);
    connect(ListBoxMacroList, &QListWidget::itemSelectionChanged, this, &TFrmMacro::ListBoxMacroListChange);
    connect(IMGMACROLISTSCROLLUP, &QPushButton::clicked, this,
        [this] { ListBoxMacroList->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub); });
    connect(IMGMACROLISTSCROLLDOWN, &QPushButton::clicked, this,
        [this] { ListBoxMacroList->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd); });
    connect(BSBTNNEWMACRO, &QPushButton::clicked, this, &TFrmMacro::BSBTNNEWMACROClick);
    connect(BSBTNDELETEMACRO, &QPushButton::clicked, this, &TFrmMacro::BSBTNDELETEMACROClick);
    for (CaptionButton* b : { BtnMacroStart, BtnMacroStop })
        connect(b, &QPushButton::clicked, this, [this, b] { BtnMacroStartStopClick(b); });
    connect(BtnAutoDelay, &QCheckBox::toggled, this, &TFrmMacro::BtnAutoDelayChange);
    connect(BtnCustomDelay, &QCheckBox::toggled, this, &TFrmMacro::BtnCustomDelayChange);
    connect(BtnMacroLoop, &QCheckBox::toggled, this, &TFrmMacro::BtnMacroLoopChange);
    // Each change of the loop count is written into the current macro at once, except while the
    // controls are being filled.
    connect(BoxMacroLoop, &QSpinBox::valueChanged, this, [this] {
        if (!FInitlizing)
            StoreLoopValue();
    });
    connect(ListBoxMacroKey, &QTreeWidget::itemDoubleClicked, this,
        [this](QTreeWidgetItem* item) { ListBoxMacroKeyDblClick(item); });
    // Moving the current row records which action is selected, so RenderMacroActions can select it
    // again after a redraw.
    connect(ListBoxMacroKey, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (FInitlizing || !item)
            return;
        if (TuiActionsClass* actions = FMacroClass.CurrentMacroAction())
            actions->SetActionIndex(item->data(0, kActionRowIndexRole).toInt());
    });
    connect(BtnOK, &QPushButton::clicked, this, &TFrmMacro::BtnOKClick);
    connect(BtnCANCEL, &QPushButton::clicked, this, &TFrmMacro::BtnCANCELClick);

    // Only the key list is used: each hook event redraws the live rows from the whole recording so
    // far.
    FKeyHook.OnRecordKeyboardMacroKeyEx
        = [this](int, int, int, int, std::uint32_t, std::uint32_t, const std::string&, const std::string&,
              const TMacroKeyHookList& KeyList) { RecordKeyboardMacroKeyEx(KeyList); };
    // The stop callback carries the final list, which becomes the stored recording.
    FKeyHook.OnStopRecordKeyboardMacroKey = [this](const TMacroKeyHookList& list) { StopRecordKeyboardMacroKey(list); };

    ApplyScreenCursors(this);
}

TFrmMacro::~TFrmMacro() = default;

void TFrmMacro::createControls()
{
    MakeDialogBanner(this, 732);

    BtnMin = button(this, "BtnMin", {}, "MyTitleBtn", QRect(708, 12, 28, 28));
    BtnMin->setIcon(ProgramIcon("minimize"));
    BtnClose = button(this, "BtnClose", {}, "MyCloseBtn", QRect(742, 12, 28, 28));
    BtnClose->setIcon(ProgramIcon("close"));
    for (auto* b : { BtnMin, BtnClose }) {
        b->setIconSize(QSize(14, 14));
        b->setFocusPolicy(Qt::NoFocus);
    }

    LabelTitle = MakeLabel(this, "LabelTitle", "Macro Manager", QRect(24, 58, 400, 30), "title");

    // The macros.
    MakeLabel(this, "LabelMacroName", "Macro Name:", QRect(24, 98, 190, 22));
    IMGMACROLISTSCROLLUP = button(this, "IMGMACROLISTSCROLLUP", {}, "MyTitleBtn", QRect(222, 96, 24, 24));
    IMGMACROLISTSCROLLUP->setIcon(ProgramIcon("arrow_up"));
    IMGMACROLISTSCROLLDOWN = button(this, "IMGMACROLISTSCROLLDOWN", {}, "MyTitleBtn", QRect(250, 96, 24, 24));
    IMGMACROLISTSCROLLDOWN->setIcon(ProgramIcon("arrow_down"));
    ListBoxMacroList = new QListWidget(this);
    ListBoxMacroList->setObjectName("ListBoxMacroList");
    ListBoxMacroList->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBoxMacroList->setGeometry(24, 124, 250, 270);
    ListBoxMacroList->setIconSize(QSize(16, 16));
    ListBoxMacroList->setLayoutDirection(Qt::LeftToRight);
    SetRowHeight(ListBoxMacroList, kRowHeight);

    BSBTNNEWMACRO = button(this, "BSBTNNEWMACRO", "New", "MyBottomBtn", QRect(24, 404, 119, 32));
    BSBTNDELETEMACRO = button(this, "BSBTNDELETEMACRO", "Delete", "MyBottomBtn", QRect(155, 404, 119, 32));
    // Delete starts disabled; FillMacroList enables it when a macro is selected.
    BSBTNDELETEMACRO->setEnabled(false);

    MakeLabel(this, "LabelSelect", "Select:", QRect(24, 448, 250, 22));
    TextBoxSelectedMacroName = new QLineEdit(this);
    TextBoxSelectedMacroName->setObjectName("TextBoxSelectedMacroName");
    TextBoxSelectedMacroName->setProperty("bvRole", "namebox");
    // The name box only shows the selected macro's name and cannot be edited.
    TextBoxSelectedMacroName->setEnabled(false);
    TextBoxSelectedMacroName->setGeometry(24, 472, 250, 30);

    // The actions of the selected macro.
    MakeLabel(this, "LabelActionEditor", "Macro Action Editor:", QRect(298, 98, 300, 22));
    BtnMacroStart = button(this, "BtnMacroStart", {}, "MyRecordBtn", QRect(672, 94, 40, 26));
    BtnMacroStart->setText(QStringLiteral("\u25CF"));
    // BtnMacroStartStopClick reads the Tag property to tell the two buttons apart.
    BtnMacroStart->setProperty("Tag", kStartTag);
    BtnMacroStop = button(this, "BtnMacroStop", {}, "MyRecordBtn", QRect(716, 94, 40, 26));
    BtnMacroStop->setText(QStringLiteral("\u25A0"));
    BtnMacroStop->setProperty("Tag", kStopTag);
    // Stop is enabled only while a recording runs.
    BtnMacroStop->setEnabled(false);
    for (auto* b : { BtnMacroStart, BtnMacroStop }) {
        // Both buttons show a pressed state, which StartRecording and StopRecording set and clear
        // with setChecked.
        b->SetStaysPressed(true);
        b->setFocusPolicy(Qt::NoFocus);
    }

    ListBoxMacroKey = new QTreeWidget(this);
    ListBoxMacroKey->setObjectName("ListBoxMacroKey");
    ListBoxMacroKey->setRootIsDecorated(false);
    ListBoxMacroKey->setUniformRowHeights(true);
    ListBoxMacroKey->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBoxMacroKey->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListBoxMacroKey->setHeaderLabels({ Tr("Status"), Tr("Button"), Tr("Elapsed time (ms)") });
    ListBoxMacroKey->header()->setSectionsMovable(false);
    ListBoxMacroKey->setColumnWidth(0, 80);
    ListBoxMacroKey->setColumnWidth(1, 210);
    ListBoxMacroKey->setGeometry(298, 124, 458, 250);
    SetRowHeight(ListBoxMacroKey, kRowHeight);

    // The delay editor sits on the tree's viewport so it can be laid over a row's third column. It
    // stays hidden until a delay row is double-clicked.
    TextEditDelay = new QLineEdit(ListBoxMacroKey->viewport());
    TextEditDelay->setObjectName("TextEditDelay");
    // At most nine digits, so any typed value fits a long long before CommitDelayEdit clamps it.
    TextEditDelay->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,9}"), TextEditDelay));
    TextEditDelay->hide();
    // The event filter commits on Enter, cancels on Escape and hides the editor when it loses
    // focus.
    TextEditDelay->installEventFilter(this);

    LabelAllDelayTime = MakeLabel(this, "LabelAllDelayTime", {}, QRect(298, 380, 230, 22), "muted");
    lableTotalActions = MakeLabel(this, "lableTotalActions", {}, QRect(528, 380, 228, 22), "muted");
    lableTotalActions->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Shown only when a recording was cut short for having too many actions.
    LayoutActionsFull = MakeLabel(this, "LayoutActionsFull", "Reached Max", QRect(528, 402, 228, 20), "alert");
    LayoutActionsFull->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LayoutActionsFull->hide();

    // Recording options.
    BtnAutoDelay = MakeCheck(this, "BtnAutoDelay", "Record delays between action", QRect(298, 428, 300, 24));
    // Recorded delays are on by default; the default-delay box stays off until its check is
    // ticked.
    BtnAutoDelay->setChecked(true);
    BtnCustomDelay = MakeCheck(this, "BtnCustomDelay", "Insert default delay", QRect(298, 458, 300, 24));
    // The default delay runs from kMacroDelayMin up to 65535, the largest value a 16-bit delay
    // holds.
    NumBoxDelay = numberBox(this, "NumBoxDelay", kMacroDelayMin, 65535, QRect(610, 456, 100, 28));
    NumBoxDelay->SetValue(kMacroDelayMin);
    NumBoxDelay->setSingleStep(10); // the mouse's steps
    NumBoxDelay->setEnabled(false);
    MakeLabel(this, "LabelDelayMs", "ms", QRect(716, 456, 40, 28), "muted");
    BtnMacroLoop = MakeCheck(this, "BtnMacroLoop", "Number of loops(1-255)", QRect(298, 490, 300, 24));
    BoxMacroLoop = numberBox(this, "BoxMacroLoop", 1, kLoopMax, QRect(610, 488, 100, 28));
    BoxMacroLoop->SetValue(1);
    BoxMacroLoop->setEnabled(false);

    MakeRule(this, QRect(24, 532, 732, 1));
    const OkCancelButtons okCancel = MakeOkCancel(this, "BtnOK", "BtnCANCEL", QPoint(520, 550), EnterKey::LeftToDialog);
    BtnOK = okCancel.Ok;
    BtnCANCEL = okCancel.Cancel;
    // Filled by ShowOkEffect when a target button is set.
    LabelOkEffect = MakeLabel(this, "LabelOkEffect", {}, QRect(24, 546, 484, 40), "muted");
    LabelOkEffect->setWordWrap(true);
}

// ---- opening ---------------------------------------------------------------------

void TFrmMacro::SetMacroKeyInfoList(const TMACROKEYINFOLIST& list)
{
    // Result starts from this copy and lets FMacroClass write its own state over it.
    FGivenList = std::make_unique<TMACROKEYINFOLIST>(list);
    // Counts out of range are clamped by the model; the profile loader has told the user of them.
    FMacroClass.SetMacroKeyInfoList(list);
    // The baseline for HasEdits is taken through Result after the model has clamped the list. An
    // untouched list therefore compares equal even when the model adjusted counts.
    FUneditedList = std::make_unique<TMACROKEYINFOLIST>(Result().Macros);
}

void TFrmMacro::SetTargetButton(int number)
{
    FTargetButton = number;
    // The label is refreshed at once, so the effect shows before the first selection.
    ShowOkEffect();
}

bool TFrmMacro::HasEdits() const
{
    // A running recording counts as an edit even before anything is stored.
    if (FRecording)
        return true;
    // Before a list is set there is nothing to compare with, so nothing counts as edited.
    if (!FUneditedList)
        return false;
    const MacroEditorResult now = Result();
    return std::memcmp(&now.Macros, FUneditedList.get(), sizeof(TMACROKEYINFOLIST)) != 0;
}

void TFrmMacro::ShowOkEffect()
{
    // The button gets the selected macro on OK; saying so before keeps OK from surprising.
    if (FTargetButton <= 0) {
        LabelOkEffect->clear();
        return;
    }
    const auto& macros = FMacroClass.MacroKeyInfos();
    const int current = FMacroClass.MacroListIndex();
    // An index of -1, or one past the end, gives the "turns off" text instead of a macro name.
    if (current >= 0 && current < static_cast<int>(macros.size()))
        SetPlainText(LabelOkEffect,
            Tr(util::UserText { "OK gives button %1 the macro \"%2\".",
                { std::to_string(FTargetButton), MacroName(macros[static_cast<std::size_t>(current)]) } }));
    else
        SetPlainText(LabelOkEffect,
            Tr(util::UserText { "OK turns button %1 off: no macro is selected.", { std::to_string(FTargetButton) } }));
}

void TFrmMacro::SetMacroListIndex(int index)
{
    // Only the model is set here; the list box follows when FillMacroList runs.
    FMacroClass.SetMacroListIndex(index);
}

MacroEditorResult TFrmMacro::Result() const
{
    MacroEditorResult result;
    // Without a given list, the result starts from an empty one and takes only what the model
    // writes into it.
    if (FGivenList)
        result.Macros = *FGivenList;
    else
        result.Macros = TMACROKEYINFOLIST {};
    FMacroClass.GetMacroKeyInfoList(result.Macros);
    result.CurrentMacro = FMacroClass.MacroListIndex();
    return result;
}

// ---- the macro list --------------------------------------------------------------

void TFrmMacro::FillMacroList()
{
    // Signals from clearing and refilling the list are ignored through FInitlizing, so they cannot
    // change the current index.
    FInitlizing = true;
    ListBoxMacroList->clear();
    // The list box is disabled first and enabled again only when there are macros and no recording
    // runs.
    ListBoxMacroList->setEnabled(false);
    BSBTNDELETEMACRO->setEnabled(false);
    // With no macros the action side is cleared here, and RenderMacroActions is not called.
    if (FMacroClass.IsEmpty()) {
        ListBoxMacroKey->clear();
        TextBoxSelectedMacroName->clear();
        ShowTotals(0, 0);
        ShowOkEffect();
        FInitlizing = false;
        return;
    }
    ListBoxMacroList->setEnabled(!FRecording);
    for (const TMACROKEYINFO& macro : FMacroClass.MacroKeyInfos())
        new QListWidgetItem(QString::fromStdString(MacroName(macro)), ListBoxMacroList);
    RefreshErrorIcons();
    const int current = FMacroClass.MacroListIndex();
    // The stored index is selected again only when it names a row; otherwise nothing is selected
    // and Delete stays off.
    if (current >= 0 && current < ListBoxMacroList->count()) {
        ListBoxMacroList->setCurrentRow(current);
        ListBoxMacroList->scrollToItem(ListBoxMacroList->item(current));
        BSBTNDELETEMACRO->setEnabled(!FRecording);
    }
    // RenderMacroActions draws the model's current macro, if there is one, even when no row was
    // selected again.
    FInitlizing = false;
    RenderMacroActions();
}

void TFrmMacro::RefreshErrorIcons()
{
    const QIcon warning = ProgramIcon("warning");
    // Rows without the mark keep its room, so the names line up.
    QPixmap blank(ListBoxMacroList->iconSize());
    blank.fill(Qt::transparent);
    const QIcon none(blank);
    const auto& macros = FMacroClass.MacroKeyInfos();
    // Both counts bound the loop, so a list box and a model of different lengths are never indexed
    // past either end.
    for (int i = 0; i < ListBoxMacroList->count() && i < static_cast<int>(macros.size()); ++i) {
        // A HaveErrors of 1 or more marks the row, and the flag is also stored on the item under
        // kMacroRowErrorRole.
        const bool errors = macros[static_cast<std::size_t>(i)].HaveErrors >= 1;
        QListWidgetItem* row = ListBoxMacroList->item(i);
        row->setData(kMacroRowErrorRole, errors);
        row->setIcon(errors ? warning : none);
    }
}

void TFrmMacro::ListBoxMacroListChange()
{
    // Ignored while FillMacroList rebuilds the list.
    if (FInitlizing)
        return;
    const QList<QListWidgetItem*> selected = ListBoxMacroList->selectedItems();
    // With no selection the model keeps its index; only the Delete button and the name box change.
    if (selected.isEmpty()) {
        BSBTNDELETEMACRO->setEnabled(false);
        TextBoxSelectedMacroName->clear();
        return;
    }
    BSBTNDELETEMACRO->setEnabled(true);
    FMacroClass.SetMacroListIndex(ListBoxMacroList->row(selected.first()));
    RenderMacroActions();
}

void TFrmMacro::BSBTNNEWMACROClick()
{
    // A full list is reported before the create dialog opens, so the user never names a macro that
    // cannot be added.
    if (FMacroClass.IsFull()) {
        FDialogs.ShowMessageDialog(this, Tr("Warning"), Tr(TooManyMacrosInListText()), QString());
        return;
    }
    TFrmCreat creat(FMacroPath, FDialogs, this);
    if (FDialogs.ShowModal(creat) != kMessageOK)
        return;
    const std::string name = creat.MacroName();
    if (name.empty())
        return;
    const QString text = QString::fromStdString(name);
    // A name already in the list, matched exactly, selects that macro instead of adding a second
    // one.
    for (int i = 0; i < ListBoxMacroList->count(); ++i) {
        if (ListBoxMacroList->item(i)->text() == text) {
            ListBoxMacroList->setCurrentRow(i);
            return;
        }
    }
    if (!FMacroClass.CreateNewMacro(name))
        return; // the list is full, which IsFull() above already said
    FillMacroList();
}

void TFrmMacro::BSBTNDELETEMACROClick()
{
    const int row = ListBoxMacroList->currentRow();
    // The row must be current and selected, and the model must have a current macro; if any is
    // missing, nothing happens.
    if (FMacroClass.MacroListIndex() < 0 || row < 0 || !ListBoxMacroList->item(row)->isSelected())
        return;
    // Only an explicit CANCEL keeps the macro.
    if (FDialogs.ShowMessageDialog(this, Tr("Delete"), Tr("Are your sure you want to delete this macro?"), QString())
        == kMessageCancel)
        return;
    // By position, not by name: of two macros with one name the selected one goes.
    FMacroClass.DeleteMacro(row);
    FillMacroList();
}

// ---- the actions of the current macro --------------------------------------------

void TFrmMacro::ShowTotals(int totalDelay, int rows)
{
    // The words go through Tr and the numbers are joined in, giving for example "Total Elapsed
    // Time 1500 ms".
    SetPlainText(LabelAllDelayTime, Tr("Total Elapsed Time") + " " + QString::number(totalDelay) + " " + Tr("ms"));
    SetPlainText(lableTotalActions, Tr("Total Actions") + " " + QString::number(rows) + " " + Tr("Entries"));
}

void TFrmMacro::AddActionRows(const TMACROKEY* actions, int count, bool showDelays)
{
    const QIcon down = ProgramIcon("arrow_down");
    const QIcon up = ProgramIcon("arrow_up");
    // Delay actions are skipped when showDelays is false, and unknown action types always are.
    for (int i = 0; i < count; ++i) {
        const TMACROKEY& a = actions[i];
        QString kind;
        auto* row = new QTreeWidgetItem;
        switch (a.nKeyType) {
        case kActionDelay:
            if (!showDelays)
                break;
            kind = "Delay";
            row->setText(2, QString::number(actionValue(a)));
            break;
        case kActionKey:
            kind = a.nKeyState == 1 ? "KeyDown" : "KeyUp";
            row->setText(1, " " + QString::fromStdString(GetKeyName(a.VALUE1, a.VALUE2)));
            break;
        case kActionMouseButton:
            kind = "Mouse";
            // Mouse button names go through Tr, while key names are shown as given.
            row->setText(1, " " + Tr(GetKeyName(a.VALUE1, a.VALUE2)));
            break;
        case kActionMediaKey:
            kind = a.nKeyState == 1 ? "KeyDown" : "KeyUp";
            // The two values form a 16-bit consumer usage, low byte first. For example, VALUE1
            // 0x34 and VALUE2 0x12 give 0x1234.
            row->setText(1, " " + QString::fromStdString(GetConsumerUsageName(a.VALUE1 | a.VALUE2 << 8)));
            break;
        default:
            break;
        }
        // An action without a row is dropped here, which is why row numbers and action indices can
        // differ.
        if (kind.isEmpty()) {
            delete row;
            continue;
        }
        // Key and mouse rows get a down arrow when nKeyState is 1 and an up arrow otherwise; delay
        // rows instead colour their time.
        if (kind != "Delay")
            row->setIcon(0, a.nKeyState == 1 ? down : up);
        else
            row->setForeground(2, QColor(0xE0, 0x20, 0x2A));
        row->setData(0, kActionRowKindRole, kind);
        // Rows and actions part ways where an action has no row, so each row names its action.
        row->setData(0, kActionRowIndexRole, i);
        ListBoxMacroKey->addTopLevelItem(row);
    }
}

void TFrmMacro::RenderMacroActions()
{
    // An open delay editor is closed, since its row is about to be rebuilt.
    TextEditDelay->hide();
    const TuiActionsClass* actions = FMacroClass.CurrentMacroAction();
    // Without a current macro, the action side keeps whatever it showed.
    if (!actions)
        return;
    // Setting the loop and delay checks below must not fire their handlers, which would write
    // values back or reset them.
    FInitlizing = true;
    TMACROKEYINFO macro {};
    actions->GetMacroKeyInfo(macro);
    TextBoxSelectedMacroName->setText(QString::fromStdString(MacroName(macro)));
    ShowOkEffect();

    // A loop count of 0 means the macro plays once: the check is cleared and the box shows 1.
    if (macro.nLoopCount != 0) {
        BoxMacroLoop->SetValue(macro.nLoopCount);
        BtnMacroLoop->setChecked(true);
    } else {
        BoxMacroLoop->SetValue(1);
        BtnMacroLoop->setChecked(false);
    }
    BoxMacroLoop->setEnabled(BtnMacroLoop->isChecked());

    ListBoxMacroKey->clear();
    // Delay rows are shown only for macros recorded with delays.
    AddActionRows(actions->Actions().data(), actions->MacroListCount(), macro.nAutoAddDelay == 1);

    BtnAutoDelay->setChecked(macro.nAutoAddDelay == 1);
    if (!BtnAutoDelay->isChecked()) {
        // The delay options stay consistent: no default delay without recorded delays.
        BtnCustomDelay->setChecked(false);
        NumBoxDelay->setEnabled(false);
    }

    // The selected action is found by its stored index, not by its row, since delay rows may be
    // hidden.
    for (int r = 0; r < ListBoxMacroKey->topLevelItemCount(); ++r) {
        QTreeWidgetItem* row = ListBoxMacroKey->topLevelItem(r);
        if (row->data(0, kActionRowIndexRole).toInt() == actions->ActionIndex()) {
            ListBoxMacroKey->setCurrentItem(row);
            ListBoxMacroKey->scrollToItem(row);
            break;
        }
    }
    // The total comes from the model, so it may include delays whose rows are hidden.
    ShowTotals(actions->TotalDelay(), ListBoxMacroKey->topLevelItemCount());
    FInitlizing = false;
}

// ---- recording ---------------------------------------------------------------------

void TFrmMacro::BtnMacroStartStopClick(CaptionButton* sender)
{
    // Tag 0 is Start and anything else is Stop, as set in createControls.
    if (sender->property("Tag").toInt() == kStartTag)
        StartRecording();
    else
        StopRecording();
}

void TFrmMacro::SetRecordingControlsEnabled(bool enabled)
{
    // Every control that could change the macro or leave the window is switched together for the
    // length of a recording.
    for (QWidget* w : std::initializer_list<QWidget*> { BtnMacroStart, BSBTNNEWMACRO, BtnAutoDelay, BtnCustomDelay,
             BtnMacroLoop, BtnClose, BtnMin, IMGMACROLISTSCROLLUP, IMGMACROLISTSCROLLDOWN, ListBoxMacroKey })
        w->setEnabled(enabled);
    // The list box and Delete also need macros and a selection, so enabling never turns on a
    // control with nothing to act on.
    ListBoxMacroList->setEnabled(enabled && !FMacroClass.IsEmpty());
    BSBTNDELETEMACRO->setEnabled(enabled && !ListBoxMacroList->selectedItems().isEmpty());
}

void TFrmMacro::StartRecording()
{
    // A second start while recording does nothing.
    if (FRecording)
        return;
    // Without a selected macro there is nowhere to store a recording, so the Start button is
    // released again.
    if (ListBoxMacroList->count() == 0 || ListBoxMacroList->selectedItems().isEmpty()
        || !FMacroClass.CurrentMacroAction()) {
        BtnMacroStart->setChecked(false);
        return;
    }
    LayoutActionsFull->hide();
    TextEditDelay->hide();
    // The tree is cleared before the hook starts, so the live rows begin empty.
    ListBoxMacroKey->clear();
    ShowTotals(0, 0);
    if (!FKeyHook.RecordKeyboardMacroKeyEx()) {
        // A recorder that hears nothing would look like a recording; say so instead.
        BtnMacroStart->setChecked(false);
        // The tree was already cleared, so the current macro's actions are drawn back before the
        // warning.
        RenderMacroActions();
        FDialogs.ShowMessageDialog(this, Tr("Warning"), Tr(kKeyboardHookFailed), QString());
        return;
    }
    SetRecordingControlsEnabled(false);
    BtnMacroStart->setChecked(true);
    // FRecording is set only once the hook has started.
    FRecording = true;
    // Keys the desktop keeps for itself (Alt+Tab, Super, media keys) come here while recording.
    FKeyboardCapture = std::make_unique<KeyboardCapture>(this);
    BtnMacroStop->setEnabled(true);
}

MacroRecordingOptions TFrmMacro::RecordingOptions() const
{
    MacroRecordingOptions options;
    options.RecordDelays = BtnAutoDelay->isChecked();
    // Unchecked boxes leave the defaults of MacroRecordingOptions in place.
    if (BtnCustomDelay->isChecked())
        options.DefaultDelay = static_cast<std::uint16_t>(NumBoxDelay->value());
    // A loop count is passed only when the loop check is on.
    if (BtnMacroLoop->isChecked() && BoxMacroLoop->value() > 0)
        options.LoopCount = static_cast<std::uint16_t>(BoxMacroLoop->value());
    return options;
}

void TFrmMacro::RecordKeyboardMacroKeyEx(const TMacroKeyHookList& keyList)
{
    // The live rows are the very actions the recording will become, so what the user watches is
    // what is stored.
    const MacroRecordingResult live = MacroFromRecording(TMACROKEYINFO {}, keyList, RecordingOptions());
    ListBoxMacroKey->clear();
    AddActionRows(live.Macro.MacroList, live.Macro.MacroListCount, live.Macro.nAutoAddDelay == 1);
    LayoutActionsFull->setVisible(live.Truncated);
    const int rows = ListBoxMacroKey->topLevelItemCount();
    // The newest action is scrolled into view.
    if (rows > 0)
        ListBoxMacroKey->scrollToItem(ListBoxMacroKey->topLevelItem(rows - 1));
    // Delays are summed from the actions themselves, so the total counts them even when their rows
    // are hidden.
    int totalDelay = 0;
    for (int i = 0; i < live.Macro.MacroListCount; ++i)
        if (live.Macro.MacroList[i].nKeyType == kActionDelay)
            totalDelay += actionValue(live.Macro.MacroList[i]);
    ShowTotals(totalDelay, rows);
}

void TFrmMacro::StopRecording()
{
    // Stop without a recording only releases the button.
    if (!FRecording) {
        BtnMacroStop->setChecked(false);
        return;
    }
    BtnMacroStart->setChecked(false);
    BtnMacroStop->setChecked(false);
    // The desktop-key capture ends before the hook's stop callback stores the recording.
    FKeyboardCapture.reset();
    // Raises OnStopRecordKeyboardMacroKey, which stores the recording.
    FKeyHook.StopRecordKeyboardMacroKeyEx();
    // FRecording stays true while the stop callback runs and is cleared only after it has stored
    // the result.
    FRecording = false;
    SetRecordingControlsEnabled(true);
    BtnMacroStop->setEnabled(false);
}

void TFrmMacro::StopRecordKeyboardMacroKey(const TMacroKeyHookList& keyList)
{
    TuiActionsClass* actions = FMacroClass.CurrentMacroAction();
    if (!actions)
        return;
    TMACROKEYINFO current {};
    actions->GetMacroKeyInfo(current);
    // MacroFromRecording gets the current macro's record, the key list, and the options read from
    // the checks at the moment of stopping.
    const MacroRecordingResult recorded = MacroFromRecording(current, keyList, RecordingOptions());
    LayoutActionsFull->setVisible(recorded.Truncated);
    actions->SetMacroKeyInfo(recorded.Macro);
    // Errors are checked again, so the list's warning icon follows the new actions.
    actions->CheckErrors();
    RenderMacroActions();
    RefreshErrorIcons();
}

// ---- delay and loop options -------------------------------------------------------

void TFrmMacro::BtnAutoDelayChange(bool on)
{
    if (FInitlizing)
        return;
    // Turning recorded delays off turns the default delay off too; turning them on leaves it as it
    // is.
    if (!on) {
        BtnCustomDelay->setChecked(false);
        NumBoxDelay->setEnabled(false);
    }
}

void TFrmMacro::BtnCustomDelayChange(bool on)
{
    if (FInitlizing)
        return;
    NumBoxDelay->setEnabled(on);
    // A default delay needs recorded delays, so ticking it ticks those as well.
    if (on)
        BtnAutoDelay->setChecked(true);
}

void TFrmMacro::BtnMacroLoopChange(bool on)
{
    if (FInitlizing)
        return;
    BoxMacroLoop->setEnabled(on);
    // Off, the macro plays once: the disabled box says 1, never a count outside its 1..255.
    BoxMacroLoop->SetValue(1);
    StoreLoopValue();
}

void TFrmMacro::StoreLoopValue()
{
    const int current = FMacroClass.MacroListIndex();
    // Without a current macro there is nothing to store.
    if (current < 0)
        return;
    // 0 means no looping. For example, checked with 3 stores 3, and unchecked stores 0.
    const int loops = BtnMacroLoop->isChecked() ? BoxMacroLoop->value() : 0;
    FMacroClass.SetMacroLoopValue(current, static_cast<std::uint16_t>(loops));
}

// ---- editing a delay ---------------------------------------------------------------

void TFrmMacro::ListBoxMacroKeyDblClick(QTreeWidgetItem* item)
{
    const TuiActionsClass* actions = FMacroClass.CurrentMacroAction();
    // Only a selected delay row opens the editor.
    if (!item || !item->isSelected() || !actions || item->data(0, kActionRowKindRole).toString() != "Delay")
        return;
    // The action index is kept rather than the row, so the edit reaches the right action.
    FEditedAction = item->data(0, kActionRowIndexRole).toInt();
    const QRect place = ListBoxMacroKey->visualItemRect(item);
    // The editor covers the third column of that row.
    const int x = ListBoxMacroKey->header()->sectionPosition(2);
    TextEditDelay->setGeometry(x, place.y(), ListBoxMacroKey->header()->sectionSize(2), place.height());
    TextEditDelay->setText(QString::number(actions->GetDelayValue(FEditedAction)));
    TextEditDelay->show();
    TextEditDelay->selectAll();
    TextEditDelay->setFocus();
}

void TFrmMacro::CommitDelayEdit()
{
    TuiActionsClass* actions = FMacroClass.CurrentMacroAction();
    TextEditDelay->hide();
    if (!actions || FEditedAction < 0)
        return;
    // Empty text reads as 0 and is then clamped up to kMacroDelayMin.
    const long long typed = TextEditDelay->text().toLongLong();
    // For example, typing 70000 stores PlayedDelay(65535), and typing 0 stores
    // PlayedDelay(kMacroDelayMin).
    const auto delay = PlayedDelay(static_cast<unsigned>(std::clamp<long long>(typed, kMacroDelayMin, 65535)));
    const int edited = FEditedAction;
    FEditedAction = -1;
    actions->SetDelayValue(edited, delay);
    // The edited action stays selected after the redraw.
    actions->SetActionIndex(edited);
    RenderMacroActions();
}

bool TFrmMacro::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == TextEditDelay) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                CommitDelayEdit();
                // Enter and Escape are consumed here so they never reach the dialog, where Escape
                // would ask about leaving.
                return true;
            }
            if (key == Qt::Key_Escape) {
                TextEditDelay->hide();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // Leaving the editor drops the edit; only Enter commits it.
            TextEditDelay->hide();
        }
    }
    return FramelessDialog::eventFilter(watched, event);
}

// ---- closing -----------------------------------------------------------------------

void TFrmMacro::BtnOKClick()
{
    // A running recording is stopped and stored first, so OK keeps it.
    if (FRecording)
        StopRecording();
    // The selected row becomes the current macro that is returned.
    const int row = ListBoxMacroList->currentRow();
    if (row >= 0 && ListBoxMacroList->item(row)->isSelected())
        FMacroClass.SetMacroListIndex(row);
    SaveMacroFiles(Result().Macros);
    done(kMessageOK);
}

void TFrmMacro::SaveMacroFiles(const TMACROKEYINFOLIST& list)
{
    // An empty list writes no files.
    if (list.nMacroInfoCount == 0)
        return;
    // The profile keeps the macros whatever happens here: a file that cannot be written is told,
    // and the list still goes back.
    try {
        TuiMacroClass::SaveMacroKeyInfoListToMacroFiles(list, FMacroPath);
    } catch (const std::exception& e) {
        FDialogs.ShowMessageDialog(
            this, Tr("Warning"), Tr("The macro files could not be saved."), QString::fromStdString(e.what()));
    }
}

void TFrmMacro::BtnCANCELClick()
{
    if (FRecording)
        StopRecording();
    // OK in this question means leave; CANCEL keeps the editor open.
    if (FDialogs.ShowMessageDialog(
            this, Tr("Warning"), Tr("Do you want to leave macro manager without saving?"), QString())
        == kMessageOK)
        done(kMessageCancel);
}

void TFrmMacro::reject()
{
    // A fresh recording or edit is never dropped by a stray click: ask as CANCEL does.
    if (HasEdits()) {
        BtnCANCELClick();
        return;
    }
    // With no edits, the editor closes without asking.
    done(kMessageCancel);
}

void TFrmMacro::closeEvent(QCloseEvent* event)
{
    // The window manager's close (Alt+F4 included) asks as CANCEL does: a session's macros are
    // never thrown away without a word.
    if (!isVisible()) {
        event->accept(); // nothing on show to ask about
        return;
    }
    // The close is ignored, and BtnCANCELClick ends the dialog itself if the user confirms.
    event->ignore();
    BtnCANCELClick();
}

void TFrmMacro::showEvent(QShowEvent* event)
{
    CentreOnParent();
    FramelessDialog::showEvent(event);
}

void TFrmMacro::hideEvent(QHideEvent* event)
{
    // The keyboard is never left swallowed behind a window that is gone.
    if (FRecording)
        StopRecording();
    FramelessDialog::hideEvent(event);
}

void TFrmMacro::keyPressEvent(QKeyEvent* event)
{
    // Escape asks, as CANCEL does: recordings are not dropped by a stray key.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        BtnCANCELClick();
        return;
    }
    FramelessDialog::keyPressEvent(event);
}

std::optional<MacroEditorResult> EditMacros(QWidget* parent, const TMACROKEYINFOLIST& macros, int currentMacro,
    const std::string& macroFolder, int targetButton, Dialogs& dialogs, platform::KeyboardHook* hook)
{
    // The setters run before FillMacroList, which draws from the model they fill. SetTargetButton
    // also needs the list already set so its text names the right macro.
    auto dialog = std::make_unique<TFrmMacro>(dialogs, hook, parent);
    dialog->SetMacroKeyInfoList(macros);
    dialog->SetMacroListIndex(currentMacro);
    dialog->SetMacroPath(macroFolder);
    dialog->SetTargetButton(targetButton);
    dialog->FillMacroList();
    if (dialog->exec() != kMessageOK)
        return std::nullopt;
    // Result is read after exec, so it includes the index that BtnOKClick set.
    return dialog->Result();
}

std::optional<MacroEditorResult> ModalDialogs::EditMacros(QWidget* parent, const TMACROKEYINFOLIST& macros,
    int currentMacro, const std::string& macroFolder, int targetButton)
{
    return gui::EditMacros(
        parent, macros, currentMacro, macroFolder, targetButton, *this, &platform::SystemKeyboardHook());
}

} // namespace bv::gui
