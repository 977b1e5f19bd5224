// The help window: its texts in every language, its close controls, and the user manual and web
// address that its OPEN buttons hand to the desktop.

#include "gui_fixture.h"

#include "mainwindow/HelpUnit.h"
#include "toolkit/caption_button.h"
#include "toolkit/translation.h"
#include "util/version.h"

#include <QLabel>
#include <QtTest>

using namespace bv;
using namespace bv::gui;
using namespace bv::gui::test;

namespace {

// Opens the help window of `w` and works it with `act` while it is shown.
void WithHelpWindow(WindowRig& rig, TBrisvaneCfgMain& w, std::function<void(THelpForm&)> act)
{
    // Set only when the modal hook meets a help form; the check after the click fails if the Help
    // button never opened that window.
    bool shown = false;
    // Each modal dialog the window runs passes through here. Other dialogs get 0 untouched. For
    // the help form, `act` runs while it is shown, and the form's own result, set by whatever
    // `act` clicked, is what the hook returns.
    rig.dialogs.DuringModal = [&](QDialog& dialog) {
        auto* help = qobject_cast<THelpForm*>(&dialog);
        if (!help)
            return 0;
        shown = true;
        // Shown first, so that `act` can check visibility and click controls that a hidden window
        // would not take.
        dialog.show();
        act(*help);
        return help->result();
    };
    // The modal run happens inside this click, so `shown` is already settled when the check below
    // reads it.
    Control<CaptionButton>(w, "BSBTNHELP")->click();
    QVERIFY(shown);
}

} // namespace

// QtTest runs each private slot as a test, feeding each row of a `_data` slot to the slot of the
// same name.
class HelpWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { UseProgramLook(); }
    void everyTextIsTranslated_data();
    void everyTextIsTranslated();
    void closesOnItsCloseButtonAndOnItsBackground();
    void openShowsTheManualOfTheLanguage_data();
    void openShowsTheManualOfTheLanguage();
    void openIsDisabledWithoutAManual();
    void whatTheDesktopCannotOpenIsNamed();
};

void HelpWindowTest::everyTextIsTranslated_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("software");
    // Languages 1 and 2 go to WindowRig; each row gives the product label and the prefix of the
    // version label.
    QTest::newRow("0804") << 1 << QStringLiteral("Brisvane 有线光学游戏鼠标") << QStringLiteral("软件版本：");
    QTest::newRow("0404") << 2 << QStringLiteral("Brisvane 有線光學電競滑鼠") << QStringLiteral("軟體版本：");
}

void HelpWindowTest::everyTextIsTranslated()
{
    QFETCH(int, language);
    QFETCH(QString, product);
    QFETCH(QString, software);
    // The rig starts the main window in the row's language, so the help window opens in it.
    WindowRig rig(language);
    auto w = rig.Start();
    WithHelpWindow(rig, *w, [&](THelpForm& help) {
        QCOMPARE(help.LabelProduct->text(), product);
        // The program's version is the build's, the package's.
        QCOMPARE(help.LabelSoftware->text(), software + QString::fromUtf8(util::ProgramVersion()));
        // Only the banner and the web address stay as they are; every other text is shown in the
        // window's language.
        QStringList english;
        for (QWidget* control : help.findChildren<QWidget*>()) {
            const auto* label = qobject_cast<QLabel*>(control);
            const auto* button = qobject_cast<QAbstractButton*>(control);
            const QString text = label ? label->text() : button ? button->text() : QString();
            // The version label is skipped because it ends in the build's version, which no
            // translation holds; empty texts have nothing to translate.
            if (text.isEmpty() || control == help.LabelWebAddress || control == help.LabelSoftware
                || control->objectName() == "LabelBanner")
                continue;
            // A control counts as left in English when it has no recorded source text, or when its
            // text still equals that source text.
            if (SourceText(control).isEmpty() || text == SourceText(control))
                english << control->objectName() + ": " + text;
        }
        QVERIFY2(english.isEmpty(), qPrintable(english.join("; ")));
    });
}

