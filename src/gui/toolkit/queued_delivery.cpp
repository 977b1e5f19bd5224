/*
 * Each posted function runs later on the context object's thread; posts are dropped once the
 * context is destroyed.
 */
#include "toolkit/queued_delivery.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

namespace bv::gui {

std::function<void(std::function<void()>)> DeliverTo(QObject* context)
{
    return [context = QPointer<QObject>(context)](std::function<void()> f) {
        if (context)
            QMetaObject::invokeMethod(context.data(), std::move(f), Qt::QueuedConnection);
    };
}

} // namespace bv::gui
