#pragma once
// "Add running program…": the programs that have a window open, by window title and icon. A
// program that cannot be followed is shown greyed, with the reason.

#include "platform/focus_watcher.h"

#include <QDialog>
#include <QString>

#include <cstdint>

class QLabel;
class QListWidget;
class QPushButton;

namespace bv::monitor_app {

class RunningProgramPicker final : public QDialog {
    Q_OBJECT
public:
    /// One row per program of `windows`, the programs that can be followed first; the windows of
    /// process `self` (the monitor's own) are left out.
    RunningProgramPicker(const platform::ProgramWindowList& windows, std::uint32_t self, QWidget* parent = nullptr);

    /// The path of the chosen program; empty while none is chosen.
    QString Chosen() const;

    QListWidget* List() const { return FList; }
    QLabel* Note() const { return FNote; }
    QPushButton* OkButton() const { return FOk; }

private:
    QListWidget* FList = nullptr;
    QLabel* FNote = nullptr;
    QPushButton* FOk = nullptr;
};

/// Lists this desktop's windows and asks for one: the chosen program's path, empty when cancelled.
QString PickRunningProgram(QWidget* parent);

} // namespace bv::monitor_app
