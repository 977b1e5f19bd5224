/*
 * Provides the POSIX side of the log: choosing the XDG state folder, testing stderr for a
 * terminal, formatting local time, and appending each line with its own open, write and close.
 */
#include "platform/log_file.h"

#include "platform/xdg_dirs.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bv::platform {

namespace fs = std::filesystem;

fs::path logFolder()
{
    // Relative values are invalid and must be ignored.
    if (const char* dir = std::getenv("XDG_STATE_HOME"); dir && *dir == '/')
        return fs::path(dir) / "bvconfig";
    return xdg::homeFolder() / ".local" / "state" / "bvconfig";
}

bool standardErrorIsTerminal()
{
    return ::isatty(STDERR_FILENO) == 1;
}

namespace detail {

std::string LocalTimeNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    char text[32] = {};
    // If localtime_r fails, the buffer stays zeroed and an empty string is returned.
    if (::localtime_r(&now, &local))
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

bool AppendToFile(const fs::path& file, std::string_view text, std::string& error)
{
    // Non-blocking, and files only: a FIFO in the log's place would hold the monitor at its first line.
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        error = "cannot open " + file.string() + ": " + std::strerror(errno);
        return false;
    }
    struct stat st { };
    // Directories, devices and FIFOs are all refused after opening, before anything is written.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = file.string() + " is not a regular file";
        return false;
    }
    bool ok = true;
    // Partial writes continue from where they stopped, and EINTR is retried; a zero-byte write
    // counts as failure.
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = "cannot write " + file.string() + ": " + std::strerror(errno);
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return ok;
}

} // namespace detail

} // namespace bv::platform
