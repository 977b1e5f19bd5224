// "Add running program…" over window lists the test makes up.
#include "running_program_picker.h"

#include "ui/uiLanguage.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace bv;
using namespace bv::monitor_app;
using bv::platform::ProgramWindow;
using bv::platform::ProgramWindowList;

// The pickers are built from ProgramWindowList values made by hand. No window system is queried.
class RunningProgramPickerTest : public QObject {
    Q_OBJECT

    TuiLanguage language;

private slots:
    // The row texts and the note compared below come from these language files.
    void initTestCase() { QVERIFY(language.LoadFromFolder(BV_BUILD_DIR)); }

    void oneRowPerProgramWithAWindowAndThoseThatCannotBeFollowedGreyed()
    {
        // The test's own executable is used because the picker offers only a path that is an
        // existing program file.
        const std::string game = QCoreApplication::applicationFilePath().toStdString(); // a real program file
        // The picker leaves out the window whose pid matches `self`. Of the six entries, pid 900
        // is dropped and pid 100's two windows become one row, which leaves 4 rows.
        const std::uint32_t self = 900;
        ProgramWindowList list;
        list.Windows = {
            { 55, "", "", {} }, // another user's program
            { 100, game, "", {} },
            { 101, "/memfd:runner", "Runner", {} }, // /proc names no file it runs from
            { self, "/opt/bvconfig/bvmon", "Profiles for applications", {} },
            { 100, game, "Game \u2013 level 1", { 1, 1, { 0xFFFF0000u } } }, // a second window: named and pictured
            { 0, "", "Remote terminal", {} },
        };
        RunningProgramPicker picker(list, self);
        QListWidget* rows = picker.List();
        QCOMPARE(rows->count(), 4);
        const QListWidgetItem* first = rows->item(0);
        // The program row takes the title and icon of pid 100's titled window, even though its
        // first window had neither. The enabled row comes before the greyed ones.
        QCOMPARE(first->text(), QStringLiteral("Game \u2013 level 1\n") + QString::fromStdString(game));
        QCOMPARE(first->icon().pixmap(1, 1).toImage().pixel(0, 0), 0xFFFF0000u);
        struct Greyed {
            QString name, why;
        };
        // These are the expected name and reason for each greyed row, in list order: pid 55 with
        // no program and no title, the memfd runner, and pid 0.
        const Greyed greyed[] = {
            { QStringLiteral("A window without a title"), QStringLiteral("another user's") },
            { QStringLiteral("Runner"), QStringLiteral("does not run from a program file") },
            { QStringLiteral("Remote terminal"), QStringLiteral("does not say which program") },
        };
        for (int i = 0; i < 3; ++i) {
            const QListWidgetItem* row = rows->item(i + 1);
            QVERIFY2(row->text().startsWith(greyed[i].name + QLatin1Char('\n')), qPrintable(row->text()));
            QVERIFY2(row->text().contains(greyed[i].why), qPrintable(row->text()));
            QVERIFY(!(row->flags() & Qt::ItemIsEnabled));
        }
        // The note stays hidden whenever there are rows to show.
        QVERIFY(picker.Note()->isHidden());

        // The first enabled row starts out selected.
        QCOMPARE(picker.Chosen(), QString::fromStdString(game)); // the first program is offered
        QVERIFY(picker.OkButton()->isEnabled());
        // Row 2 is greyed, so nothing is chosen and OK is disabled. Clicking it then leaves the
        // dialog rejected.
        rows->setCurrentRow(2);
        QCOMPARE(picker.Chosen(), QString());
        QVERIFY(!picker.OkButton()->isEnabled());
        picker.OkButton()->click();
        QCOMPARE(picker.result(), int(QDialog::Rejected));
        // Going back to the program row enables OK, and the dialog is accepted with the game's
        // path.
        rows->setCurrentRow(0);
        picker.OkButton()->click();
        QCOMPARE(picker.result(), int(QDialog::Accepted));
        QCOMPARE(picker.Chosen(), QString::fromStdString(game));
    }

    void whereNoWindowCanBeListedTheDialogSaysWhy()
    {
        // With only an error and no windows, the note repeats the error and points to "Add
        // program…".
        ProgramWindowList unlisted;
        unlisted.Error = "There is no X display to tell which programs have a window.";
        RunningProgramPicker picker(unlisted, 1);
        QCOMPARE(picker.List()->count(), 0);
        QVERIFY(!picker.Note()->isHidden());
        QVERIFY(picker.Note()->text().contains(QString::fromStdString(unlisted.Error)));
        QVERIFY(picker.Note()->text().contains(QStringLiteral("Add program…")));
        QVERIFY(!picker.OkButton()->isEnabled());

        // An empty list with no error gets a fixed sentence.
        RunningProgramPicker empty(ProgramWindowList {}, 1);
        QCOMPARE(empty.Note()->text(), QStringLiteral("No program has a window open."));
    }
};

QTEST_MAIN(RunningProgramPickerTest)
#include "running_program_picker_test.moc"
