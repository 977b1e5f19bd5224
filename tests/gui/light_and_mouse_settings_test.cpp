// The Light tab, the report rate and the Advanced tab: what each change stores, previews on the
// mouse and hands to the system.

#include "gui_fixture.h"

#include "mainwindow/MainConfig.h"
#include "toolkit/caption_button.h"
#include "toolkit/language_box.h"
#include "toolkit/picture.h"
#include "toolkit/track_bar.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QtTest>

using namespace bv;
using namespace bv::gui;
using namespace bv::gui::test;

namespace {

// The wheel light byte: bit 7 on/off.
constexpr std::uint16_t kWheelLightAddress = 62;

// Reads the working copy of the current profile afresh on each call, so after a profile switch (as
// at the end of the drawing test) it shows the newly current profile's settings.
const TMOUSECONFIGINFO& Config(WindowRig& rig)
{
    return rig.dm->CurrentProfileInfo().ConfigInfo;
}

} // namespace

// Each test builds its own WindowRig and window, so no state carries over from one test to the
// next.
class LightAndMouseSettingsTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before all the tests so that the window draws with the program's own look.
    void initTestCase() { UseProgramLook(); }
    void breathingClosedTurnsTheLightOffAndHighSpeedBackOn();
    void aSwatchSetsTheColourAndPreviewsIt();
    void discardingPutsTheStoredLightBackOnTheMouse();
    void reportRateIsStoredWithoutTouchingTheMouse();
    void advancedTabStoresItsValuesAndSetsOnlyTheDoubleClickTimeAtOnce();
    void defaultsRestoreLightAndReportRate();
    void advancedDefaultsRestoreOnlyThatTab();
    void aBurstOfRefusedStepsIsToldOnce();
    void trackBarsMoveFromTheKeyboardAndShowTheirValues();
    void theMouseDrawingShowsTheLight();
};

void LightAndMouseSettingsTest::breathingClosedTurnsTheLightOffAndHighSpeedBackOn()
{
    WindowRig rig;
    auto w = rig.Start();
    // A freshly started window has no edits yet, so any later true value of SettingsChanged comes
    // from the clicks below.
    QVERIFY(!w->SettingsChanged);

    // Closing the breathing turns the wheel light off: WheelLedOnOff, brightness and breath speed
    // all go to 0, and bit 7 of the wheel light byte is cleared.
    Control<QRadioButton>(w, "rClose")->click();
    // The checks below read the profile and the virtual mouse only after rig.Settled has reported
    // true for the window.
    QVERIFY(rig.Settled(*w));
    QCOMPARE(int(Config(rig).WheelLedOnOff), 0);
    QCOMPARE(int(Config(rig).LEDConfig.BRIGHT_LEVEL), 0);
    QCOMPARE(int(Config(rig).LEDConfig.BREATH_SPEED), 0);
    VirtualMouseState s = rig.mouse->state();
    QVERIFY(s.previewShown);
    QCOMPARE(int(s.preview[3]), 0);
    QCOMPARE(int(s.preview[4]), 0);
    QCOMPARE(s.memory[kWheelLightAddress] & 0x80, 0);
    // No bracket may be left open on the virtual mouse after the change.
    QVERIFY(!s.bracketOpen);
    QVERIFY(w->SettingsChanged);

    // High speed brings the light back: WheelLedOnOff is 1, brightness and breath speed are 3 in
    // the profile and in preview bytes 3 and 4, and bit 7 is set again.
    Control<QRadioButton>(w, "rHigh")->click();
    QVERIFY(rig.Settled(*w));
    QCOMPARE(int(Config(rig).WheelLedOnOff), 1);
    QCOMPARE(int(Config(rig).LEDConfig.BRIGHT_LEVEL), 3);
    QCOMPARE(int(Config(rig).LEDConfig.BREATH_SPEED), 3);
    s = rig.mouse->state();
    QCOMPARE(int(s.preview[3]), 3);
    QCOMPARE(int(s.preview[4]), 3);
    QCOMPARE(s.memory[kWheelLightAddress] & 0x80, 0x80);
    // Each breathing change waits 100 ms for the mouse; two handlers ran for each click.
    QCOMPARE(rig.pauses, (std::vector<int> { 100, 100, 100, 100 }));
    // The change is in the profile's stored image too, not only in the working copy.
    auto stored = std::make_unique<TMOUSEPROFILEINFO>();
    QVERIFY(rig.dm->ReadProfileInfo(*stored, rig.dm->ProfileIndex()));
    QCOMPARE(int(stored->ConfigInfo.LEDConfig.BREATH_SPEED), 3);
}

