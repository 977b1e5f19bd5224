/*
 * Opens the lock file with full sharing and takes an exclusive LockFileEx lock over the widest
 * range. The handle is kept even when locking fails; the destructor unlocks only a taken lock,
 * then closes it.
 */
#include "platform/file_lock.h"

#include <windows.h>

#include <optional>
#include <system_error>

namespace bv::platform {

void detail::OpenAndLock(const std::filesystem::path& lockFile, std::optional<std::chrono::milliseconds> wait,
    FileLock::Open how, std::intptr_t& handle, bool& locked, bool& timedOut, std::string& error)
{
    const bool existing = how == FileLock::Open::ExistingReadOnly;
    // OPEN_ALWAYS creates a missing file; ExistingReadOnly opens only one that exists, for
    // reading.
    HANDLE h = CreateFileW(lockFile.c_str(), existing ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, existing ? OPEN_EXISTING : OPEN_ALWAYS,
        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = "cannot open the lock file \"" + lockFile.string()
            + "\": " + std::system_category().message(static_cast<int>(GetLastError()));
        return;
    }
    handle = reinterpret_cast<std::intptr_t>(h);
    DWORD failure = 0;
    auto attempt = [&](DWORD flags) {
        OVERLAPPED whole {};
        // Offset zero and length MAXDWORD in both halves cover the whole file at any size; every
        // process locks the same range, so their locks conflict.
        if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | flags, 0, MAXDWORD, MAXDWORD, &whole))
            return detail::LockTry::Locked;
        failure = GetLastError();
        return failure == ERROR_LOCK_VIOLATION ? detail::LockTry::Busy : detail::LockTry::Failed;
    };
    const auto r = wait ? detail::RetryLock(*wait, [&] { return attempt(LOCKFILE_FAIL_IMMEDIATELY); }) : attempt(0);
    // Busy means a timeout only with a wait; from the blocking call it is reported as a lock
    // failure below.
    if (r == detail::LockTry::Busy && wait) {
        timedOut = true;
        error = "\"" + lockFile.string() + "\" stayed locked by another program";
        return;
    }
    if (r != detail::LockTry::Locked) {
        error
            = "cannot lock \"" + lockFile.string() + "\": " + std::system_category().message(static_cast<int>(failure));
        return;
    }
    locked = true;
}

FileLock::~FileLock()
{
    // -1 means the open failed and nothing is held.
    if (FHandle == -1)
        return;
    HANDLE h = reinterpret_cast<HANDLE>(FHandle);
    if (FLocked) {
        OVERLAPPED whole {};
        UnlockFileEx(h, 0, MAXDWORD, MAXDWORD, &whole);
    }
    CloseHandle(h);
}

} // namespace bv::platform
