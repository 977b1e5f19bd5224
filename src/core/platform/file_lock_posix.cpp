#include "platform/file_lock.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace bv::platform {

namespace {

// nullopt: wait for as long as it takes.
void lockFile(const std::filesystem::path& lockFile, std::optional<std::chrono::milliseconds> wait, FileLock::Open how,
    std::intptr_t& handle, bool& locked, bool& timedOut, std::string& error)
{
    const int fd = how == FileLock::Open::ExistingReadOnly
        ? ::open(lockFile.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)
        : ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
        error = "cannot open the lock file \"" + lockFile.string() + "\": " + std::generic_category().message(errno);
        return;
    }
    handle = fd;
    const auto deadline = std::chrono::steady_clock::now() + wait.value_or(std::chrono::milliseconds(0));
    // flock cannot wait for a time: try, then sleep a little longer each round, up to 20 ms.
    auto nap = std::chrono::milliseconds(1);
    for (;;) {
        const int rc = ::flock(fd, wait ? LOCK_EX | LOCK_NB : LOCK_EX);
        if (rc == 0) {
            locked = true;
            return;
        }
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK || !wait) {
            error = "cannot lock \"" + lockFile.string() + "\": " + std::generic_category().message(errno);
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
    // Closing the descriptor drops the lock.
    if (FHandle >= 0)
        ::close(static_cast<int>(FHandle));
}

} // namespace bv::platform