void LightAndMouseSettingsTest::aSwatchSetsTheColourAndPreviewsIt()
{
    WindowRig rig;
    auto w = rig.Start();
    // Swatch C4 stores R=0, G=96, B=96 in the working profile.
    QTest::mouseClick(Control<PictureBox>(w, "C4"), Qt::LeftButton);
    QVERIFY(rig.Settled(*w));
    const TLEDCONFIG led = Config(rig).LEDConfig;
    QCOMPARE(int(led.R), 0);
    QCOMPARE(int(led.G), 96);
    QCOMPARE(int(led.B), 96);
    const VirtualMouseState s = rig.mouse->state();
    // The device takes the colour inverted, green first.
    QCOMPARE(int(s.preview[0]), 255 - 96);
    // Worked case: G=96 gives 159 in byte 0, B=96 gives 159 in byte 1, and R=0 gives 255 in byte
    // 2.
    QCOMPARE(int(s.preview[1]), 255 - 96);
    QCOMPARE(int(s.preview[2]), 255);
    QVERIFY(w->SettingsChanged);
    // The large colour picture shows entry 3 of LightColours, the entry that swatch C4 selects.
    QCOMPARE(
        Control<PictureBox>(w, "ImageLightColor")->Picture().toImage(), w->Light().LightColours()[3].Picture.toImage());
}

void LightAndMouseSettingsTest::discardingPutsTheStoredLightBackOnTheMouse()
{
    // The same discard is checked through both ways out, Cancel and the title bar's close, each
    // with its own new rig and window.
    for (const char* wayOut : { "BSBTNCANCEL", "BtnClose" }) {
        WindowRig rig;
        auto w = rig.Start();
        w->show();
        // The window is shown so that its hiding can be checked after the way out is taken.
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        const TLEDCONFIG stored = Config(rig).LEDConfig;
        QTest::mouseClick(Control<PictureBox>(w, "C4"), Qt::LeftButton);
        QVERIFY(rig.Settled(*w));
        QCOMPARE(int(rig.mouse->state().preview[0]), 255 - 96);

        // The save question is answered with Cancel, so the edited colour is not stored.
        rig.dialogs.Answers = { kMessageCancel }; // do not save
        QTest::mouseClick(Control<CaptionButton>(w, wayOut), Qt::LeftButton);
        QVERIFY(rig.Settled(*w));
        QVERIFY(!w->isVisible());
        const VirtualMouseState s = rig.mouse->state();
        // The preview shows the stored colour again, in the mouse's order and inverted: 255 minus
        // G, B and R.
        QCOMPARE(int(s.preview[0]), 255 - stored.G);
        QCOMPARE(int(s.preview[1]), 255 - stored.B);
        QCOMPARE(int(s.preview[2]), 255 - stored.R);
    }
    // An edit that showed the mouse nothing sends nothing on the way out.
    WindowRig rig;
    auto w = rig.Start();
    QVERIFY(rig.Settled(*w));
    const VirtualMouseState before = rig.mouse->state();
    // A report rate change touches only the profile, so when the edit is discarded nothing is sent
    // to the mouse either.
    Control<QRadioButton>(w, "RD500HZ")->click();
    rig.dialogs.Answers = { kMessageCancel };
    // AskSaveOnCancel returns true once its question has been answered Cancel.
    QVERIFY(w->AskSaveOnCancel());
    QVERIFY(rig.Settled(*w));
    QVERIFY(rig.mouse->state() == before);
}

