/*
 * Builds four rows of a level button with X and Y number boxes, two option checkboxes, a Defaults
 * button and a note label, and keeps them and the current profile's CPI settings in step. Refresh
 * writes the profile into the controls under a ShowingProfile guard, so the valueChanged and
 * toggled signals it causes are dropped by Quiet. Each user change goes through the session's
 * EditCurrentProfile; a level toggle or value change then calls Refresh, so the rows show what the
 * profile kept. ShowDeviceValues fills the note from the same profile data.
 */
#include "mainwindow/sensitivity_panel.h"

#include "session/profile_session.h"
#include "settings/DMUnit.h"
#include "settings/cpi_levels.h"
#include "toolkit/caption_button.h"
#include "toolkit/glow.h"
#include "toolkit/number_box.h"
#include "toolkit/translation.h"
#include "toolkit/widget_makers.h"

#include <QCheckBox>
#include <QLabel>
#include <QStringList>

#include <utility>

namespace bv::gui {

namespace {

// Each box gets the same CPI limits and its level index as the tag property, which
// DOCpiValueChangeEvent reads back.
NumberBox* numberBox(QWidget* parent, const QString& name, int tag, QRect place)
{
    auto* n = new NumberBox(parent);
    n->setObjectName(name);
    n->setProperty("tag", tag);
    n->SetLimits(kMinimumCPI, kMaximumCPI, 100);
    n->setGeometry(place);
    return n;
}

} // namespace

SensitivityPanel::SensitivityPanel(PanelContext context, QWidget* t)
    : QObject(t)
    , FContext(std::move(context))
{
    setObjectName("SensitivityPanel");
    MakeLabel(t, "LabelDPILevel", "DPI Level", QRect(14, 14, 96, 20));
    MakeLabel(t, "LabelXAxis", "X-Axis", QRect(118, 14, 92, 20));
    MakeLabel(t, "LabelYAxis", "Y-Axis", QRect(214, 14, 92, 20));

    // One object name per level, so kCPILevelsUsed must not exceed four.
    const char* levelNames[] = { "DPI1", "dpi2", "DPI3", "DPI4" };
    for (int i = 0; i < kCPILevelsUsed; ++i) {
        // Rows are 42 pixels apart: the fourth (i = 3) sits at y = 166.
        const int y = 40 + i * 42;
        const QString n = QString::number(i + 1);
        auto* level = MakeButton(t, levelNames[i], "DPI" + n, "MyDPIBtnA", QRect(14, y, 94, 30));
        level->SetStaysPressed(true);
        level->setProperty("tag", i);
        NumberBox* x = numberBox(t, "X" + n, i, QRect(118, y, 88, 30));
        NumberBox* y2 = numberBox(t, "Y" + n, i, QRect(214, y, 88, 30));
        // The XY box spans both columns, x = 118 to 302, stays hidden and gets no connection.
        NumberBox* xy = numberBox(t, "XY" + n, i, QRect(118, y, 184, 30));
        xy->hide();
        FCPILevelControls[i] = { level, x, y2 };
        FCPI_NBOX_INFO[i] = { x, y2, xy };

        connect(level, &QPushButton::clicked, this, [this, i] { DODPIStateValueChangedEvent(i); });
        for (NumberBox* box : { x, y2 }) {
            connect(box, &QSpinBox::valueChanged, this, [this, box] { DOCpiValueChangeEvent(box); });
            connect(box, &NumberBox::clicked, this, [this, i] { X1Click(i); });
        }
    }

    CHKApplyDiffirentXY = MakeCheck(t, "CHKApplyDiffirentXY", "Diffirent X/Y setting", QRect(14, 214, 190, 24));
    // Checked before its handler is connected, so no write runs; Refresh later sets it from the
    // profile.
    CHKApplyDiffirentXY->setChecked(true);
    CHKApplyAccelaration = MakeCheck(t, "CHKApplyAccelaration", "Accelaration", QRect(14, 242, 190, 24));
    BSBTNSENSDEFAULTS = MakeButton(t, "BSBTNSENSDEFAULTS", "Defaults", "MyBottomBtn", QRect(214, 224, 88, 30));
    for (QCheckBox* c : { CHKApplyDiffirentXY, CHKApplyAccelaration })
        connect(c, &QCheckBox::toggled, this, [this, c] { DOCpiAdvanceItemChangeEvent(c); });
    connect(BSBTNSENSDEFAULTS, &QPushButton::clicked, this, &SensitivityPanel::BSBTNSENSDEFAULTSClick);
    LabelDeviceCPI = MakeLabel(t, "LabelDeviceCPI", {}, QRect(14, 390, 288, 86), "muted");
    LabelDeviceCPI->setWordWrap(true);
    LabelDeviceCPI->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void SensitivityPanel::ShowDeviceValues(const TMOUSECONFIGINFO& c)
{
    // The boxes keep what the user typed; the mouse takes steps of 250 and the larger axis on
    // both, and says so here rather than changing the value without a word.
    QStringList lines;
    for (int level = 0; level < kCPILevelsUsed; ++level) {
        const CPILevelEntry& typed = c.CPIState[level];
        // A disabled level gives no line.
        if (typed.State == 0)
            continue;
        const int used = DeviceCPILevel(typed).X;
        const std::string n = std::to_string(level + 1);
        // Different axes always give a line; equal axes give one only when the mouse's value
        // differs from them.
        if (typed.X != typed.Y)
            lines << Tr(util::UserText {
                "DPI%1: %2 × %3 → %4", { n, std::to_string(typed.X), std::to_string(typed.Y), std::to_string(used) } });
        else if (typed.X != used)
            lines << Tr(util::UserText { "DPI%1: %2 → %3", { n, std::to_string(typed.X), std::to_string(used) } });
    }
    // With no line the label is emptied rather than showing the heading alone.
    if (lines.isEmpty()) {
        LabelDeviceCPI->clear();
        return;
    }
    lines.prepend(Tr("What the mouse uses (steps of 250, the larger axis on both):"));
    SetPlainText(LabelDeviceCPI, lines.join('\n'));
}

void SensitivityPanel::Refresh()
{
    const ShowingProfile showing(FShowing);
    const TMOUSECONFIGINFO& c = FContext.DM->CurrentProfileInfo().ConfigInfo;
    for (int level = 0; level < kCPILevelsUsed; ++level) {
        const TCPILevelControls& row = FCPILevelControls[level];
        const bool enabled = c.CPIState[level].State != 0;
        row.Level->SetStyleName(enabled ? "MyDPIBtnA" : "MyDPIBtn");
        // Pressed means disabled; following the profile lets one click always toggle a level.
        row.Level->setChecked(!enabled);
        row.X->SetValue(c.CPIState[level].X);
        row.Y->SetValue(c.CPIState[level].Y);
        // A disabled level's boxes keep showing their values but cannot be edited.
        row.X->setEnabled(enabled);
        row.Y->setEnabled(enabled);
        // "DPI1 X-Axis" for a screen reader, in the language shown.
        row.X->setAccessibleName(row.Level->text() + ' ' + Tr("X-Axis"));
        row.Y->setAccessibleName(row.Level->text() + ' ' + Tr("Y-Axis"));
    }
    // Only a stored 1 checks a box; any other value leaves it unchecked.
    CHKApplyDiffirentXY->setChecked(c.ApplyDiffirentXY == 1);
    CHKApplyAccelaration->setChecked(c.ApplyAccelaration == 1);
    ShowDeviceValues(c);
}

void SensitivityPanel::SelectCPILevel(int level)
{
    // A level outside 0 to kCPILevelsUsed − 1 glows no box, and the hidden XY boxes are never
    // glowed.
    for (int i = 0; i < kCPILevelsUsed; ++i) {
        SetGlow(FCPI_NBOX_INFO[i].X, i == level);
        SetGlow(FCPI_NBOX_INFO[i].Y, i == level);
    }
}

void SensitivityPanel::DODPIStateValueChangedEvent(int level)
{
    if (Quiet() || level < 0 || level >= kCPILevelsUsed)
        return;
    // Released means enabled. The last enabled level stays: the refresh below springs it back.
    const bool enabled = !FCPILevelControls[level].Level->isChecked();
    FContext.Session->EditCurrentProfile(
        [level, enabled](TMOUSECONFIGINFO& c) { (void)ChangeCPILevelState(c, level, enabled); });
    Refresh();
}

void SensitivityPanel::DOCpiValueChangeEvent(NumberBox* box)
{
    if (Quiet() || !box)
        return;
    const int level = box->property("tag").toInt();
    // The axis comes from the object name: "X2" gives X, "Y2" gives Y.
    const CPIAxis axis = box->objectName().contains('X') ? CPIAxis::X : CPIAxis::Y;
    const int value = box->value();
    FContext.Session->EditCurrentProfile(
        [level, axis, value](TMOUSECONFIGINFO& c) { ChangeCPILevelValue(c, level, axis, value); });
    // The values Refresh sets back go through the guard, so this handler is not re-entered with a
    // write.
    Refresh();
}

void SensitivityPanel::X1Click(int tag)
{
    SelectCPILevel(tag);
}

void SensitivityPanel::DOCpiAdvanceItemChangeEvent(QCheckBox* sender)
{
    if (Quiet())
        return;
    // Unlike the level handlers, no Refresh follows a change of these two options.
    FContext.Session->EditCurrentProfile([&](TMOUSECONFIGINFO& c) {
        if (sender == CHKApplyDiffirentXY)
            SetCPIAxesSeparate(c, CHKApplyDiffirentXY->isChecked());
        else if (sender == CHKApplyAccelaration)
            c.ApplyAccelaration = CHKApplyAccelaration->isChecked() ? 1 : 0;
    });
}

void SensitivityPanel::BSBTNSENSDEFAULTSClick()
{
    // Kept in the profile, so OK must apply it and Cancel must ask.
    FContext.Session->RestoreDefaults(session::ProfileSession::Defaults::Sensitivity);
    Refresh();
    // Glows the row at index 1, the second level.
    SelectCPILevel(1);
    emit DefaultsRestored();
}

} // namespace bv::gui
