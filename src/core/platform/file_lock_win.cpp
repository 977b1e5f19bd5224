#include "platform/file_lock.h"

#include <windows.h>

#include <algorithm>
#include <optional>
#include <system_error>
#include <thread>

namespace bv::platform {

namespace {

// nullopt: wait for as long as it takes.
void lockFile(const std::filesystem::path& lockFile, std::optional<std::chrono::milliseconds> wait, FileLock::Open how,
    std::intptr_t& handle, bool& locked, bool& timedOut, std::string& error)
{
    const bool existing = how == FileLock::Open::ExistingReadOnly;
    HANDLE h = CreateFileW(lockFile.c_str(), existing ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, existing ? OPEN_EXISTING : OPEN_ALWAYS,
        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = "cannot open the lock file \"" + lockFile.string()
            + "\": " + std::system_category().message(static_cast<int>(GetLastError()));
        return;
    }
    handle = reinterpret_cast<std::intptr_t>(h);
    const auto deadline = std::chrono::steady_clock::now() + wait.value_or(std::chrono::milliseconds(0));
    auto nap = std::chrono::milliseconds(1);
    for (;;) {
        OVERLAPPED whole {};
        const DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (wait ? LOCKFILE_FAIL_IMMEDIATELY : 0);
        if (LockFileEx(h, flags, 0, MAXDWORD, MAXDWORD, &whole)) {
            locked = true;
            return;
        }
        const DWORD code = GetLastError();
        if (code != ERROR_LOCK_VIOLATION || !wait) {
            error = "cannot lock \"" + lockFile.string()
                + "\": " + std::system_category().message(static_cast<int>(code));
            return;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            timedOut = true;
            error = "\"" + lockFile.string() + "\" stayed locked by another program";
            return;
        }
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(nap, deadline - now));
        nap = std::min(nap * 2, std::chrono::milliseconds(20));
    }
}

} // namespace

FileLock::FileLock(const std::filesystem::path& lockFile)
{
    bv::platform::lockFile(lockFile, std::nullopt, Open::CreateReadWrite, FHandle, FLocked, FTimedOut, FError);
}

FileLock::FileLock(const std::filesystem::path& lockFile, std::chrono::milliseconds wait, Open how)
{
    bv::platform::lockFile(lockFile, wait, how, FHandle, FLocked, FTimedOut, FError);
}

FileLock::~FileLock()
{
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