void LightAndMouseSettingsTest::reportRateIsStoredWithoutTouchingTheMouse()
{
    WindowRig rig;
    auto w = rig.Start();
    const VirtualMouseState before = rig.mouse->state();
    // 500 Hz goes into ReportRate at once, while the whole virtual mouse state stays equal to its
    // snapshot taken before the click.
    Control<QRadioButton>(w, "RD500HZ")->click();
    QVERIFY(rig.Settled(*w));
    QCOMPARE(int(Config(rig).ReportRate), 500);
    QVERIFY(w->SettingsChanged);
    QVERIFY(rig.mouse->state() == before);
}

void LightAndMouseSettingsTest::advancedTabStoresItsValuesAndSetsOnlyTheDoubleClickTimeAtOnce()
{
    WindowRig rig;
    auto w = rig.Start();

    // Every step of the bar is stored at once; the system gets the time once the bar rests, in
    // one call off the window's thread.
    for (int value = 300; value <= 900; value += 10)
        Control<TrackBar>(w, "TrackBarDoubleClickSpeed")->SetValue(value);
    // Every bar step is stored at once, and the stored time falls as the bar rises: the last
    // value, 900, is stored as 200 ms.
    QCOMPARE(int(Config(rig).DoubleClickSpeed), 200);
    // QTRY waits, because the system call comes only after the bar has rested.
    QTRY_COMPARE(rig.mouseSettings->Requested().DoubleClickTime, std::optional<std::uint32_t>(200));
    QVERIFY(rig.Settled(*w));
    // Sixty-one steps still give exactly one system call.
    QCOMPARE(rig.mouseSettings->DoubleClickCalls.load(), 1);
    QVERIFY(!rig.mouseSettings->DoubleClickOnMakersThread);

    // Scrolling one page stores 20 lines in both the profile and SystemMouseParams, and disables
    // the scroll speed bar.
    Control<QRadioButton>(w, "RDSCROLLONEPAGE")->click();
    QCOMPARE(int(Config(rig).VWheelSpeed), 20);
    QCOMPARE(w->SystemMouseParams.WheelLines, 20);
    QVERIFY(!Control<TrackBar>(w, "TRACKBARSCROLLSPEED")->isEnabled());

    // Going back to line scrolling enables the bar again, and its value, 7, is stored at once.
    Control<QRadioButton>(w, "RDSCROLL")->click();
    Control<TrackBar>(w, "TRACKBARSCROLLSPEED")->SetValue(7);
    QCOMPARE(int(Config(rig).VWheelSpeed), 7);
    QCOMPARE(w->SystemMouseParams.WheelLines, 7);
    QVERIFY(Control<TrackBar>(w, "TRACKBARSCROLLSPEED")->isEnabled());

    Control<TrackBar>(w, "TrackBarPointerSpeed")->SetValue(15);
    QCOMPARE(int(Config(rig).PointerSpeed), 15);
    QCOMPARE(w->SystemMouseParams.PointerSpeed, 15);

    // The box is flipped from whatever state it had, so the expected 0 or 1 is read back from the
    // box itself.
    Control<QCheckBox>(w, "CHKENHANCEPOINTER")->setChecked(!Control<QCheckBox>(w, "CHKENHANCEPOINTER")->isChecked());
    QCOMPARE(int(Config(rig).PointerAcceleration), Control<QCheckBox>(w, "CHKENHANCEPOINTER")->isChecked() ? 1 : 0);
    QCOMPARE(w->SystemMouseParams.AccelerationIndex, int(Config(rig).PointerAcceleration));

    // These reach the system with Apply; they are kept in the profile, so OK must apply them.
    QVERIFY(w->SettingsChanged);
    const auto asked = rig.mouseSettings->Requested();
    // None of the pointer speed, wheel lines or acceleration requests has reached the system
    // settings yet.
    QVERIFY(!asked.PointerSpeed && !asked.WheelScrollLines && !asked.Acceleration);
}

