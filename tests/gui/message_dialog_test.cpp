// The message dialog and its ShowMessageDialog.

#include "gui_fixture.h"

#include "dialogs/Dialogs.h"
#include "dialogs/dialogmessage.h"
#include "dialogs/notice_dialog.h"
#include "toolkit/caption_button.h"
#include "toolkit/picture.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <QtTest>

#include <functional>

using namespace bv::gui;
using namespace bv::gui::test;

// QTest runs these private slots in the order declared here; each builds its own dialogs, so none
// depends on another's state.
class MessageDialogTest : public QObject {
    Q_OBJECT

private slots:
    void showsTheStringsAsGivenAndAnswersByButton();
    void escapeAndClosingAnswerCancel();
    void defaultsAndPlace();
    void aNoticeFitsItsTextAndHidesTheDetails();
    void aLongQuestionGrowsTheDialogInsteadOfBeingCut();
};

void MessageDialogTest::showsTheStringsAsGivenAndAnswersByButton()
{
    // Each case names the button object to click and the result ShowMessageDialog must return for
    // it, and the loop runs the whole show-and-answer cycle once per case.
    struct Case {
        const char* Button;
        int Result;
    } cases[] = { { "BTNOK", kMessageOK }, { "BTNCANCEL", kMessageCancel } };
    for (const Case& c : cases) {
        // Filled in by the callback while the dialog is open and compared only after
        // ShowMessageDialog returns: index 0 is the title, 1 the first text line, 2 the second.
        QString seen[3];
        bool byOther = false;
        // Registered before ShowMessageDialog, because that call blocks in the modal loop until a
        // button answers; the click inside this callback is what ends it.
        WhenModalShown<TFrmMessageDialog>([&](TFrmMessageDialog& d) {
            seen[0] = d.LabelTitle->text();
            seen[1] = d.LabelText->text();
            seen[2] = d.LabelText1->text();
            byOther = d.FCreateByOther;
            d.findChild<CaptionButton*>(c.Button)->click();
        });
        ModalDialogs dialogs;
        // The empty fourth argument gives the empty second line checked on seen[2]; clicking BTNOK
        // must return kMessageOK, clicking BTNCANCEL kMessageCancel.
        QCOMPARE(dialogs.ShowMessageDialog(nullptr, "Warning", "Apply", QString()), c.Result);
        QCOMPARE(seen[0], QString("Warning"));
        QCOMPARE(seen[1], QString("Apply")); // never translated by the dialog
        QCOMPARE(seen[2], QString());
        // A dialog built directly has this flag false, as defaultsAndPlace checks.
        QVERIFY(byOther);
    }
}

void MessageDialogTest::escapeAndClosingAnswerCancel()
{
    // Escape and a plain close both end the modal loop without a button, and each must come back
    // as kMessageCancel.
    WhenModalShown<TFrmMessageDialog>([](TFrmMessageDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); });
    QCOMPARE(ShowMessageDialog(nullptr, "t", "x", "y"), kMessageCancel);
    WhenModalShown<TFrmMessageDialog>([](TFrmMessageDialog& d) { d.close(); });
    QCOMPARE(ShowMessageDialog(nullptr, "t", "x", "y"), kMessageCancel);
}

void MessageDialogTest::defaultsAndPlace()
{
    // The placement check below allows 2 pixels of Manhattan distance between the centres, room
    // for rounding with this odd width and height.
    QWidget owner;
    owner.setGeometry(100, 80, 801, 638);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));

    TFrmMessageDialog d(&owner);
    // A dialog built without ShowMessageDialog keeps its built-in texts and the 488×302 size that
    // the long-question test also compares against.
    QCOMPARE(d.size(), QSize(488, 302));
    QVERIFY(d.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(!d.FCreateByOther);
    QCOMPARE(d.LabelTitle->text(), QString("RESET"));
    QCOMPARE(d.LabelText->text(), QString("Are you sure reset the current settings back to install?"));
    QCOMPARE(d.LabelText1->text(), QString("Macro will be retained"));
    QCOMPARE(d.BTNOK->text(), QString("OK"));
    QCOMPARE(d.BTNCANCEL->text(), QString("CANCEL"));
    QCOMPARE(d.LabelTitle->font().pointSize(), 16);
    QCOMPARE(d.LabelText->font().pointSize(), 15);
    QVERIFY(d.IMGWARNING->isVisibleTo(&d));
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // Once shown, the dialog's frame must be centred on its owner's frame.
    QVERIFY((d.frameGeometry().center() - owner.frameGeometry().center()).manhattanLength() <= 2);
}

