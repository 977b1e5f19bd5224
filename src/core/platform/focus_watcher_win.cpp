/*
 * Reports the foreground program on Windows by installing an out-of-context WinEvent hook for
 * foreground changes. The static callback reaches the single live watcher through the file-level
 * pointer, maps the new foreground window to its process's program, and calls the handler only
 * when that program differs from the last one seen. StartFocusWatcher refuses a second watcher
 * while one exists and turns a failed hook into an error text. Dispatch does nothing and
 * WaitHandle gives -1, because events arrive through the hook rather than through a descriptor.
 */
#include "platform/focus_watcher.h"

#include "platform/running_programs.h"

#include <windows.h>

namespace bv::platform {

namespace {

class WindowsFocusWatcher;
// The hook's callback has no context argument; one watcher per program is all the monitor needs.
WindowsFocusWatcher* gWatcher = nullptr;

// A null window, as when nothing is in the foreground, gives an empty name; otherwise the window's
// owning process id is handed to ProgramOfProcess.
std::string ProgramOfWindow(HWND window)
{
    if (!window)
        return {};
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    return ProgramOfProcess(pid);
}

class WindowsFocusWatcher final : public FocusWatcher {
public:
    explicit WindowsFocusWatcher(Handler handler)
        : FHandler(std::move(handler))
    {
        // Set before the hook is installed so the callback has a watcher to reach; the destructor
        // clears it again, and StartFocusWatcher uses it to refuse a second watcher.
        gWatcher = this;
        FHook = SetWinEventHook(EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND, nullptr,
            &WindowsFocusWatcher::OnEvent, 0, 0, WINEVENT_OUTOFCONTEXT);
        // Seeds FLast so that an event for the program already in front does not call the handler.
        FLast = FocusedProgram();
    }
    ~WindowsFocusWatcher() override
    {
        if (FHook)
            UnhookWinEvent(FHook);
        gWatcher = nullptr;
    }

    bool Hooked() const { return FHook != nullptr; }

    std::string FocusedProgram() override { return ProgramOfWindow(GetForegroundWindow()); }
    int WaitHandle() const override { return -1; }
    bool Dispatch() override { return true; }
    const std::string& Error() const override { return FError; }

private:
    static void CALLBACK OnEvent(HWINEVENTHOOK, DWORD, HWND window, LONG, LONG, DWORD, DWORD)
    {
        if (!gWatcher)
            return;
        std::string program = ProgramOfWindow(window);
        // A switch between two windows of the same program ends here without a call.
        if (program == gWatcher->FLast)
            return;
        gWatcher->FLast = program;
        gWatcher->FHandler(program);
    }

    Handler FHandler;
    HWINEVENTHOOK FHook = nullptr;
    std::string FLast;
    std::string FError;
};

} // namespace

FocusWatchStart StartFocusWatcher(FocusWatcher::Handler handler)
{
    FocusWatchStart start;
    if (gWatcher) {
        start.Error = "The focused program is watched already.";
        return start;
    }
    auto watcher = std::make_unique<WindowsFocusWatcher>(std::move(handler));
    if (!watcher->Hooked()) {
        start.Error = "The foreground-window hook could not be set (error " + std::to_string(GetLastError()) + ").";
        return start;
    }
    start.Watcher = std::move(watcher);
    return start;
}

ProgramWindowList ListProgramWindows()
{
    // The running programs, as the picker listed them before: no titles or icons yet.
    ProgramWindowList list;
    for (std::string& program : RunningPrograms()) {
        ProgramWindow w;
        w.Program = std::move(program);
        list.Windows.push_back(std::move(w));
    }
    return list;
}

} // namespace bv::platform