void LightAndMouseSettingsTest::defaultsRestoreLightAndReportRate()
{
    WindowRig rig;
    auto w = rig.Start();
    Control<QRadioButton>(w, "RD1000HZ")->click();
    Control<QRadioButton>(w, "rHigh")->click();
    QTest::mouseClick(Control<PictureBox>(w, "C6"), Qt::LeftButton);

    // The flag is cleared after the edits so that SettingsChanged at the check below can only come
    // from the defaults button.
    w->SettingsChanged = false;
    QVERIFY(!Control<QCheckBox>(w, "CHKApplyAccelaration")->isChecked());

    // These defaults give 125 Hz, medium breathing (brightness and speed 2), pure red, fire key
    // speed 5 and ApplyAccelaration on, and the radio buttons and check box follow.
    Control<CaptionButton>(w, "BSBTNADVDEFAULTS")->click();
    QVERIFY(rig.Settled(*w));
    const TMOUSECONFIGINFO& c = Config(rig);
    // Kept in the profile, so OK applies it and Cancel asks; the panel shows the options it set.
    QVERIFY(w->SettingsChanged);
    QCOMPARE(int(c.ApplyAccelaration), 1);
    QVERIFY(Control<QCheckBox>(w, "CHKApplyAccelaration")->isChecked());
    QCOMPARE(int(c.FireKeySpeed), 5);
    QCOMPARE(int(c.ReportRate), 125);
    QCOMPARE(int(c.LEDConfig.BRIGHT_LEVEL), 2);
    QCOMPARE(int(c.LEDConfig.BREATH_SPEED), 2);
    QCOMPARE(int(c.LEDConfig.R), 255);
    QCOMPARE(int(c.LEDConfig.G), 0);
    QCOMPARE(int(c.LEDConfig.B), 0);
    QVERIFY(Control<QRadioButton>(w, "RD125HZ")->isChecked());
    QVERIFY(Control<QRadioButton>(w, "rMedium")->isChecked());
    const VirtualMouseState s = rig.mouse->state();
    // Red 255 inverted gives 0 in preview byte 2.
    QCOMPARE(int(s.preview[2]), 0); // red, inverted
    QCOMPARE(int(s.preview[3]), 2);
    QCOMPARE(s.memory[kWheelLightAddress] & 0x80, 0x80);
}

void LightAndMouseSettingsTest::advancedDefaultsRestoreOnlyThatTab()
{
    WindowRig rig;
    auto w = rig.Start();
    // The stored profile is edited directly and then FullRefresh reloads the window from it, so
    // the controls start from these values.
    rig.Session().EditCurrentProfile([](TMOUSECONFIGINFO& c) {
        c.PointerSpeed = 17;
        c.DoubleClickSpeed = 300;
        c.PointerAcceleration = 1;
        c.VWheelSpeed = 9;
        c.ReportRate = 1000;
        c.LEDConfig.G = 200;
    });
    w->FullRefresh();
    w->SettingsChanged = false;

    // The system defaults reset pointer speed to 10, double click to 550 ms, acceleration to off
    // and wheel lines to 3.
    Control<CaptionButton>(w, "BSBTNSYSDEFAULTS")->click();
    QVERIFY(rig.Settled(*w));
    const TMOUSECONFIGINFO& c = Config(rig);
    QCOMPARE(int(c.PointerSpeed), 10);
    QCOMPARE(int(c.DoubleClickSpeed), 550);
    QCOMPARE(int(c.PointerAcceleration), 0);
    QCOMPARE(int(c.VWheelSpeed), 3);
    QCOMPARE(int(c.ReportRate), 1000); // the other tabs' settings stay
    QCOMPARE(int(c.LEDConfig.G), 200);
    QCOMPARE(Control<TrackBar>(w, "TrackBarPointerSpeed")->Value(), 10);
    QVERIFY(!Control<QCheckBox>(w, "CHKENHANCEPOINTER")->isChecked());
    QCOMPARE(w->SystemMouseParams.PointerSpeed, 10);
    QCOMPARE(w->SystemMouseParams.WheelLines, 3);
    QVERIFY(w->SettingsChanged);
    // The double-click time reaches the system once the panel settles, as after a drag.
    QTRY_COMPARE(rig.mouseSettings->Requested().DoubleClickTime.value_or(0), 550u);
}

