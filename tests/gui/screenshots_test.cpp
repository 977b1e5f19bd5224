// Pictures of the windows in every language, saved into the build folder for review and held to
// their references (look_check.h). Run at 100 % and again at 200 % scaling (QT_SCALE_FACTOR=2);
// the file names say which.

#include "gui_fixture.h"
#include "look_check.h"

#include "toolkit/caption_button.h"
#include "toolkit/function_menu.h"
#include "toolkit/language_box.h"

#include "dialogs/dialogmessage.h"
#include "dialogs/macrofrm.h"
#include "dialogs/notice_dialog.h"
#include "macros/macro_name.h"
#include "mainwindow/HelpUnit.h"
#include "toolkit/translation.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>

#include <functional>

using namespace bv;
using namespace bv::gui;
using namespace bv::gui::test;

// KeepLook returns an empty string when the picture passes and otherwise a message, which QVERIFY2
// reports. The do/while(false) wrapper makes the macro one statement. QVERIFY2 returns from the
// enclosing function on failure, so the macro belongs directly in a test slot.
#define VERIFY_LOOK(shot, name)                                                                                        \
    do {                                                                                                               \
        const QString problem = KeepLook((shot), (name));                                                              \
        QVERIFY2(problem.isEmpty(), qPrintable(problem));                                                              \
    } while (false)

// Qt Test runs each private slot as a test function, after calling initTestCase once.
class ScreenshotsTest : public QObject {
    Q_OBJECT

private slots:
    // Called once before the first test, so the setting UseProgramLook makes holds for every
    // picture taken below.
    void initTestCase() { UseProgramLook(); }
    void mainWindowInEachLanguage();
    void oneFontRuleAtStartUpAndAfterASwitch();
    void helpWindowAndMacroManagerInEachLanguage();
    void aSmallChangeOfTheLookIsSeen();
};

