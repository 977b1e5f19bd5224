/*
 * The frame the capture dialogs share, plus the test for keys the mouse cannot send. CaptureDialog
 * builds the layout and routes OK through CanAccept and then AcceptValues. KeyCaptureDialog ties
 * the recorder to show and hide events, lets the hint label switch to a refusal, and gives a
 * one-shot warning when the hook cannot be installed.
 */
#include "dialogs/capture_dialog.h"

#include "dialogs/Dialogs.h"
#include "keys/uiStdCmd.h"
#include "toolkit/caption_button.h"
#include "toolkit/translation.h"
#include "toolkit/widget_makers.h"
#include "ui/button_functions.h"

#include <QKeyEvent>
#include <QLabel>
#include <QStyle>

namespace bv::gui {

std::optional<util::UserText> UnsendableKeyProblem(int vk, int ext)
{
    // A key without a keyboard byte would go out as usage 0: the button would send nothing.
    if (GetKeyboardHidByte(vk, ext) != 0 || MediaMenuIDOfKey(vk, ext) != 0)
        return std::nullopt;
    return util::UserText { "The mouse cannot send the key %1.", { GetKeyName(vk, ext) } };
}

CaptureDialog::CaptureDialog(const QString& objectName, const QString& title, const QString& hint, QWidget* parent)
    : AnswerDialog(kCaptureDialogSize, parent)
{
    setObjectName(objectName);
    SetSourceText(this, title);

    MakeDialogBanner(this, 430, "BannerRule");

    LabelTitle = MakeLabel(this, "LabelTitle", title, QRect(24, 58, 430, 30), "title");

    LabelHint = MakeLabel(this, "LabelHint", hint, QRect(24, 92, 430, 40), "muted");
    LabelHint->setWordWrap(true);
    LabelHint->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    const OkCancelButtons okCancel = MakeOkCancel(this, "BTNOK", "BTNCANCEL", QPoint(218, 238), EnterKey::LeftToDialog);
    BTNOK = okCancel.Ok;
    BTNCANCEL = okCancel.Cancel;
    // OK is refused, not only disabled, while CanAccept says no. AcceptValues runs before done, so
    // the record is complete when exec returns.
    connect(BTNOK, &QPushButton::clicked, this, [this] {
        if (!CanAccept())
            return;
        AcceptValues();
        done(kMessageOK);
    });
    connect(BTNCANCEL, &QPushButton::clicked, this, [this] { done(kMessageCancel); });
}

void CaptureDialog::UpdateOk()
{
    BTNOK->setEnabled(CanAccept());
}

void CaptureDialog::keyPressEvent(QKeyEvent* event)
{
    // Only Return and Enter are handled here; every other key, Escape included, goes to the base
    // dialog.
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        AnswerDialog::keyPressEvent(event);
        return;
    }
    event->accept();
    // Clicking the button, rather than calling done, keeps the CanAccept and AcceptValues steps in
    // one place.
    if (BTNOK->isEnabled())
        BTNOK->click();
}

KeyCaptureDialog::KeyCaptureDialog(
    const QString& objectName, const QString& title, const QString& hint, QWidget* parent)
    : CaptureDialog(objectName, title, hint, parent)
    , FHint(hint)
{
}

void KeyCaptureDialog::RefuseKey(const util::UserText& why)
{
    SetPlainText(LabelHint, Tr(why));
    // The "refused" property drives the stylesheet, and polish applies it again so the change
    // shows at once.
    LabelHint->setProperty("refused", true);
    LabelHint->style()->polish(LabelHint);
}

void KeyCaptureDialog::ShowHint()
{
    // Nothing needs restoring unless a refusal is on show, so an accepted key does not reset the
    // label each time.
    if (!LabelHint->property("refused").toBool())
        return;
    SetSourceText(LabelHint, FHint);
    LabelHint->setProperty("refused", false);
    LabelHint->style()->polish(LabelHint);
}

void KeyCaptureDialog::showEvent(QShowEvent* event)
{
    CaptureDialog::showEvent(event);
    const bool recording = StartRecorder();
    // Keys the desktop keeps for itself come here while the dialog listens.
    if (recording)
        FKeyboardCapture = std::make_unique<KeyboardCapture>(this);
    if (!recording && OnRecorderFailed) {
        // Once the dialog stands, and only once however often it is shown again.
        auto failed = std::move(OnRecorderFailed);
        OnRecorderFailed = nullptr;
        // The lambda holds its own copy of the callback, so it still runs after the member was
        // cleared.
        QMetaObject::invokeMethod(
            this, [this, failed] { failed(this); }, Qt::QueuedConnection);
    }
}

void KeyCaptureDialog::hideEvent(QHideEvent* event)
{
    // The capture is dropped before the recorder stops, the reverse of the order in showEvent.
    FKeyboardCapture.reset();
    StopRecorder();
    CaptureDialog::hideEvent(event);
}

void KeyCaptureDialog::keyPressEvent(QKeyEvent* event)
{
    // The key pressed is what the user wants captured, not a command to this dialog.
    event->accept();
}

void KeyCaptureDialog::WarnWhenRecorderFails(Dialogs* messages)
{
    if (!messages)
        return;
    // Only the Dialogs pointer is captured, so it must still be alive when the dialog is first
    // shown.
    OnRecorderFailed = [messages](QWidget* shown) {
        messages->ShowMessageDialog(shown, Tr("Warning"), Tr(kKeyboardHookFailed), QString());
    };
}

} // namespace bv::gui
