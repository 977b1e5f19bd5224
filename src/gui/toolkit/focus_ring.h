#pragma once
// A visible ring around the control that has the keyboard focus, shown while the focus is moved by
// the keyboard (Tab, Backtab, a shortcut) and hidden again by a click.

class QApplication;
class QWidget;

namespace bv::gui {

/// Watches every window of `app`; each window gets its own ring (a QFocusFrame named "FocusRing").
void InstallFocusRing(QApplication& app);

/// The control the ring of `window` is drawn around, null when it is hidden.
QWidget* FocusRingTarget(const QWidget* window);

} // namespace bv::gui