void ScreenshotsTest::mainWindowInEachLanguage()
{
    // Indexed by the language number given to WindowRig; the strings appear only in file names and
    // failure messages.
    const char* const ids[] = { "0409", "0804", "0404" };
    for (int language = 0; language < 3; ++language) {
        WindowRig rig(language);
        const auto w = rig.Start();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // Its border is drawn as the active window's: grabbed only once it is.
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));

        const qreal ratio = w->devicePixelRatioF();
        // The ratio is 1 at 100 % scaling and 2 at 200 %, so 1.5 splits the two runs and only the
        // second adds "@2x".
        const QString suffix = ratio > 1.5 ? "@2x" : "";
        const QString base = QStringLiteral("main-") + ids[language];
        // A level the mouse holds as another value, so the note under the levels shows.
        Control<QSpinBox>(w, "X1")->setValue(1234);
        // Each of the three tabs is grabbed under its own name: index 0 gives "-tab1", and so on.
        for (int tab = 0; tab < 3; ++tab) {
            Control<QTabWidget>(w, "TabControlMain")->setCurrentIndex(tab);
            const QPixmap shot = w->grab();
            // The size is in device pixels: 801×638 at ratio 1, and 1602×1276 at ratio 2. A
            // resized window fails here before any picture is compared.
            QCOMPARE(shot.size(), QSize(801, 638) * ratio);
            VERIFY_LOOK(shot, base + "-tab" + QString::number(tab + 1) + suffix);
        }

        // Every caption fits its control: nothing is cut in any language.
        for (auto* b : w->findChildren<QAbstractButton*>()) {
            // The loop above left the third tab current, so buttons on the other tabs are not
            // visible to the window and are skipped.
            if (b->text().isEmpty() || !b->isVisibleTo(w.get()))
                continue;
            const int needed = b->sizeHint().width();
            // Two pixels of slack: a button 80 px wide passes with a size hint of 82 and fails
            // with 83.
            QVERIFY2(needed <= b->width() + 2,
                qPrintable(QString("%1 in %2 needs %3 px, has %4")
                               .arg(b->objectName(), ids[language])
                               .arg(needed)
                               .arg(b->width())));
        }

        // The ring around the control the keys are on.
        Control<QWidget>(w, "BtnSet4")->setFocus(Qt::TabFocusReason);
        VERIFY_LOOK(w->grab(), base + "-focus" + suffix);

        // The PRESET menu beside its button, in the window's font.
        Control<CaptionButton>(w, "BtnLoadProfile")->click();
        auto* preset = Control<FunctionMenu>(w, "uiMenuEx3Popup");
        QVERIFY(preset->IsShown());
        // QFontInfo compares the fonts actually resolved, not the sizes requested.
        QCOMPARE(QFontInfo(preset->RowFont()).pointSizeF(), QFontInfo(QApplication::font()).pointSizeF());
        // The opened level is its own top-level window, so the main window's grab does not contain
        // it. It is painted onto a shared canvas below.
        TuiMenuBox* box = preset->OpenLevel(0);
        QVERIFY(QTest::qWaitForWindowExposed(box));
        // The canvas is the union of both frames in logical pixels. A window at (100,100) sized
        // 801×638 and a box at (850,200) sized 200×300 give a union 950 wide. The window lands at
        // (0,0) and the box at (750,100). Black fills whatever neither window covers.
        const QRect area = w->geometry() | box->geometry();
        QPixmap menuShot(area.size() * ratio);
        // With the canvas's ratio set, drawPixmap offsets are logical pixels, matching the
        // geometry values at either scaling.
        menuShot.setDevicePixelRatio(ratio);
        menuShot.fill(Qt::black);
        QPainter painter(&menuShot);
        painter.drawPixmap(w->geometry().topLeft() - area.topLeft(), w->grab());
        painter.drawPixmap(box->geometry().topLeft() - area.topLeft(), box->grab());
        // Painting is finished before the pixmap is handed on.
        painter.end();
        VERIFY_LOOK(menuShot, QStringLiteral("preset-menu-") + ids[language] + suffix);
        preset->CloseMenu();

        // Declared after w, so it is destroyed before the window that parents it, at the end of
        // each language's pass. Every label goes through Tr, so each language's translation is
        // pictured.
        TFrmMessageDialog dialog(w.get());
        dialog.FCreateByOther = true;
        SetPlainText(dialog.LabelTitle, Tr("No Device Found!"));
        SetPlainText(dialog.LabelText, Tr("Please connect your mouse device!"));
        SetPlainText(dialog.LabelText1, Tr(kMouseNotFoundHelp));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        VERIFY_LOOK(dialog.grab(), QStringLiteral("dialog-") + ids[language] + suffix);
        dialog.hide();

        // Reset All's question with what it replaces under it.
        TFrmMessageDialog reset(w.get());
        reset.FCreateByOther = true;
        SetPlainText(reset.LabelTitle, Tr("Reset This Profile"));
        SetPlainText(reset.LabelText, Tr("Are you sure you want to reset this profile ?"));
        // The fixed sentence and the window's ResetScopeText are joined by a newline into one
        // label.
        SetPlainText(
            reset.LabelText1, Tr("Reset the current profile back to factory setting.") + '\n' + w->ResetScopeText());
        reset.show();
        QVERIFY(QTest::qWaitForWindowExposed(&reset));
        reset.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&reset));
        VERIFY_LOOK(reset.grab(), QStringLiteral("reset-") + ids[language] + suffix);
        reset.hide();

        // The notice of settings the system refused, with its details open.
        TFrmNoticeDialog notice(Tr("Warning"),
            Tr("The system did not accept these mouse settings:") + '\n' + Tr("Double Click Speed") + '\n'
                + Tr("Pointer Speed") + QStringLiteral("\n\n")
                + Tr("They stay in the profile, and the next Apply hands them to the system again."),
            QStringLiteral("double-click time: gsettings: failed to commit changes to dconf: Cannot autolaunch "
                           "D-Bus without X11 $DISPLAY\npointer speed: gsettings: failed to commit changes"),
            w.get());
        notice.show();
        QVERIFY(QTest::qWaitForWindowExposed(&notice));
        notice.BtnDetails->click();
        // Its border is drawn as the active window's: grabbed only once it is.
        notice.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&notice));
        // Handles the events still pending from the Details click and the activation before the
        // grab.
        QApplication::processEvents();
        VERIFY_LOOK(notice.grab(), QStringLiteral("notice-") + ids[language] + suffix);
    }
}

namespace {

/// What each visible control looks like: its font and its place in the window.
QStringList Looks(QWidget& window)
{
    // Only named, visible controls are listed. A line reads, for example, "X1 9pt at 120,340
    // 60x22", with the place given in window coordinates.
    QStringList looks;
    for (auto* c : window.findChildren<QWidget*>()) {
        if (!c->isVisibleTo(&window) || c->objectName().isEmpty())
            continue;
        const QFontInfo font(c->font());
        looks << QString("%1 %2pt%3 at %4,%5 %6x%7")
                     .arg(c->objectName())
                     .arg(font.pointSizeF())
                     .arg(font.bold() ? " bold" : "")
                     .arg(c->mapTo(&window, QPoint()).x())
                     .arg(c->mapTo(&window, QPoint()).y())
                     .arg(c->width())
                     .arg(c->height());
    }
    // Sorting removes any dependence on the order findChildren returns, so two windows can be
    // compared line by line.
    looks.sort();
    return looks;
}

} // namespace

void ScreenshotsTest::oneFontRuleAtStartUpAndAfterASwitch()
{
    // Each language: the window started in it looks exactly like a window switched into it.
    QStringList startedIn[3];
    // Each language gets a fresh window whose controls are recorded as the start-up reference.
    for (int language = 0; language < 3; ++language) {
        WindowRig rig(language);
        const auto w = rig.Start();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        startedIn[language] = Looks(*w);
    }
    WindowRig rig(0);
    const auto w = rig.Start();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    // A single window is switched through the other two languages and back to the first. The last
    // step checks that a switch back also restores the start-up look.
    for (const int language : { 1, 2, 0 }) {
        // The box index is taken to be the same language number used with WindowRig above.
        Control<LanguageBox>(w, "PopBoxLanguage")->setCurrentIndex(language);
        QApplication::processEvents();
        const QStringList switched = Looks(*w);
        // Lines are compared before counts, so a failure names the first differing control rather
        // than only a count mismatch.
        for (int i = 0; i < switched.size() && i < startedIn[language].size(); ++i)
            QCOMPARE(switched[i], startedIn[language][i]);
        QCOMPARE(switched.size(), startedIn[language].size());
    }

    // The tab row stays where it is in every language.
    QCOMPARE(startedIn[1].filter("TabGeneral "), startedIn[0].filter("TabGeneral "));
    QCOMPARE(startedIn[2].filter("TabGeneral "), startedIn[0].filter("TabGeneral "));
}

