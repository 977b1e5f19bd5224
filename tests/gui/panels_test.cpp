// The panels on their own, outside the window: a refresh shows the profile and reports no change,
// a user's change goes into the profile and is reported.

#include "gui_fixture.h"

#include "mainwindow/advanced_panel.h"
#include "mainwindow/light_panel.h"
#include "mainwindow/sensitivity_panel.h"
#include "toolkit/caption_button.h"
#include "toolkit/number_box.h"
#include "toolkit/track_bar.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QWidget>
#include <QtTest>

#include <cstring>

using namespace bv;
using namespace bv::gui;
using namespace bv::gui::test;

namespace {

// Counts the edits the panels make through the session.
struct PanelRig final : session::SessionListener {
    // Holds the session, dm and dialogs that Context hands to a panel; area is the parent the
    // panel's controls are looked up under by object name.
    WindowRig rig { 0, false };
    QWidget area;
    // Counts both the session's ProfileEdited calls and the context's Changed callback, so a
    // refresh must leave it at 0 and a user edit raises it.
    int changes = 0;

    void ProfileEdited() override { ++changes; }
    PanelContext Context()
    {
        // Context makes this rig the session's listener, so it must run before the panel is built
        // for edits to be counted.
        rig.Session().SetListener(this);
        PanelContext c;
        c.DM = rig.dm;
        c.Session = &rig.Session();
        c.UserDialogs = &rig.dialogs;
        c.Window = &area;
        c.Starting = [] { return false; };
        c.Changed = [this] { ++changes; };
        return c;
    }
    TMOUSECONFIGINFO& Config() { return rig.dm->CurrentProfileInfo().ConfigInfo; }
    // Compares the whole config record byte for byte, proving a Refresh only reads the profile.
    bool ProfileIs(const TMOUSECONFIGINFO& c) { return std::memcmp(&Config(), &c, sizeof c) == 0; }
};

} // namespace

class PanelsTest : public QObject {
    Q_OBJECT

private slots:
    void sensitivityShowsTheProfileAndStoresAChange();
    void lightShowsTheProfileAndPreviewsAChange();
    void advancedShowsTheProfileAndStoresAChange();
};

void PanelsTest::sensitivityShowsTheProfileAndStoresAChange()
{
    PanelRig p;
    SensitivityPanel panel(p.Context(), &p.area);
    // Set after the panel is built and before Refresh, so what the controls show afterwards must
    // come from the profile.
    p.Config().CPIState[2].X = 1800;
    p.Config().CPIState[3].State = 0;
    p.Config().ApplyAccelaration = 1;
    const TMOUSECONFIGINFO shown = p.Config();

    panel.Refresh();
    QCOMPARE(panel.CPILevelControls()[2].X->value(), 1800);
    // State 0 takes level 4 out of the cycle, which the panel shows as a checked Level button.
    QVERIFY(panel.CPILevelControls()[3].Level->isChecked()); // pressed: out of the cycle
    QVERIFY(Control<QCheckBox>(p.area, "CHKApplyAccelaration")->isChecked());
    QVERIFY(p.ProfileIs(shown));
    QCOMPARE(p.changes, 0);

    // The click turns the checkbox off, so ApplyAccelaration goes from 1 to 0 and one change is
    // counted.
    Control<QCheckBox>(p.area, "CHKApplyAccelaration")->click();
    QCOMPARE(int(p.Config().ApplyAccelaration), 0);
    QCOMPARE(p.changes, 1);
}

void PanelsTest::lightShowsTheProfileAndPreviewsAChange()
{
    PanelRig p;
    QWidget lightTab;
    std::vector<int> settles;
    // The last argument records every settle time the panel asks for; the list is cleared before
    // the click so only the click's requests are compared.
    LightPanel panel(p.Context(), &p.area, &lightTab, [&settles](int settleMs) { settles.push_back(settleMs); });
    p.Config().ReportRate = 500;
    p.Config().LEDConfig.BRIGHT_LEVEL = 0;
    const TMOUSECONFIGINFO shown = p.Config();

    panel.Refresh();
    QVERIFY(Control<QRadioButton>(p.area, "RD500HZ")->isChecked());
    // BRIGHT_LEVEL 0 shows as rClose, which lives on the light tab rather than under area.
    QVERIFY(Control<QRadioButton>(lightTab, "rClose")->isChecked());
    QVERIFY(p.ProfileIs(shown));
    QCOMPARE(p.changes, 0);

    settles.clear();
    Control<QRadioButton>(lightTab, "rHigh")->click();
    // Choosing rHigh writes breath speed 3 and turns the wheel light on.
    QCOMPARE(int(p.Config().LEDConfig.BREATH_SPEED), 3);
    QCOMPARE(int(p.Config().WheelLedOnOff), 1);
    QVERIFY(p.changes > 0); // the radio left and the radio chosen both report
    // Each breathing change lets the mouse settle before its next work.
    QCOMPARE(settles, (std::vector<int> { 100, 100 }));
}

void PanelsTest::advancedShowsTheProfileAndStoresAChange()
{
    PanelRig p;
    // Held by reference so the checks read the session's current system mouse values after each
    // step.
    const TSystemMouseParams& params = p.rig.Session().SystemMouseParams();
    std::vector<std::string> refused;
    // Gathers the lines the system refused; none are expected in this test.
    AdvancedPanel panel(p.Context(), &p.area, [&refused](const std::vector<std::string>& lines) {
        refused.insert(refused.end(), lines.begin(), lines.end());
    });
    // VWheelSpeed 20 shows as one page per scroll and disables the scroll-speed bar; PointerSpeed
    // 7 reaches the session's system parameters on Refresh.
    p.Config().VWheelSpeed = 20;
    p.Config().PointerSpeed = 7;
    const TMOUSECONFIGINFO shown = p.Config();

    panel.Refresh();
    QVERIFY(Control<QRadioButton>(p.area, "RDSCROLLONEPAGE")->isChecked());
    QVERIFY(!Control<TrackBar>(p.area, "TRACKBARSCROLLSPEED")->isEnabled());
    QCOMPARE(params.PointerSpeed, 7);
    QVERIFY(p.ProfileIs(shown));
    QCOMPARE(p.changes, 0);

    // SetValue acts as a user's move of the bar: 12 goes into the profile and the system
    // parameters, and one change is counted.
    Control<TrackBar>(p.area, "TrackBarPointerSpeed")->SetValue(12);
    QCOMPARE(int(p.Config().PointerSpeed), 12);
    QCOMPARE(params.PointerSpeed, 12);
    QCOMPARE(p.changes, 1);
    QVERIFY(refused.empty());
}

QTEST_MAIN(PanelsTest)
#include "panels_test.moc"
