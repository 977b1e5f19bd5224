#include "toolkit/language_box.h"

#include <QKeyEvent>
#include <QWheelEvent>

namespace bv::gui {

void LanguageBox::keyPressEvent(QKeyEvent* event)
{
    // Keys never change the language by themselves; they open the list, where the choice is made.
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F4:
        showPopup();
        break;
    case Qt::Key_Down:
        if (event->modifiers() & Qt::AltModifier)
            showPopup();
        break;
    default:
        break;
    }
    event->accept();
}

void LanguageBox::wheelEvent(QWheelEvent* event)
{
    event->accept();
}

} // namespace bv::gui
