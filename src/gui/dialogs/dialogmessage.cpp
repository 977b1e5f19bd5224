/*
 * Modal message dialog with a warning picture, a title, two text lines and OK and CANCEL, plus the
 * function that fills and runs it. The labels start with placeholder texts that ShowMessageDialog
 * replaces. When the dialog is shown, FitTexts sizes the labels to their final text and grows the
 * window before it is centred. Escape and closing the window end it as CANCEL.
 */
#include "dialogs/dialogmessage.h"

#include "dialogs/Dialogs.h"
#include "toolkit/caption_button.h"
#include "toolkit/picture.h"
#include "toolkit/screen_cursors.h"
#include "toolkit/translation.h"
#include "toolkit/widget_makers.h"

#include <QLabel>

#include <algorithm>

namespace bv::gui {

TFrmMessageDialog::TFrmMessageDialog(QWidget* parent)
    : FramelessDialog(QSize(488, 302), parent)
{
    setObjectName("FrmMessageDialog");
    setWindowTitle(QStringLiteral("Brisvane"));

    MakeDialogBanner(this, 440, "BannerRule");

    IMGWARNING = new Picture("warning", this);
    IMGWARNING->setObjectName("IMGWARNING");
    IMGWARNING->setGeometry(28, 78, 72, 72);

    LabelTitle = MakeFontLabel(this, "LabelTitle", "RESET", QRect(120, 66, 340, 36), 16, true);
    LabelText = MakeFontLabel(
        this, "LabelText", "Are you sure reset the current settings back to install?", QRect(120, 104, 340, 64), 15);
    LabelText1 = MakeFontLabel(this, "LabelText1", "Macro will be retained", QRect(120, 170, 340, 44), 11);
    LabelText1->setProperty("bvRole", "muted");
    for (QLabel* l : { LabelTitle, LabelText, LabelText1 })
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    const OkCancelButtons okCancel
        = MakeOkCancel(this, "BTNOK", "BTNCANCEL", QPoint(228, 244), EnterKey::PressesButton);
    BTNOK = okCancel.Ok;
    BTNCANCEL = okCancel.Cancel;
    connect(BTNOK, &QPushButton::clicked, this, [this] { done(kMessageOK); });
    connect(BTNCANCEL, &QPushButton::clicked, this, [this] { done(kMessageCancel); });

    ApplyScreenCursors(this);
}

void TFrmMessageDialog::reject()
{
    done(kMessageCancel);
}

void TFrmMessageDialog::FitTexts()
{
    // The usual texts fit the places above; a longer one (another language, a second line that
    // says what goes) moves what is under it down and the dialog grows, so nothing is cut.
    const int width = LabelText->width();
    // The main text keeps at least its 64-pixel slot. For example, a text needing 100 px puts the
    // second line at 104 + 100 + 2 = 206. With a 44-pixel second line, the buttons go to max(244,
    // 280) = 280 and the window height to 338.
    const int textHeight = std::max(64, LabelText->heightForWidth(width));
    LabelText->setGeometry(LabelText->x(), 104, width, textHeight);
    const int secondTop = 104 + textHeight + 2;
    // An empty second line still keeps its 44-pixel slot, so the usual layout does not move.
    const int secondHeight = LabelText1->text().isEmpty() ? 44 : std::max(44, LabelText1->heightForWidth(width));
    LabelText1->setGeometry(LabelText1->x(), secondTop, width, secondHeight);
    const int buttonsTop = std::max(244, secondTop + secondHeight + 30);
    BTNOK->move(BTNOK->x(), buttonsTop);
    BTNCANCEL->move(BTNCANCEL->x(), buttonsTop);
    // With the 340-pixel labels, width + 148 gives back the 488-pixel width the constructor set.
    setFixedSize(width + 148, buttonsTop + 58);
}

void TFrmMessageDialog::showEvent(QShowEvent* event)
{
    FitTexts(); // the fonts are final once shown
    // Centring comes after FitTexts so it uses the final size.
    CentreOnParent();
    FramelessDialog::showEvent(event);
}

int ShowMessageDialog(QWidget* parent, const QString& title, const QString& text, const QString& secondLine)
{
    TFrmMessageDialog dialog(parent);
    dialog.FCreateByOther = true;
    SetPlainText(dialog.LabelTitle, title);
    SetPlainText(dialog.LabelText, text);
    SetPlainText(dialog.LabelText1, secondLine);
    const int result = dialog.exec();
    // Any other exec result, such as 0, is turned into CANCEL, so callers only ever see the two
    // values.
    return result == kMessageOK ? kMessageOK : kMessageCancel;
}

int ModalDialogs::ShowMessageDialog(
    QWidget* parent, const QString& title, const QString& text, const QString& secondLine)
{
    return gui::ShowMessageDialog(parent, title, text, secondLine);
}

int ModalDialogs::ShowModal(QDialog& dialog)
{
    return dialog.exec();
}

} // namespace bv::gui
