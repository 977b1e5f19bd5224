/*
 * Holds FileLock's shared part: both constructors hand all work to the system's
 * detail::OpenAndLock, and RetryLock supplies the timed wait.
 */
#include "platform/file_lock.h"

#include <algorithm>
#include <thread>

namespace bv::platform {

FileLock::FileLock(const std::filesystem::path& lockFile)
{
    detail::OpenAndLock(lockFile, std::nullopt, Open::CreateReadWrite, FHandle, FLocked, FTimedOut, FError);
}

FileLock::FileLock(const std::filesystem::path& lockFile, std::chrono::milliseconds wait, Open how)
{
    detail::OpenAndLock(lockFile, wait, how, FHandle, FLocked, FTimedOut, FError);
}

namespace detail {

LockTry RetryLock(std::chrono::milliseconds wait, const std::function<LockTry()>& attempt)
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    auto nap = std::chrono::milliseconds(1);
    for (;;) {
        const LockTry r = attempt();
        if (r != LockTry::Busy)
            return r;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return LockTry::Busy;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(nap, deadline - now));
        // Naps run 1, 2, 4, 8, 16, then 20 ms each round; the last nap is cut to what remains of
        // the wait.
        nap = std::min(nap * 2, std::chrono::milliseconds(20));
    }
}

} // namespace detail

} // namespace bv::platform
