#pragma once
// Which program has the keyboard focus. X11: the root window's _NET_ACTIVE_WINDOW (property-change
// events, no polling), the window's _NET_WM_PID, then /proc/PID/exe. Windows: the foreground-window
// event hook and the process's image name.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace bv::platform {

class FocusWatcher {
public:
    /// The full path of the program that took the focus; empty when no window, or one of no
    /// known program, has it.
    using Handler = std::function<void(const std::string& program)>;

    virtual ~FocusWatcher() = default;
    /// The program that has the focus now (the same form as the handler's).
    virtual std::string FocusedProgram() = 0;
    /// POSIX: a descriptor that turns readable when events wait; call Dispatch() then.
    /// -1 on Windows, where the thread's message loop calls the handler by itself.
    virtual int WaitHandle() const = 0;
    /// Hands every waiting focus change to the handler. False when the connection to the display
    /// was lost; Error() says so.
    [[nodiscard]] virtual bool Dispatch() = 0;
    virtual const std::string& Error() const = 0;
};

struct FocusWatchStart {
    std::unique_ptr<FocusWatcher> Watcher; // null when the focus cannot be seen here
    std::string Error; // why not, for the user
};

/// Starts watching on this system's display (X11: $DISPLAY). Must run on the thread that handles
/// the events (Windows: one with a message loop).
[[nodiscard]] FocusWatchStart StartFocusWatcher(FocusWatcher::Handler handler);

/// A window's icon: ARGB pixels (0xAARRGGBB), row by row. Empty when the window has none.
struct WindowIcon {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint32_t> Pixels;
};

/// A top-level window of a program, for choosing a program to follow.
struct ProgramWindow {
    std::uint32_t Pid = 0; // 0 when the window does not say which process owns it
    std::string Program; // as the focus watcher reports it; empty when it cannot be read
    std::string Title; // UTF-8; empty when the window has none
    WindowIcon Icon;
};

struct ProgramWindowList {
    std::vector<ProgramWindow> Windows;
    std::string Error; // why the windows cannot be listed here, for the user
};

/// The programs that have a window open now. X11: the window manager's _NET_CLIENT_LIST with each
/// window's _NET_WM_PID, _NET_WM_NAME (else WM_NAME) and _NET_WM_ICON. Windows: every running
/// program, without title or icon.
[[nodiscard]] ProgramWindowList ListProgramWindows();

/// The icon of a _NET_WM_ICON value (width, height, then width × height pixels, repeated) whose
/// size is closest to `size`, the larger one on a tie; empty when no entry is whole. Exposed for
/// the fuzz target.
[[nodiscard]] WindowIcon PickWindowIcon(std::span<const std::uint32_t> value, int size);

/// The value of a 32-bit X11 property holding one item (a window or a process ID): nullopt unless
/// the reply has format 32 and at least one item. Exposed for the fuzz target.
[[nodiscard]] std::optional<std::uint32_t> SingleCardinal(std::uint8_t format, std::span<const std::uint8_t> value);

/// The program path that /proc/PID/exe names, without the " (deleted)" that the kernel appends
/// when the file was replaced while the program runs (a game updated in the background).
std::string ProgramFromExeLink(std::string link);

} // namespace bv::platform
