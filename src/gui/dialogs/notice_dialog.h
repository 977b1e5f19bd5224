#pragma once
// TFrmNoticeDialog: tells something that needs no choice: a title, the program's own words sized
// to fit, the system's detail behind "Details", and one OK button.

#include "toolkit/frameless_window.h"

class QLabel;
class QPlainTextEdit;

namespace bv::gui {

class CaptionButton;

class TFrmNoticeDialog : public FramelessDialog {
    Q_OBJECT

public:
    TFrmNoticeDialog(const QString& title, const QString& text, const QString& details, QWidget* parent = nullptr);

    QLabel* LabelTitle;
    QLabel* LabelText;
    CaptionButton* BtnDetails; // absent without details
    QPlainTextEdit* TextDetails; // absent without details
    CaptionButton* BTNOK;

protected:
    void showEvent(QShowEvent* event) override;

private:
    /// Places the controls for the text's height and the details' state, and fits the dialog.
    void layOut();
};

/// Shows the notice modally.
void ShowNotice(QWidget* parent, const QString& title, const QString& text, const QString& details);

} // namespace bv::gui
