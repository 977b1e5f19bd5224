#include "toolkit/caption_button.h"

#include <QKeyEvent>
#include <QStyle>

namespace bv::gui {

CaptionButton::CaptionButton(QWidget* parent, const QString& styleName)
    : QPushButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    // Reached by Tab, not by a click: a click leaves the focus where the user was typing.
    setFocusPolicy(Qt::TabFocus);
    SetStyleName(styleName);
}

void CaptionButton::SetStyleName(const QString& name)
{
    if (name == FStyleName)
        return;
    FStyleName = name;
    // Style sheets match on the property when the widget is polished: at its first showing, or
    // here again once it has been.
    if (!testAttribute(Qt::WA_WState_Polished))
        return;
    style()->unpolish(this);
    style()->polish(this);
    update();
}

void CaptionButton::keyPressEvent(QKeyEvent* event)
{
    FKeyClick = true;
    QPushButton::keyPressEvent(event);
    FKeyClick = false;
}

void CaptionButton::keyReleaseEvent(QKeyEvent* event)
{
    FKeyClick = true;
    QPushButton::keyReleaseEvent(event);
    FKeyClick = false;
}

} // namespace bv::gui