void MessageDialogTest::aLongQuestionGrowsTheDialogInsteadOfBeingCut()
{
    // The usual texts keep the usual size; a longer second line pushes the buttons down.
    for (const int lines : { 1, 6 }) {
        // A fresh dialog per pass: with 1 line the size must stay 488×302, with 6 lines it must
        // differ, as the last check states.
        TFrmMessageDialog d;
        // QStringList(n, s) repeats s n times, so the join gives 1 or 6 lines of the same
        // sentence.
        d.LabelText1->setText(
            QStringList(lines, QStringLiteral("Buttons, DPI levels, light and report rate.")).join('\n'));
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // heightForWidth is the height a wrapped label needs at its current width; anything less
        // means text is cut.
        for (QLabel* l : { d.LabelText, d.LabelText1 })
            QVERIFY(l->height() >= l->heightForWidth(l->width()));
        // Strict comparisons keep the second text above the OK button and the button inside the
        // dialog.
        QVERIFY(d.LabelText1->geometry().bottom() < d.BTNOK->y());
        QVERIFY(d.BTNOK->geometry().bottom() < d.height());
        QCOMPARE(d.size() == QSize(488, 302), lines == 1);
    }
}

void MessageDialogTest::aNoticeFitsItsTextAndHidesTheDetails()
{
    UseProgramLook();
    QStringList many;
    for (int i = 0; i < 12; ++i)
        many << QStringLiteral("A setting the system did not accept, number %1").arg(i);
    const struct {
        QString Text, Details;
    } cases[] = { { "Short.", {} }, { many.join('\n'), "dconf: error: no session bus\nexit status 1" } };
    for (const auto& c : cases) {
        TFrmNoticeDialog d("Warning", c.Text, c.Details);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // Nothing cut: the text has the height it needs, and everything lies inside the dialog.
        QVERIFY(d.LabelText->height() >= d.LabelText->heightForWidth(d.LabelText->width()));
        QVERIFY(d.rect().contains(d.LabelText->geometry()));
        QVERIFY(d.rect().contains(d.BTNOK->geometry()));
        QVERIFY(d.BTNOK->geometry().top() >= d.LabelText->geometry().bottom());
        // The details button is a CaptionButton too, so with details the count is 2 while OK stays
        // the only answer.
        QCOMPARE(d.findChildren<CaptionButton*>().size(), c.Details.isEmpty() ? 1 : 2); // one answer
        if (c.Details.isEmpty()) {
            QVERIFY(!d.BtnDetails);
            continue;
        }
        QVERIFY(!d.TextDetails->isVisible());
        // Taken before the click so the check after it proves that opening the details grows the
        // dialog.
        const int closedHeight = d.height();
        d.BtnDetails->click();
        QVERIFY(d.TextDetails->isVisible());
        QCOMPARE(d.TextDetails->toPlainText(), c.Details);
        QVERIFY(d.height() > closedHeight);
        QVERIFY(d.rect().contains(d.TextDetails->geometry()));
        QVERIFY(d.BTNOK->geometry().top() >= d.TextDetails->geometry().bottom());
        // Return closes the notice as Accepted even while the details are open.
        QTest::keyClick(&d, Qt::Key_Return); // Enter answers OK
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Accepted));
    }
}

QTEST_MAIN(MessageDialogTest)
#include "message_dialog_test.moc"
