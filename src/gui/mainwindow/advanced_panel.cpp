/*
 * Builds the Advanced tab: double-click speed, pointer speed and precision, scroll by lines or one
 * page, and a test target. Refresh copies the current profile into the controls and into FParams,
 * the session's system mouse parameters. A user's change runs DOSpeedValueChangedEvent, which
 * edits the profile through the session and keeps FParams in step. The double-click time goes to
 * the system through a 150 ms single-shot timer instead, and a failure to set it is told through
 * the refusal report.
 */
#include "mainwindow/advanced_panel.h"

#include "session/profile_session.h"
#include "settings/DMUnit.h"
#include "settings/profile_options.h"
#include "toolkit/caption_button.h"
#include "toolkit/picture.h"
#include "toolkit/track_bar.h"
#include "toolkit/translation.h"
#include "toolkit/widget_makers.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QTimer>

#include <utility>

namespace bv::gui {

namespace {

// Limits and step are set before the bar is placed; only the double-click bar gets a step other
// than 1.
TrackBar* trackBar(QWidget* parent, const char* name, int minimum, int maximum, int step, QRect place)
{
    auto* t = new TrackBar(parent);
    t->setObjectName(name);
    t->SetLimits(minimum, maximum, step);
    t->setGeometry(place);
    return t;
}

// A right-aligned readout beside each bar, filled by ShowValues.
QLabel* valueLabel(QWidget* parent, const char* name, QRect place)
{
    QLabel* l = MakeLabel(parent, name, QString(), place, "value");
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

} // namespace

AdvancedPanel::AdvancedPanel(PanelContext context, QWidget* t, RefusalReport refused)
    : QObject(t)
    , FContext(std::move(context))
    , FParams(FContext.Session->SystemMouseParams())
    , FRefused(std::move(refused))
{
    setObjectName("AdvancedPanel");
    QLabel* doubleClick = MakeLabel(t, "LabelDoubleClickSpeed", "Double Click Speed", QRect(14, 14, 288, 20));
    TrackBarDoubleClickSpeed = trackBar(
        t, "TrackBarDoubleClickSpeed", kDoubleClickMin, kDoubleClickMax, kDoubleClickStep, QRect(14, 40, 222, 24));
    doubleClick->setBuddy(TrackBarDoubleClickSpeed); // a screen reader names the slider by its label
    FDoubleClickValue = valueLabel(t, "LabelDoubleClickValue", QRect(240, 40, 62, 24));

    QLabel* pointer = MakeLabel(t, "LabelPointerSpeed", "Pointer Speed", QRect(14, 80, 288, 20));
    TrackBarPointerSpeed
        = trackBar(t, "TrackBarPointerSpeed", kPointerSpeedMin, kPointerSpeedMax, 1, QRect(14, 106, 222, 24));
    pointer->setBuddy(TrackBarPointerSpeed);
    FPointerSpeedValue = valueLabel(t, "LabelPointerSpeedValue", QRect(240, 106, 62, 24));
    CHKENHANCEPOINTER = MakeCheck(t, "CHKENHANCEPOINTER", "Enhance pointer precision", QRect(14, 138, 288, 24));

    MakeRule(t, QRect(14, 176, 288, 1));
    SCROLLSPEEDGROUP = new QButtonGroup(t);
    SCROLLSPEEDGROUP->setObjectName("SCROLLSPEEDGROUP");
    RDSCROLL = MakeRadio(t, SCROLLSPEEDGROUP, "RDSCROLL", "Scroll Speed", QRect(14, 190, 288, 24));
    TRACKBARSCROLLSPEED
        = trackBar(t, "TRACKBARSCROLLSPEED", kScrollLinesMin, kScrollLinesMax, 1, QRect(36, 218, 200, 24));
    FScrollValue = valueLabel(t, "LabelScrollSpeedValue", QRect(240, 218, 62, 24));
    RDSCROLLONEPAGE = MakeRadio(t, SCROLLSPEEDGROUP, "RDSCROLLONEPAGE", "Scroll for one page", QRect(14, 248, 288, 24));

    MakeRule(t, QRect(14, 286, 288, 1));
    MakeLabel(t, "LabelTestArea", "Test area", QRect(14, 298, 190, 20));
    BSBTNSYSDEFAULTS = MakeButton(t, "BSBTNSYSDEFAULTS", "Defaults", "MyBottomBtn", QRect(214, 292, 88, 28));
    connect(BSBTNSYSDEFAULTS, &QPushButton::clicked, this, &AdvancedPanel::BSBTNSYSDEFAULTSClick);
    auto* testArea = new QWidget(t);
    testArea->setObjectName("ListTestArea");
    testArea->setProperty("bvRole", "well");
    testArea->setGeometry(14, 324, 288, 144);
    imageTest = new Picture("test_target", testArea);
    imageTest->setObjectName("imageTest");
    imageTest->setCursor(Qt::PointingHandCursor);
    imageTest->setGeometry(96, 24, 96, 96);

    // Debounces the system's double-click time: each change restarts the 150 ms single shot, so a
    // drag sends only the value pending when it fires.
    FDoubleClickTimer = new QTimer(this);
    FDoubleClickTimer->setSingleShot(true);
    FDoubleClickTimer->setInterval(150);
    connect(FDoubleClickTimer, &QTimer::timeout, this, &AdvancedPanel::FlushDoubleClickTime);

    // A move of any bar first updates every readout, then edits the profile; the sender tells the
    // handler which setting moved.
    for (TrackBar* bar : { TrackBarDoubleClickSpeed, TrackBarPointerSpeed, TRACKBARSCROLLSPEED })
        connect(bar, &TrackBar::ValueChanged, this, [this, bar] {
            ShowValues();
            DOSpeedValueChangedEvent(bar);
        });
    // Fills the readouts once for the bars' initial values, before any Refresh.
    ShowValues();
    connect(CHKENHANCEPOINTER, &QCheckBox::toggled, this, [this] { DOSpeedValueChangedEvent(CHKENHANCEPOINTER); });
    // Switching between the two radios toggles both, so the handler runs twice with the same
    // checked state and writes the same scroll setting twice.
    for (QRadioButton* r : { RDSCROLL, RDSCROLLONEPAGE })
        connect(r, &QRadioButton::toggled, this, [this, r] { DOSpeedValueChangedEvent(r); });
    connect(imageTest, &Picture::doubleClicked, this, &AdvancedPanel::imageTestDblClick);
}

AdvancedPanel::~AdvancedPanel()
{
    // Without this flush, a change less than 150 ms old would never reach the system once the
    // panel is gone.
    if (FDoubleClickTimer->isActive())
        FlushDoubleClickTime();
}

void AdvancedPanel::ShowValues()
{
    SetPlainText(FDoubleClickValue, QString::number(DoubleClickTimeShown()) + ' ' + Tr("ms"));
    SetPlainText(FPointerSpeedValue, QString::number(TrackBarPointerSpeed->Value()));
    SetPlainText(FScrollValue, QString::number(TRACKBARSCROLLSPEED->Value()) + ' ' + Tr("lines"));
    // The scroll bar has no label buddy, so it takes the radio's caption as its accessible name.
    TRACKBARSCROLLSPEED->setAccessibleName(RDSCROLL->text());
}

// The time is maximum + minimum - value. With limits 200 and 900, a bar at 200 (left) shows 900 ms
// and one at 900 shows 200 ms.
std::uint32_t AdvancedPanel::DoubleClickTimeShown() const
{
    // The bar runs from slow on the left to fast on the right.
    return std::uint32_t(
        TrackBarDoubleClickSpeed->Maximum() + TrackBarDoubleClickSpeed->Minimum() - TrackBarDoubleClickSpeed->Value());
}

void AdvancedPanel::Refresh()
{
    const ShowingProfile showing(FShowing);
    const TMOUSECONFIGINFO& c = FContext.DM->CurrentProfileInfo().ConfigInfo;
    // At one page the slider is disabled but keeps its old value, so choosing lines again writes
    // that last line count.
    if (c.VWheelSpeed >= kScrollOnePage) {
        RDSCROLLONEPAGE->setChecked(true);
        TRACKBARSCROLLSPEED->setEnabled(false);
        FScrollValue->setEnabled(false);
    } else {
        TRACKBARSCROLLSPEED->SetValue(c.VWheelSpeed);
        RDSCROLL->setChecked(true);
        TRACKBARSCROLLSPEED->setEnabled(true);
        FScrollValue->setEnabled(true);
    }
    const int before = TrackBarDoubleClickSpeed->Value();
    // The same inversion run backwards, so DoubleClickTimeShown then equals the profile's
    // DoubleClickSpeed.
    TrackBarDoubleClickSpeed->SetValue(
        TrackBarDoubleClickSpeed->Minimum() + TrackBarDoubleClickSpeed->Maximum() - c.DoubleClickSpeed);
    // The profile's double-click time is the system's from the moment the profile is shown.
    if (!FContext.Starting() && TrackBarDoubleClickSpeed->Value() != before)
        ScheduleDoubleClickTime(DoubleClickTimeShown());
    TrackBarPointerSpeed->SetValue(c.PointerSpeed);
    CHKENHANCEPOINTER->setChecked(c.PointerAcceleration == 1);
    // The pointer speed comes from the bar, so it matches what is shown; wheel lines and
    // acceleration come straight from the profile.
    FParams = { TrackBarPointerSpeed->Value(), std::int32_t(c.VWheelSpeed), std::int32_t(c.PointerAcceleration) };
}

void AdvancedPanel::DOSpeedValueChangedEvent(QObject* sender)
{
    if (Quiet())
        return;
    // Both radios are read before the edit. With neither checked, the scroll setting and the
    // slider's state stay as they were.
    const bool lines = RDSCROLL->isChecked();
    const bool page = RDSCROLLONEPAGE->isChecked();
    if (lines || page) {
        TRACKBARSCROLLSPEED->setEnabled(!page);
        FScrollValue->setEnabled(!page);
    }
    // Kept in the profile, so OK must apply it and Cancel must ask. The bars offer only what the
    // profile takes, so none of these is refused.
    FContext.Session->EditCurrentProfile([&](TMOUSECONFIGINFO& c) {
        if (lines) {
            (void)SetScrollLines(c, TRACKBARSCROLLSPEED->Value());
            FParams.WheelLines = c.VWheelSpeed;
        }
        if (page) {
            (void)SetScrollLines(c, kScrollOnePage);
            FParams.WheelLines = c.VWheelSpeed;
        }
        if (sender == TrackBarDoubleClickSpeed) {
            (void)SetDoubleClickSpeed(c, int(DoubleClickTimeShown()));
            // Schedules the value the profile kept, not the bar's raw reading.
            ScheduleDoubleClickTime(c.DoubleClickSpeed);
        }
        if (sender == TrackBarPointerSpeed) {
            (void)SetPointerSpeed(c, TrackBarPointerSpeed->Value());
            FParams.PointerSpeed = c.PointerSpeed;
        }
        if (sender == CHKENHANCEPOINTER) {
            SetPointerPrecision(c, CHKENHANCEPOINTER->isChecked());
            FParams.AccelerationIndex = c.PointerAcceleration;
        }
    });
}

void AdvancedPanel::BSBTNSYSDEFAULTSClick()
{
    // Only this tab's settings; the double-click time reaches the system at once, as a drag does.
    FContext.Session->RestoreDefaults(session::ProfileSession::Defaults::SystemSettings);
    // Refresh shows the restored values, and when their double-click time differs from the bar's,
    // it schedules that time for the system.
    Refresh();
}

void AdvancedPanel::imageTestDblClick()
{
    imageTest->StartSpin();
}

void AdvancedPanel::ScheduleDoubleClickTime(std::uint32_t milliseconds)
{
    // A later call before the timer fires replaces the pending value and restarts the wait.
    FPendingDoubleClickTime = milliseconds;
    FDoubleClickTimer->start();
}

void AdvancedPanel::FlushDoubleClickTime()
{
    FDoubleClickTimer->stop();
    // The answer may come after the panel is gone: it is told through a copy of the report.
    FContext.Session->SetDoubleClickTime(
        FPendingDoubleClickTime, [refused = FRefused](const platform::SettingResult& r) {
            // Only a Failed status is told, and only when a report was given; its line names the
            // setting and carries the system's detail.
            if (r.Status == platform::SettingStatus::Failed && refused)
                refused({ "double-click time: " + r.Detail });
        });
}

} // namespace bv::gui
