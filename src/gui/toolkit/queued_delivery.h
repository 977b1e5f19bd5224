#pragma once
// The session's Deliver for a Qt front end: work finished on the device worker comes back on the
// thread of a Qt object, through its event queue.

#include <functional>

class QObject;

namespace bv::gui {

/// Posts each function to `context`'s thread; dropped once `context` is gone. `context` must
/// outlive the session's own work (the session ends first), so no post races its deletion.
std::function<void(std::function<void()>)> DeliverTo(QObject* context);

} // namespace bv::gui