void HelpWindowTest::closesOnItsCloseButtonAndOnItsBackground()
{
    WindowRig rig;
    auto w = rig.Start();
    WithHelpWindow(rig, *w, [](THelpForm& help) {
        QCOMPARE(help.BtnClose->property("styleName").toString(), QStringLiteral("MyCloseBtn"));
        QVERIFY(help.BtnClose->isVisible());
        // The close button must lie wholly inside the frameless window, so that it can be seen and
        // clicked.
        QVERIFY(help.rect().contains(help.BtnClose->geometry()));
        QTest::mouseClick(help.BtnClose, Qt::LeftButton);
        QVERIFY(!help.isVisible());
        // The close button rejects, while a click on the background (below) accepts; either way
        // the window is hidden.
        QCOMPARE(help.result(), int(QDialog::Rejected));
    });
    WithHelpWindow(rig, *w, [](THelpForm& help) {
        // The point (10, 600) is meant to hit the window itself and not one of its controls.
        QTest::mouseClick(&help, Qt::LeftButton, {}, QPoint(10, 600));
        QVERIFY(!help.isVisible());
        QCOMPARE(help.result(), int(QDialog::Accepted));
    });
    // Neither way of closing asks the desktop to open anything.
    QVERIFY(rig.opened.empty());
}

void HelpWindowTest::openShowsTheManualOfTheLanguage_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("manual");
    // Language 0 is the English row.
    QTest::newRow("0409") << 0 << QStringLiteral("manual/manual_en.html");
    QTest::newRow("0804") << 1 << QStringLiteral("manual/manual_zh_CN.html");
    QTest::newRow("0404") << 2 << QStringLiteral("manual/manual_zh_TW.html");
}

// The shipped config.ini and the manuals beside the program in the build folder, as `make run`
// finds them.
void HelpWindowTest::openShowsTheManualOfTheLanguage()
{
    QFETCH(int, language);
    QFETCH(QString, manual);
    WindowRig rig(language);
    auto w = rig.Start();
    WithHelpWindow(rig, *w, [](THelpForm& help) {
        QVERIFY(help.bsbtnopen1->isEnabled());
        help.bsbtnopen1->click();
        help.bsbtnweb->click();
    });
    // make_preferred turns the separators into the platform's own, so the expected string matches
    // the path the program hands to the desktop.
    const auto expected = (BuildFolder() / manual.toStdString()).make_preferred();
    // The order follows the clicks: the manual first, then the web address.
    QCOMPARE(rig.opened, (std::vector<std::string> { expected.string(), kProductWebAddress }));
    // The file must really exist in the build folder, or the enabled OPEN button would point at
    // nothing.
    QVERIFY(std::filesystem::is_regular_file(expected));
    QVERIFY(rig.dialogs.Calls.empty());
}

void HelpWindowTest::openIsDisabledWithoutAManual()
{
    // Whatever config.ini names, no manual lies in this program folder.
    WindowRig rig;
    auto env = rig.Environment();
    // The temporary home folder becomes the program folder, and it holds no manual.
    env.ProgramFolder = rig.home.path();
    TBrisvaneCfgMain w(env);
    WithHelpWindow(rig, w, [](THelpForm& help) {
        QVERIFY(!help.bsbtnopen1->isEnabled());
        // A click on the disabled button must not reach the desktop, which the empty list below
        // confirms.
        QTest::mouseClick(help.bsbtnopen1, Qt::LeftButton);
        QVERIFY(help.bsbtnweb->isEnabled());
    });
    QVERIFY(rig.opened.empty());
}

void HelpWindowTest::whatTheDesktopCannotOpenIsNamed()
{
    WindowRig rig;
    auto env = rig.Environment();
    // Every open fails, so each OPEN click must end in an error dialog.
    env.OpenDocument = [](const std::string&) { return false; };
    TBrisvaneCfgMain w(env);
    WithHelpWindow(rig, w, [](THelpForm& help) {
        help.bsbtnopen1->click();
        help.bsbtnweb->click();
    });
    const auto manual = (BuildFolder() / "manual" / "manual_en.html").make_preferred();
    // One message per click, in click order; its second line names what failed: the manual's full
    // path, then the web address.
    QCOMPARE(rig.dialogs.Calls.size(), std::size_t(2));
    QCOMPARE(rig.dialogs.Calls[0].Text, QStringLiteral("The user manual could not be opened."));
    QCOMPARE(rig.dialogs.Calls[0].SecondLine, QString::fromStdString(manual.string()));
    QCOMPARE(rig.dialogs.Calls[1].Text, QStringLiteral("The web address could not be opened."));
    QCOMPARE(rig.dialogs.Calls[1].SecondLine, QString::fromLatin1(kProductWebAddress));
}

QTEST_MAIN(HelpWindowTest)
#include "help_window_test.moc"
