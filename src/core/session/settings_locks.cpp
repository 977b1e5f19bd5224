#include "session/settings_locks.h"

#include "platform/monitor_link.h"

#include <thread>
#include <utility>

namespace bv::session {

WindowStart TakeWindowLock(std::chrono::milliseconds patience, const LockNap& nap)
{
    using namespace std::chrono_literals;
    using platform::SingleInstanceLock;
    constexpr auto kStep = 50ms;
    std::chrono::milliseconds waited { 0 };
    bool lonelyBefore = false;
    for (;;) {
        auto lock = SingleInstanceLock::Acquire(platform::kConfigWindowClass);
        switch (lock.status()) {
        case SingleInstanceLock::Status::Acquired:
            return { WindowStart::Outcome::Acquired, std::move(lock) };
        case SingleInstanceLock::Status::Unavailable:
            return { WindowStart::Outcome::Unavailable, std::move(lock) };
        case SingleInstanceLock::Status::HeldByOther:
            break;
        }
        // The window's lock without the writer lock is another window's. Only when seen twice in a
        // row, though: a writer may have let go of both between the two looks, and then the next
        // try takes the lock.
        if (!SingleInstanceLock::IsHeld(kSettingsWriterLock)) {
            if (lonelyBefore)
                return { WindowStart::Outcome::AnotherWindow, std::move(lock) };
            lonelyBefore = true;
            continue;
        }
        lonelyBefore = false;
        if (waited >= patience)
            return { WindowStart::Outcome::Busy, std::move(lock) };
        if (nap)
            nap(kStep);
        else
            std::this_thread::sleep_for(kStep);
        waited += kStep;
    }
}

} // namespace bv::session
