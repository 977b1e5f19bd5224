#include "toolkit/focus_ring.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QFocusFrame>
#include <QPointer>

namespace bv::gui {

namespace {

constexpr const char* kRingName = "FocusRing";

QFocusFrame* ringOf(const QWidget* window)
{
    // The ring lives beside the control it surrounds, anywhere in the window.
    return window ? window->findChild<QFocusFrame*>(kRingName) : nullptr;
}

class FocusRingFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::MouseButtonPress) {
            // The pointer is in use: the ring waits for the next key.
            if (QFocusFrame* ring = ringOf(widget->window()); ring && ring->widget())
                ring->setWidget(nullptr);
            return false;
        }
        if (event->type() != QEvent::FocusIn)
            return false;
        // A pop-up's list or a menu is its own window: it shows its own current row.
        QWidget* window = widget->window();
        if (widget == window || window->windowType() == Qt::Popup)
            return false;
        switch (static_cast<QFocusEvent*>(event)->reason()) {
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::ShortcutFocusReason: {
            QFocusFrame* ring = ringOf(window);
            if (!ring) {
                ring = new QFocusFrame(window);
                ring->setObjectName(kRingName);
            }
            ring->setWidget(widget);
            ring->show();
            break;
        }
        default: // the window coming back, a pop-up closing: the ring stays where it was
            if (QFocusFrame* ring = ringOf(window); ring && ring->widget() && ring->widget() != widget)
                ring->setWidget(widget);
            break;
        }
        return false;
    }
};

} // namespace

void InstallFocusRing(QApplication& app)
{
    constexpr const char* kFilterName = "FocusRingFilter";
    if (app.findChild<QObject*>(kFilterName, Qt::FindDirectChildrenOnly))
        return;
    auto* filter = new FocusRingFilter(&app);
    filter->setObjectName(kFilterName);
    app.installEventFilter(filter);
}

QWidget* FocusRingTarget(const QWidget* window)
{
    const QFocusFrame* ring = ringOf(window);
    return ring && ring->isVisible() ? ring->widget() : nullptr;
}

} // namespace bv::gui