void LightAndMouseSettingsTest::aBurstOfRefusedStepsIsToldOnce()
{
    WindowRig rig;
    // Every double-click request fails with this status and text, which must end up behind Details
    // and not in the notice text.
    rig.mouseSettings->DoubleClickAnswer
        = { platform::SettingStatus::Failed, "dconf: error: Cannot autolaunch D-Bus without X11 $DISPLAY" };
    auto w = rig.Start();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    auto* bar = Control<TrackBar>(w, "TrackBarDoubleClickSpeed");
    bar->setFocus();
    // Four separate rests give at least four failed calls, yet the user sees a single notice.
    for (int step = 0; step < 4; ++step) {
        QTest::keyClick(bar, Qt::Key_Right);
        QTest::qWait(200); // each step rests long enough to reach the system
    }
    QTRY_VERIFY(rig.mouseSettings->DoubleClickCalls >= 4);
    QTRY_COMPARE(int(rig.dialogs.Notices.size()), 1);
    // The extra 400 ms wait makes sure that no second notice arrives late.
    QTest::qWait(400);
    QCOMPARE(int(rig.dialogs.Notices.size()), 1);
    QVERIFY(rig.dialogs.Calls.empty()); // no question with OK and CANCEL
    const ScriptedDialogs::Notice& notice = rig.dialogs.Notices[0];
    QVERIFY(notice.Text.contains("Double Click Speed"));
    QVERIFY(!notice.Text.contains("dconf")); // the system's words are behind Details
    QVERIFY(notice.Details.contains("dconf: error"));
}

void LightAndMouseSettingsTest::trackBarsMoveFromTheKeyboardAndShowTheirValues()
{
    WindowRig rig;
    auto w = rig.Start();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    // The checks below run on the tab at index 2.
    Control<QTabWidget>(w, "TabControlMain")->setCurrentIndex(2);
    const auto shown = [&w](const char* label) { return Control<QLabel>(w, label)->text(); };
    // Focus goes to the bar first so that the key press reaches that bar.
    const auto press = [&w](const char* bar, Qt::Key key) {
        TrackBar* b = Control<TrackBar>(w, bar);
        b->setFocus();
        QTest::keyClick(b, key);
    };

    // The double-click bar runs from slow to fast: a step right is 10 ms less.
    const int before = Config(rig).DoubleClickSpeed;
    QCOMPARE(shown("LabelDoubleClickValue"), QString("%1 ms").arg(before));
    press("TrackBarDoubleClickSpeed", Qt::Key_Right);
    QCOMPARE(int(Config(rig).DoubleClickSpeed), before - 10);
    QCOMPARE(shown("LabelDoubleClickValue"), QString("%1 ms").arg(before - 10));
    // Page Down: a tenth of the range (700 ms) towards slow.
    press("TrackBarDoubleClickSpeed", Qt::Key_PageDown);
    // Worked case: before−10 plus a page of 70 ms gives before+60.
    QCOMPARE(int(Config(rig).DoubleClickSpeed), before + 60);

    Control<TrackBar>(w, "TrackBarPointerSpeed")->SetValue(10);
    // From 10, one Page Up moves the pointer speed bar to 12.
    press("TrackBarPointerSpeed", Qt::Key_PageUp);
    QCOMPARE(int(Config(rig).PointerSpeed), 12);
    QCOMPARE(shown("LabelPointerSpeedValue"), QString("12"));

    Control<TrackBar>(w, "TRACKBARSCROLLSPEED")->SetValue(3);
    // From 3, one step left gives 2 lines.
    press("TRACKBARSCROLLSPEED", Qt::Key_Left);
    QCOMPARE(int(Config(rig).VWheelSpeed), 2);
    QCOMPARE(shown("LabelScrollSpeedValue"), QString("2 lines"));
    Control<QRadioButton>(w, "RDSCROLLONEPAGE")->click();
    // With one-page scrolling the scroll speed label is disabled along with its bar.
    QVERIFY(!Control<QLabel>(w, "LabelScrollSpeedValue")->isEnabled());

    // The units follow the language.
    Control<LanguageBox>(w, "PopBoxLanguage")->setCurrentIndex(1);
    QCOMPARE(shown("LabelScrollSpeedValue"), QString::fromUtf8("2 行"));
    QCOMPARE(shown("LabelDoubleClickValue"), QString::fromUtf8("%1 毫秒").arg(before + 60));
}