void ScreenshotsTest::helpWindowAndMacroManagerInEachLanguage()
{
    const char* const ids[] = { "0409", "0804", "0404" };
    for (int language = 0; language < 3; ++language) {
        WindowRig rig(language);
        const auto w = rig.Start();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        const QString suffix = w->devicePixelRatioF() > 1.5 ? "@2x" : "";

        const auto openNothing = [] {};
        // The form is given two callbacks that do nothing.
        THelpForm help(w.get(), openNothing, [](const QString&) {});
        help.show();
        QVERIFY(QTest::qWaitForWindowExposed(&help));
        help.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&help));
        VERIFY_LOOK(help.grab(), QStringLiteral("help-") + ids[language] + suffix);

        // A macro as the Macro Manager shows one after recording Ctrl+C.
        TMACROKEYINFOLIST macros {};
        TMACROKEYINFO& m = macros.MacroInfos[0];
        SetMacroName(m, "Copy");
        // Seven actions: key entries alternating with delays of 120, 80 and 60. The copy needs
        // MacroList to hold at least seven entries, and MacroListCount is taken from the same
        // array, so the two cannot disagree.
        const TMACROKEY actions[] = { { kActionKey, 1, 0x11, 0 }, { kActionDelay, 0, 120, 0 },
            { kActionKey, 1, 'C', 0 }, { kActionDelay, 0, 80, 0 }, { kActionKey, 0, 'C', 0 },
            { kActionDelay, 0, 60, 0 }, { kActionKey, 0, 0x11, 0 } };
        std::copy(std::begin(actions), std::end(actions), m.MacroList);
        m.MacroListCount = std::int32_t(std::size(actions));
        m.nAutoAddDelay = 1;
        m.Version = kMacroVersion;
        macros.nMacroInfoCount = 1;
        // The list, index and path are all set before FillMacroList and show.
        TFrmMacro editor(rig.dialogs, nullptr, w.get());
        editor.SetMacroKeyInfoList(macros);
        editor.SetMacroListIndex(0);
        editor.SetMacroPath(rig.home.path().string());
        editor.FillMacroList();
        editor.SetTargetButton(4);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        editor.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        VERIFY_LOOK(editor.grab(), QStringLiteral("macro-") + ids[language] + suffix);
    }
}

// The tolerance lets no real change through: one letter of one caption, a control moved by one
// pixel, a colour a little off.
void ScreenshotsTest::aSmallChangeOfTheLookIsSeen()
{
    // This test needs existing references. When it is not comparing looks, or while references are
    // being written, it skips.
    if (!ComparingLooks() || UpdatingLooks())
        QSKIP("pictures are compared only offscreen on Linux, and not while references are made");
    WindowRig rig(0);
    const auto w = rig.Start();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    Control<QSpinBox>(w, "X1")->setValue(1234);
    // The same reference the first test keeps for the first tab in the first language, with "@2x"
    // at 200 %.
    const QString name = QStringLiteral("main-0409-tab1") + (w->devicePixelRatioF() > 1.5 ? "@2x" : "");
    // The unchanged window must match first, so any later difference comes from the change alone.
    QVERIFY2(LookDifference(w->grab().toImage(), name).isEmpty(), "the unchanged window matches");

    auto* slot = Control<QAbstractButton>(w, "BtnSet4");
    // Each undo lambda captures the original text or position by value when the table is built,
    // which is before any make runs.
    const struct {
        const char* change;
        std::function<void()> make, undo;
    } changes[] = {
        { "one letter", [&] { slot->setText(slot->text().chopped(1) + "x"); },
            [&, text = slot->text()] { slot->setText(text); } },
        { "moved by one pixel", [&] { slot->move(slot->pos() + QPoint(1, 0)); },
            [&, at = slot->pos()] { slot->move(at); } },
        { "a colour a little off", [&] { slot->setStyleSheet("color: #D0D0D0;"); }, [&] { slot->setStyleSheet({}); } },
    };
    // Each change is made, shown and undone before the next, so every change is measured on its
    // own against the same reference.
    for (const auto& c : changes) {
        c.make();
        // Processes the pending events so the change is shown before the grab.
        QApplication::processEvents();
        QVERIFY2(!LookDifference(w->grab().toImage(), name, false).isEmpty(), c.change);
        c.undo();
    }
}

// QTEST_MAIN supplies main and the application object. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(ScreenshotsTest)
#include "screenshots_test.moc"
