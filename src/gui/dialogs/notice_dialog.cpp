/*
 * Builds a fixed-width modal notice with a banner, a warning picture, a title, word-wrapped text,
 * an optional checkable Details button over a read-only text box, and an OK button that accepts.
 * layOut derives every vertical position from the text label's height at kTextWidth and from
 * whether the details box is open, then fixes the dialog's size to fit. It runs at construction,
 * on each Details toggle, and again on show. ShowNotice builds the dialog on the stack and runs it
 * with exec; ModalDialogs::ShowNotice forwards to it.
 */
#include "dialogs/notice_dialog.h"

#include "dialogs/Dialogs.h"
#include "toolkit/caption_button.h"
#include "toolkit/picture.h"
#include "toolkit/screen_cursors.h"
#include "toolkit/translation.h"
#include "toolkit/widget_makers.h"

#include <QLabel>
#include <QPlainTextEdit>

namespace bv::gui {

namespace {

constexpr int kWidth = 488;
constexpr int kTextLeft = 120;
constexpr int kTextWidth = 340;
constexpr int kDetailsHeight = 120;

} // namespace

// The 240 height is only a start: layOut's setFixedSize replaces it before the dialog is seen.
TFrmNoticeDialog::TFrmNoticeDialog(const QString& title, const QString& text, const QString& details, QWidget* parent)
    : FramelessDialog(QSize(kWidth, 240), parent)
    , BtnDetails(nullptr)
    , TextDetails(nullptr)
{
    setObjectName("FrmNoticeDialog");
    setWindowTitle(QStringLiteral("Brisvane"));
    MakeDialogBanner(this, kWidth - 48, "BannerRule");

    auto* warning = new Picture("warning", this);
    warning->setObjectName("IMGWARNING");
    warning->setGeometry(28, 78, 72, 72);

    LabelTitle = MakeFontLabel(this, "LabelTitle", {}, QRect(kTextLeft, 66, kTextWidth, 36), 16, true);
    SetPlainText(LabelTitle, title);
    LabelText = MakeFontLabel(this, "LabelText", {}, QRect(kTextLeft, 104, kTextWidth, 40), 12);
    LabelText->setWordWrap(true);
    LabelText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetPlainText(LabelText, text);

    // With empty details, BtnDetails and TextDetails stay null; layOut tests BtnDetails alone, so
    // both are created together here.
    if (!details.isEmpty()) {
        BtnDetails = MakeButton(this, "BtnDetails", "Details", "MyBottomBtn", QRect(kTextLeft, 0, 112, 30));
        BtnDetails->setCheckable(true);
        // Without this, Enter pressed while the Details button has focus would toggle it instead
        // of triggering the default OK.
        BtnDetails->setAutoDefault(false);
        TextDetails = new QPlainTextEdit(this);
        TextDetails->setObjectName("TextDetails");
        TextDetails->setReadOnly(true);
        TextDetails->setPlainText(details);
        TextDetails->hide();
        connect(BtnDetails, &QPushButton::toggled, this, [this](bool open) {
            TextDetails->setVisible(open);
            layOut();
        });
    }
    BTNOK = MakeButton(this, "BTNOK", "OK", "MyPrimaryBtn", QRect(0, 0, 112, 34));
    BTNOK->setDefault(true);
    connect(BTNOK, &QPushButton::clicked, this, &QDialog::accept);
    layOut();
    ApplyScreenCursors(this);
}

void TFrmNoticeDialog::layOut()
{
    // The text decides the height: nothing is cut, however long the list or the language's words.
    const int textHeight = std::max(40, LabelText->heightForWidth(kTextWidth));
    LabelText->setGeometry(kTextLeft, 104, kTextWidth, textHeight);
    // Example: a text 40 high ends at 144, under the picture's 150, so y is 164. Without details,
    // OK sits at 170 and the dialog is 224 high. With details closed, the button sits at 164 and y
    // becomes 202; opened, the box fills 202 to 322, OK moves to 336, and the height is 390.
    int y = std::max(104 + textHeight, 150) + 14;
    if (BtnDetails) {
        BtnDetails->move(kTextLeft, y);
        y += 30 + 8;
        if (!TextDetails->isHidden()) { // also before the dialog is shown
            TextDetails->setGeometry(24, y, kWidth - 48, kDetailsHeight);
            y += kDetailsHeight + 8;
        }
    }
    // OK is right-aligned with a 24 px margin; its x never changes, only its y.
    BTNOK->move(kWidth - 24 - 112, y + 6);
    setFixedSize(kWidth, y + 6 + 34 + 20);
}

void TFrmNoticeDialog::showEvent(QShowEvent* event)
{
    layOut(); // the fonts are final once shown
    CentreOnParent();
    FramelessDialog::showEvent(event);
}

void ShowNotice(QWidget* parent, const QString& title, const QString& text, const QString& details)
{
    TFrmNoticeDialog dialog(title, text, details, parent);
    dialog.exec();
}

void ModalDialogs::ShowNotice(QWidget* parent, const QString& title, const QString& text, const QString& details)
{
    gui::ShowNotice(parent, title, text, details);
}

} // namespace bv::gui