namespace {

/// How many pixels of the drawing are mostly of one colour channel.
int PixelsOf(const QImage& image, int channel)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = QColor::fromRgba(image.pixel(x, y));
            const int v[3] = { c.red(), c.green(), c.blue() };
            // Worked case: (200, 40, 40) counts as red, while (200, 100, 40) does not, because its
            // green is not below 90.
            if (v[channel] > 150 && v[(channel + 1) % 3] < 90 && v[(channel + 2) % 3] < 90)
                ++n;
        }
    return n;
}

int RedPixels(const QImage& image)
{
    // Channel 0 is red in the order red, green, blue used by PixelsOf.
    return PixelsOf(image, 0);
}
int GreenPixels(const QImage& image)
{
    return PixelsOf(image, 1);
}

} // namespace

void LightAndMouseSettingsTest::theMouseDrawingShowsTheLight()
{
    WindowRig rig;
    auto w = rig.Start();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    auto* drawing = Control<LitPicture>(w, "ImageMouse");
    // At start the drawing shows the pure red of the factory profile, over more than 100 pixels.
    QCOMPARE(drawing->LightColour(), QColor(255, 0, 0)); // the factory profile's red
    QVERIFY(RedPixels(drawing->Drawn()) > 100);

    // Swatch C3 makes the light pure green, and no red pixels may remain in the drawing.
    QTest::mouseClick(Control<PictureBox>(w, "C3"), Qt::LeftButton); // green
    QCOMPARE(drawing->LightColour(), QColor(0, 255, 0));
    const QImage green = drawing->Drawn();
    QVERIFY(GreenPixels(green) > 100);
    QCOMPARE(RedPixels(green), 0);

    // The breath follows the speed, and the drawing breathes only while it is shown.
    Control<QRadioButton>(w, "rHigh")->click();
    // High speed breathes with a period of 1200 ms and low speed with 4000 ms.
    QCOMPARE(drawing->BreathPeriod(), 1200);
    QVERIFY(drawing->IsBreathing());
    Control<QRadioButton>(w, "rlow")->click();
    QCOMPARE(drawing->BreathPeriod(), 4000);
    // Hiding the window stops the breathing, and showing it again starts it.
    w->hide();
    QVERIFY(!drawing->IsBreathing());
    w->show();
    QVERIFY(drawing->IsBreathing());

    // With breathing closed there is no valid light colour, no breathing and neither red nor green
    // pixels.
    Control<QRadioButton>(w, "rClose")->click();
    QVERIFY(!drawing->LightColour().isValid());
    QVERIFY(!drawing->IsBreathing());
    const QImage off = drawing->Drawn();
    QCOMPARE(GreenPixels(off) + RedPixels(off), 0);

    // A profile shown by a switch shows its own light.
    Control<CaptionButton>(w, "BtnProfile2")->click();
    // After the switch, Config reads the new current profile, whose stored colour the drawing must
    // show.
    QCOMPARE(drawing->LightColour(), QColor(Config(rig).LEDConfig.R, Config(rig).LEDConfig.G, Config(rig).LEDConfig.B));
}

QTEST_MAIN(LightAndMouseSettingsTest)
#include "light_and_mouse_settings_test.moc"
