#pragma once
// An exclusive lock that processes take on a lock file for a read-change-write of a file they
// share (flock on POSIX, LockFileEx on Windows). The system drops it when the process ends.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace bv::platform {

class FileLock {
public:
    /// Waits for the exclusive lock on `lockFile`, creating the file when it is missing. On
    /// failure locked() is false and error() says why.
    explicit FileLock(const std::filesystem::path& lockFile);
    /// How the file is opened: made when missing, or an existing file (a device node) opened as it
    /// is, for reading only, since locking needs no more.
    enum class Open { CreateReadWrite, ExistingReadOnly };
    /// The same, waiting at most `wait`; when that runs out, locked() is false and timedOut() true.
    FileLock(const std::filesystem::path& lockFile, std::chrono::milliseconds wait, Open how = Open::CreateReadWrite);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    [[nodiscard]] bool locked() const { return FLocked; }
    const std::string& error() const { return FError; }
    [[nodiscard]] bool timedOut() const { return FTimedOut; }

private:
    std::intptr_t FHandle = -1;
    bool FLocked = false;
    bool FTimedOut = false;
    std::string FError;
};

namespace detail {

enum class LockTry { Locked, Busy, Failed };
/// Repeats `attempt` (a lock that does not wait) until it locks or fails, napping a little longer
/// each round, up to 20 ms; Busy when `wait` has passed first. The systems' own locks wait forever
/// or not at all.
LockTry RetryLock(std::chrono::milliseconds wait, const std::function<LockTry()>& attempt);
/// The system's half of FileLock's constructors; nullopt waits for as long as it takes.
void OpenAndLock(const std::filesystem::path& lockFile, std::optional<std::chrono::milliseconds> wait,
    FileLock::Open how, std::intptr_t& handle, bool& locked, bool& timedOut, std::string& error);

} // namespace detail

} // namespace bv::platform
