#pragma once
// The locks that keep the programs from changing the settings over each other. The window holds
// its single-instance lock (kConfigWindowClass) while it runs. bvctl and bvmon, while they change
// the settings, take the writer lock first, then the window's lock, and let go in the opposite
// order, so a window cannot start halfway through their change.

#include "platform/single_instance.h"

#include <chrono>
#include <functional>

namespace bv::session {

inline constexpr const char* kSettingsWriterLock = "bvctl-settings";

/// The window's start: its lock, or why it has none.
struct WindowStart {
    enum class Outcome {
        Acquired, // Lock is the window's for as long as it runs
        AnotherWindow, // a configurator window runs (or is starting)
        Busy, // bvctl or bvmon still held the lock when the patience ran out
        Unavailable, // the lock cannot be made; Lock.error() says why
    };
    Outcome Result;
    platform::SingleInstanceLock Lock;
};

using LockNap = std::function<void(std::chrono::milliseconds)>;

/// Takes the window's lock. A holder that only changes the settings (bvctl, bvmon: it holds the
/// writer lock too) is waited out for up to `patience`; another window is not waited for.
/// `nap` sleeps between tries (the thread's own sleep when empty).
[[nodiscard]] WindowStart TakeWindowLock(std::chrono::milliseconds patience, const LockNap& nap = {});

} // namespace bv::session
