// The window from the keyboard alone: every control in one Tab order that follows the window as it
// is seen, a ring around the focused control, the slot menus opened and chosen from with keys, the
// ways out on their keys, Enter and Escape in the dialogs, and a name for a screen reader on each
// control.

#include "gui_fixture.h"

#include "device/config_image.h"
#include "dialogs/dialogmessage.h"
#include "dialogs/fireset.h"
#include "dialogs/macrocreat.h"
#include "mainwindow/MainConfig.h"
#include "mainwindow/button_panel.h"
#include "mainwindow/sensitivity_panel.h"
#include "toolkit/caption_button.h"
#include "toolkit/focus_ring.h"
#include "toolkit/function_menu.h"
#include "toolkit/number_box.h"
#include "toolkit/translation.h"

#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QtTest>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

using namespace bv;
using namespace bv::gui;
using namespace bv::gui::test;

namespace {

QString AccessibleName(QWidget* w)
{
    // The name given to the control, else the one Qt finds (its text, its label). Qt answers a
    // combo box's name with its current text on Linux only, so the given name is read directly.
    if (w && !w->accessibleName().isEmpty())
        return w->accessibleName();
    QAccessibleInterface* a = w ? QAccessible::queryAccessibleInterface(w) : nullptr;
    return a ? a->text(QAccessible::Name) : QString();
}

QString FocusName()
{
    QWidget* f = QApplication::focusWidget();
    if (!f)
        return QStringLiteral("(none)");
    // The tab bar is Qt's own child of the tab control.
    return f->objectName() == QLatin1String("qt_tabwidget_tabbar") ? QStringLiteral("tabs") : f->objectName();
}

/// The window shown and active, so that keys reach it; null when it never became active.
std::unique_ptr<TBrisvaneCfgMain> StartActive(WindowRig& rig)
{
    auto w = rig.Start();
    w->show();
    w->activateWindow();
    if (!QTest::qWaitForWindowActive(w.get()))
        return nullptr;
    return w;
}

void Key(TBrisvaneCfgMain& w, int key, Qt::KeyboardModifiers modifiers = {})
{
    QTest::keyClick(w.windowHandle(), Qt::Key(key), modifiers);
}

void Type(TBrisvaneCfgMain& w, const QString& text)
{
    for (const QChar c : text)
        QTest::keyClick(w.windowHandle(), Qt::Key(Qt::Key_0 + c.digitValue()), {});
}

} // namespace

class KeyboardTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { UseProgramLook(); }
    void tabReachesEveryControlInTheOrderSeenWithItsName();
    void aWholeEditAndApplyWithKeysOnly();
    void keysChooseOnlyInAMenuOpenedByAKey();
    void theWaysOutHaveTheirKeys();
    void enterAndEscapeAnswerTheSmallDialogs();
};

