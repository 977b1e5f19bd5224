/*
 * Builds a dialog that lists the programs with open windows so that one can be chosen. RowsOf
 * folds the platform's window list into one row per program that can be followed, and keeps each
 * window that cannot be followed as a greyed row of its own, after all the others. The constructor
 * turns the rows into list items whose user data holds the program path, and Chosen reads that
 * path back. PickRunningProgram lists the windows, leaves out the monitor's own process, runs the
 * dialog modally and returns the path only when it is accepted.
 */
#include "running_program_picker.h"

#include "monitor_text.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <vector>

namespace bv::monitor_app {

namespace {

constexpr int kIconSize = 32;

struct Row {
    QString Program; // empty when it cannot be read
    QString Title;
    QString Problem; // why it cannot be followed; empty when it can
    QIcon Icon;
};

// The follower knows a program by the path of its file: without one it cannot tell it apart.
QString ProblemOf(const platform::ProgramWindow& w)
{
    // With neither a path nor a pid the window names no process at all; with a pid but no path,
    // the process was found but its file could not be read.
    if (w.Program.empty() && w.Pid == 0)
        return Tr("It cannot be followed: the window does not say which program it belongs to.");
    if (w.Program.empty())
        return Tr("It cannot be followed: its program cannot be read (it is another user's, or it has ended).");
    if (!QFileInfo(QString::fromStdString(w.Program)).isFile())
        return Tr("It cannot be followed: it does not run from a program file.");
    return {};
}

QIcon IconOf(const platform::WindowIcon& icon)
{
    // Pixels must hold exactly one value per pixel, e.g. 1024 for a 32×32 icon; anything else
    // gives a null icon, and the constructor then shows the standard file icon.
    if (icon.Width <= 0 || icon.Height <= 0
        || icon.Pixels.size() != static_cast<std::size_t>(icon.Width) * static_cast<std::size_t>(icon.Height))
        return {};
    // The image only points at icon.Pixels; QPixmap::fromImage makes its own pixmap before the
    // function returns, so the icon does not depend on that buffer afterwards.
    const QImage image(reinterpret_cast<const uchar*>(icon.Pixels.data()), icon.Width, icon.Height,
        static_cast<qsizetype>(icon.Width) * 4, QImage::Format_ARGB32);
    return QIcon(QPixmap::fromImage(image));
}

// One row per program, named after its first window that has a title; a window whose program
// cannot be followed stays a row of its own.
std::vector<Row> RowsOf(const platform::ProgramWindowList& windows, std::uint32_t self)
{
    std::vector<Row> rows;
    std::map<std::string, std::size_t> rowOfProgram;
    for (const platform::ProgramWindow& w : windows.Windows) {
        // A pid of 0 is never taken for the monitor's own, so windows that report no pid are
        // always kept.
        if (w.Pid != 0 && w.Pid == self)
            continue;
        Row row { QString::fromStdString(w.Program), QString::fromStdString(w.Title), ProblemOf(w), IconOf(w.Icon) };
        if (row.Problem.isEmpty()) {
            // Only rows that can be followed are merged by path: try_emplace records the index of
            // a path's first row, and later windows of the same program only fill that row's
            // missing title or icon.
            const auto [at, added] = rowOfProgram.try_emplace(w.Program, rows.size());
            if (!added) {
                Row& first = rows[at->second];
                if (first.Title.isEmpty())
                    first.Title = row.Title;
                if (first.Icon.isNull())
                    first.Icon = row.Icon;
                continue;
            }
        }
        rows.push_back(std::move(row));
    }
    // The stable partition puts the rows that can be followed first and keeps window order within
    // each group.
    std::stable_partition(rows.begin(), rows.end(), [](const Row& r) { return r.Problem.isEmpty(); });
    return rows;
}

} // namespace

RunningProgramPicker::RunningProgramPicker(
    const platform::ProgramWindowList& windows, std::uint32_t self, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(Tr("Choose a program"));
    FList = new QListWidget(this);
    FList->setIconSize(QSize(kIconSize, kIconSize));
    FList->setMinimumSize(480, 320);
    FNote = new QLabel(this);
    FNote->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(this);
    FOk = buttons->addButton(Tr("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(Tr("Cancel"), QDialogButtonBox::RejectRole);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FList, 1);
    layout->addWidget(FNote);
    layout->addWidget(buttons);

    const QIcon noIcon = style()->standardIcon(QStyle::SP_FileIcon);
    for (const Row& row : RowsOf(windows, self)) {
        QString name = row.Title;
        // A row without a title falls back to the file name, and a row without a path falls back
        // to a placeholder.
        if (name.isEmpty())
            name = row.Program.isEmpty() ? Tr("A window without a title") : QFileInfo(row.Program).fileName();
        const QString detail = row.Problem.isEmpty() ? row.Program : row.Problem;
        auto* item
            = new QListWidgetItem(row.Icon.isNull() ? noIcon : row.Icon, name + QLatin1Char('\n') + detail, FList);
        item->setToolTip(row.Program.isEmpty() ? detail : row.Program + QLatin1Char('\n') + detail);
        if (row.Problem.isEmpty())
            item->setData(Qt::UserRole, row.Program);
        else
            item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
    }
    // A listing error takes precedence over the note about an empty list.
    if (!windows.Error.empty())
        FNote->setText(Tr(util::UserText { "The open windows cannot be listed here (%1). Choose the program's file "
                                           "with \"Add program…\" instead.",
            { Tr(windows.Error).toStdString() } }));
    else if (FList->count() == 0)
        FNote->setText(Tr("No program has a window open."));
    FNote->setVisible(!FNote->text().isEmpty());

    const auto update = [this] { FOk->setEnabled(!Chosen().isEmpty()); };
    connect(FList, &QListWidget::currentItemChanged, this, update);
    connect(FList, &QListWidget::itemSelectionChanged, this, update);
    connect(FList, &QListWidget::itemDoubleClicked, this, [this] {
        if (!Chosen().isEmpty())
            accept();
    });
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (!Chosen().isEmpty())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Followable rows come first, so a disabled first row means that nothing can be chosen and
    // nothing is preselected.
    if (FList->count() > 0 && (FList->item(0)->flags() & Qt::ItemIsEnabled))
        FList->setCurrentRow(0);
    // Runs once at start, so OK begins disabled when no row is selected.
    update();
}

QString RunningProgramPicker::Chosen() const
{
    const QListWidgetItem* item = FList->currentItem();
    // An item can be current without being selected, so current, selected and enabled are all
    // required before a path is returned.
    if (!item || !item->isSelected() || !(item->flags() & Qt::ItemIsEnabled))
        return {};
    return item->data(Qt::UserRole).toString();
}

QString PickRunningProgram(QWidget* parent)
{
    RunningProgramPicker picker(
        platform::ListProgramWindows(), static_cast<std::uint32_t>(QCoreApplication::applicationPid()), parent);
    return picker.exec() == QDialog::Accepted ? picker.Chosen() : QString();
}

} // namespace bv::monitor_app
