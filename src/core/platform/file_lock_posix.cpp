/*
 * Opens the lock file, checks that a file opened for locking is a regular file the process owns,
 * then takes an exclusive flock, blocking or through RetryLock. The descriptor is stored before
 * any check, so the destructor closes it even when locking fails.
 */
#include "platform/file_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace bv::platform {

void detail::OpenAndLock(const std::filesystem::path& lockFile, std::optional<std::chrono::milliseconds> wait,
    FileLock::Open how, std::intptr_t& handle, bool& locked, bool& timedOut, std::string& error)
{
    // A lock file of ours is ours alone: anyone who can open it can hold it and keep us waiting.
    const int fd = how == FileLock::Open::ExistingReadOnly
        ? ::open(lockFile.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)
        : ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    // The read-write open refuses a symbolic link (O_NOFOLLOW) and never hangs on a FIFO
    // (O_NONBLOCK).
    if (fd < 0) {
        error = "cannot open the lock file \"" + lockFile.string() + "\": " + std::generic_category().message(errno);
        return;
    }
    handle = fd;
    if (how == FileLock::Open::CreateReadWrite) {
        struct stat st { };
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            error = "the lock file \"" + lockFile.string() + "\" is not a regular file";
            return;
        }
        // Compared with the effective user ID; a file left by another user is refused rather than
        // locked.
        if (st.st_uid != ::geteuid()) {
            error = "the lock file \"" + lockFile.string()
                + "\" belongs to another user, who could keep this file from changing; remove it";
            return;
        }
        // Group and other bits are dropped, so 0644 becomes 0600; a failing fchmod is passed over.
        if ((st.st_mode & 077) != 0)
            ::fchmod(fd, 0600);
    }
    int failure = 0;
    // Without a wait flock blocks; EINTR restarts it, any other error ends the loop with failure
    // set.
    if (!wait) {
        while (::flock(fd, LOCK_EX) != 0)
            if (errno != EINTR) {
                failure = errno;
                break;
            }
    } else {
        const auto r = detail::RetryLock(*wait, [&] {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
                return detail::LockTry::Locked;
            failure = errno;
            // EINTR counts as busy, so a signal makes RetryLock try again instead of failing.
            return failure == EWOULDBLOCK || failure == EINTR ? detail::LockTry::Busy : detail::LockTry::Failed;
        });
        if (r == detail::LockTry::Busy) {
            timedOut = true;
            error = "\"" + lockFile.string() + "\" stayed locked by another program";
            return;
        }
        // failure may still hold the errno of an earlier busy attempt, so success clears it.
        if (r == detail::LockTry::Locked)
            failure = 0;
    }
    if (failure != 0) {
        error = "cannot lock \"" + lockFile.string() + "\": " + std::generic_category().message(failure);
        return;
    }
    locked = true;
}

FileLock::~FileLock()
{
    // Closing the descriptor drops the lock.
    if (FHandle >= 0)
        ::close(static_cast<int>(FHandle));
}

} // namespace bv::platform