void KeyboardTest::tabReachesEveryControlInTheOrderSeenWithItsName()
{
    WindowRig rig;
    auto w = StartActive(rig);
    QVERIFY(w);

    // One stop per control; an exclusive group (profiles, report rate, breathing) is one stop whose
    // arrows move inside it.
    const std::vector<std::pair<QString, QString>> general {
        { "PopBoxLanguage", "Language" },
        { "BSBTNHELP", "Help" },
        { "BSBTNMIN", "Minimize" },
        { "BtnClose", "Close" },
        { "BSBTNMODE1", "Mode 1" },
        { "BSBTNMODE2", "Mode 2" },
        { "BtnLoadProfile", "PRESET" },
        { "BtnSet1", "Button 1: Click" },
        { "BtnSet8", "Button 8: Wheel Up" },
        { "BtnSet6", "Button 6: DPI +" },
        { "BtnSet4", "Button 4: Forward" },
        { "BtnSet5", "Button 5: Backward" },
        { "BtnSet2", "Button 2: Right Click" },
        { "BtnSet3", "Button 3: Middle Button" },
        { "Btnset9", "Button 9: Wheel Down" },
        { "BtnSet7", "Button 7: DPI -" },
        { "BtnProfile1", "PROFILE1" },
        { "tabs", "General" },
        { "DPI1", "DPI1" },
        { "X1", "DPI1 X-Axis" },
        { "Y1", "DPI1 Y-Axis" },
        { "dpi2", "DPI2" },
        { "X2", "DPI2 X-Axis" },
        { "Y2", "DPI2 Y-Axis" },
        { "DPI3", "DPI3" },
        { "X3", "DPI3 X-Axis" },
        { "Y3", "DPI3 Y-Axis" },
        { "DPI4", "DPI4" },
        { "X4", "DPI4 X-Axis" },
        { "Y4", "DPI4 Y-Axis" },
        { "CHKApplyDiffirentXY", "Diffirent X/Y setting" },
        { "CHKApplyAccelaration", "Accelaration" },
        { "BSBTNSENSDEFAULTS", "Defaults" },
        { "RD125HZ", "125Hz" },
        { "BSBTNRESTOREDEFAULTS", "Reset All" },
        { "BSBTNOK", "OK" },
        { "BSBTNCANCEL", "Cancel" },
        { "BSBTNAPPLY", "Apply" },
    };
    for (const auto& [name, spoken] : general) {
        Key(*w, Qt::Key_Tab);
        QCOMPARE(FocusName(), name);
        QWidget* focus = QApplication::focusWidget();
        QCOMPARE(AccessibleName(focus), spoken);
        QCOMPARE(FocusRingTarget(w.get()), focus); // visible where the keys are
    }
    Key(*w, Qt::Key_Tab);
    QCOMPARE(FocusName(), QStringLiteral("PopBoxLanguage")); // round again
    Key(*w, Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(FocusName(), QStringLiteral("BSBTNAPPLY"));

    // The other tabs, reached with the arrows on the tab bar.
    const std::vector<std::pair<int, std::vector<std::pair<QString, QString>>>> pages {
        { 1,
            { { "rlow", "Low Speed" }, { "C1", "Breathing Color 1" }, { "C2", "Breathing Color 2" },
                { "C3", "Breathing Color 3" }, { "C4", "Breathing Color 4" }, { "C5", "Breathing Color 5" },
                { "C6", "Breathing Color 6" }, { "BSBTNADVDEFAULTS", "Defaults" } } },
        { 2,
            { { "TrackBarDoubleClickSpeed", "Double Click Speed" }, { "TrackBarPointerSpeed", "Pointer Speed" },
                { "CHKENHANCEPOINTER", "Enhance pointer precision" }, { "RDSCROLL", "Scroll Speed" },
                { "TRACKBARSCROLLSPEED", "Scroll Speed" }, { "BSBTNSYSDEFAULTS", "Defaults" } } },
    };
    auto* tabs = Control<QTabWidget>(w, "TabControlMain");
    for (const auto& [page, controls] : pages) {
        tabs->tabBar()->setFocus(Qt::TabFocusReason);
        Key(*w, Qt::Key_Right);
        QCOMPARE(tabs->currentIndex(), page);
        for (const auto& [name, spoken] : controls) {
            Key(*w, Qt::Key_Tab);
            QCOMPARE(FocusName(), name);
            QCOMPARE(AccessibleName(QApplication::focusWidget()), spoken);
        }
        Key(*w, Qt::Key_Tab);
        QCOMPARE(FocusName(), QStringLiteral("BSBTNRESTOREDEFAULTS"));
    }

    // A click moves the focus without a ring; the next Tab shows it again.
    QTest::mouseClick(Control<CaptionButton>(w, "BSBTNMODE2"), Qt::LeftButton);
    QCOMPARE(FocusRingTarget(w.get()), nullptr);

    // The names follow the language.
    Control<QComboBox>(w, "PopBoxLanguage")->setCurrentIndex(1);
    QCOMPARE(AccessibleName(Control<QWidget>(w, "BtnClose")), QStringLiteral("关闭"));
    QCOMPARE(AccessibleName(Control<QWidget>(w, "BtnSet1")).left(5), QStringLiteral("按键 1："));
    QVERIFY(AccessibleName(Control<QWidget>(w, "X1")).endsWith(Tr("X-Axis")));
}

void KeyboardTest::aWholeEditAndApplyWithKeysOnly()
{
    WindowRig rig;
    auto w = StartActive(rig);
    QVERIFY(w);
    const VirtualMouseState before = rig.mouse->state();

    // Button 4 gets Basic → Copy.
    while (FocusName() != QLatin1String("BtnSet4"))
        Key(*w, Qt::Key_Tab);
    Key(*w, Qt::Key_Space);
    FunctionMenu* menu = Control<FunctionMenu>(w, "uiMenuEx1Popup");
    QVERIFY(menu->IsShown());
    QVERIFY(menu->KeysChoose());
    Key(*w, Qt::Key_Home);
    for (int i = 0; i < 7; ++i)
        Key(*w, Qt::Key_Down); // "Basic"
    Key(*w, Qt::Key_Right);
    QCOMPARE(menu->OpenLevelCount(), 2);
    Key(*w, Qt::Key_Down); // "Cut" → "Copy"
    Key(*w, Qt::Key_Return);
    QVERIFY(!menu->IsShown());
    QCOMPARE(int(rig.dm->CurrentProfileInfo().ConfigInfo.ButtonFuncInfo[3].MenuID), 802);
    QCOMPARE(FocusName(), QStringLiteral("BtnSet4")); // back where the keys were

    // DPI1's X becomes 2000: typed, then taken as the focus moves on.
    while (FocusName() != QLatin1String("X1"))
        Key(*w, Qt::Key_Tab);
    Type(*w, "2000");
    Key(*w, Qt::Key_Tab);
    QCOMPARE(int(rig.dm->CurrentProfileInfo().ConfigInfo.CPIState[0].X), 2000);

    Key(*w, Qt::Key_A, Qt::AltModifier);
    QVERIFY(rig.Settled(*w));
    QVERIFY(!w->SettingsChanged);
    auto stored = std::make_unique<TMOUSEPROFILEINFO>();
    QVERIFY(rig.dm->ReadProfileInfo(*stored, rig.dm->ProfileIndex()));
    QCOMPARE(int(stored->ConfigInfo.ButtonFuncInfo[3].MenuID), 802);
    QCOMPARE(int(stored->ConfigInfo.CPIState[0].X), 2000);
    // And the mouse holds it: one of its two sets is the stored profile's image.
    const VirtualMouseState after = rig.mouse->state();
    QVERIFY(after.memory != before.memory);
    const auto image = EncodeConfigurationImage(*stored);
    QVERIFY(image);
    bool found = false;
    for (int set = 0; set < 2 && !found; ++set) {
        found = true;
        for (const TDeviceWrite& write : ConfigurationImageWrites(*image, set))
            found = found && std::equal(write.Data.begin(), write.Data.end(), after.memory.begin() + write.Address);
    }
    QVERIFY(found);
    QVERIFY(w->isVisible()); // Apply keeps the window
}

void KeyboardTest::keysChooseOnlyInAMenuOpenedByAKey()
{
    WindowRig rig;
    auto w = StartActive(rig);
    QVERIFY(w);
    FunctionMenu* menu = Control<FunctionMenu>(w, "uiMenuEx1Popup");
    auto* slot = Control<CaptionButton>(w, "BtnSet4");

    // Opened by the mouse, keys move but never choose.
    QTest::mouseClick(slot, Qt::LeftButton);
    QVERIFY(menu->IsShown());
    QVERIFY(!menu->KeysChoose());
    Key(*w, Qt::Key_Home);
    Key(*w, Qt::Key_Return);
    QVERIFY(menu->IsShown());
    Key(*w, Qt::Key_Escape);
    QVERIFY(!menu->IsShown());
    QCOMPARE(int(rig.dm->CurrentProfileInfo().ConfigInfo.ButtonFuncInfo[3].MenuID), 4);

    // Opened by a key: Left goes back a level, Escape closes without a choice.
    slot->setFocus(Qt::TabFocusReason);
    Key(*w, Qt::Key_Space);
    QVERIFY(menu->KeysChoose());
    Key(*w, Qt::Key_End);
    Key(*w, Qt::Key_Up);
    Key(*w, Qt::Key_Up);
    for (int i = 0; i < 6; ++i) // up to "Media", past "Macro"
        Key(*w, Qt::Key_Up);
    Key(*w, Qt::Key_Space);
    QCOMPARE(menu->OpenLevelCount(), 2);
    Key(*w, Qt::Key_Left);
    QCOMPARE(menu->OpenLevelCount(), 1);
    Key(*w, Qt::Key_Escape);
    QVERIFY(!menu->IsShown());
    QVERIFY(!w->SettingsChanged);
}

void KeyboardTest::theWaysOutHaveTheirKeys()
{
    // Alt+O is OK, Escape is Cancel (asking as Cancel asks); their hints say so.
    {
        WindowRig rig;
        auto w = StartActive(rig);
        QVERIFY(w);
        QCOMPARE(Control<CaptionButton>(w, "BSBTNOK")->toolTip(),
            QKeySequence(Qt::ALT | Qt::Key_O).toString(QKeySequence::NativeText));
        QCOMPARE(Control<CaptionButton>(w, "BSBTNAPPLY")->toolTip(),
            QKeySequence(Qt::ALT | Qt::Key_A).toString(QKeySequence::NativeText));
        QCOMPARE(Control<CaptionButton>(w, "BSBTNCANCEL")->toolTip(),
            QKeySequence(Qt::Key_Escape).toString(QKeySequence::NativeText));
        Control<QRadioButton>(w, "RD500HZ")->click();
        rig.dialogs.Answers = { kMessageCancel };
        Key(*w, Qt::Key_Escape);
        QCOMPARE(rig.dialogs.Calls.size(), std::size_t(1));
        QVERIFY(!w->isVisible());
    }
    {
        WindowRig rig;
        auto w = StartActive(rig);
        QVERIFY(w);
        Control<QRadioButton>(w, "RD500HZ")->click();
        Key(*w, Qt::Key_O, Qt::AltModifier);
        QVERIFY(rig.Settled(*w));
        QTRY_VERIFY(!w->isVisible());
        QVERIFY(rig.dialogs.Calls.empty());
        auto stored = std::make_unique<TMOUSEPROFILEINFO>();
        QVERIFY(rig.dm->ReadProfileInfo(*stored, rig.dm->ProfileIndex()));
        QCOMPARE(int(stored->ConfigInfo.ReportRate), 500);
    }
}

void KeyboardTest::enterAndEscapeAnswerTheSmallDialogs()
{
    // Enter answers OK (Fire Settings with the number still being typed), Escape CANCEL.
    ScriptedDialogs dialogs;
    const std::vector<std::pair<const char*, std::function<std::unique_ptr<QDialog>()>>> makers {
        { "message", [] { return std::make_unique<TFrmMessageDialog>(); } },
        { "fire",
            [] {
                return std::make_unique<TFrmFire>(TFIREKEYINFO { 30, 3 });
            } },
        { "create macro",
            [&dialogs] {
                auto d = std::make_unique<TFrmCreat>(std::string(), dialogs);
                d->TextboxMacroName->setText(QStringLiteral("Reload"));
                return d;
            } },
    };
    for (const auto& [name, make] : makers) {
        for (const int key : { int(Qt::Key_Return), int(Qt::Key_Escape) }) {
            const std::unique_ptr<QDialog> dialog = make();
            dialog->show();
            dialog->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
            auto* fire = qobject_cast<TFrmFire*>(dialog.get());
            if (fire) {
                fire->NumBoxFire->setFocus(Qt::TabFocusReason);
                fire->NumBoxFire->selectAll();
                QTest::keyClicks(fire->NumBoxFire, "7");
            }
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : dialog.get();
            QTest::keyClick(target, Qt::Key(key));
            QVERIFY2(!dialog->isVisible(), name);
            QVERIFY2(dialog->result() == (key == Qt::Key_Return ? kMessageOK : kMessageCancel), name);
            if (fire && key == Qt::Key_Return)
                QCOMPARE(int(fire->FireKeyInfo().nLoopCount), 7);
        }
    }
}

QTEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
