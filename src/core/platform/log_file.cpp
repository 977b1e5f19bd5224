/*
 * Writes each line with a timestamp to a size-bounded log, rotating the file under the object's
 * mutex and leaving the clock and the append itself to the platform functions in detail.
 */
#include "platform/log_file.h"

#include <system_error>
#include <utility>

namespace bv::platform {

namespace fs = std::filesystem;

LogFile::LogFile(fs::path file, std::uintmax_t maxBytes)
    : FFile(std::move(file))
    , FMaxBytes(maxBytes)
{
}

bool LogFile::Write(std::string_view line)
{
    std::string text = detail::LocalTimeNow();
    text += ' ';
    text += line;
    if (text.empty() || text.back() != '\n')
        text += '\n';

    const std::lock_guard lock(FMutex);
    std::error_code ec;
    // Errors here are ignored; any lasting problem shows up when AppendToFile fails.
    fs::create_directories(FFile.parent_path(), ec);
    const std::uintmax_t size = fs::file_size(FFile, ec);
    // Rotation happens only for a non-empty file that the line would push past the limit; for
    // example, with a 1 MiB limit, a file of 1,048,500 bytes plus a 100-byte line is renamed to
    // ".1" first.
    if (!ec && size > 0 && size + text.size() > FMaxBytes) {
        fs::path older = FFile;
        older += ".1";
        // Failing to rotate costs only the bound: the line is still written.
        fs::rename(FFile, older, ec);
    }
    // FError is only written while the lock is held, which lets error() read it safely from
    // another thread.
    return detail::AppendToFile(FFile, text, FError);
}

std::string LogFile::error() const
{
    const std::lock_guard lock(FMutex);
    return FError;
}

} // namespace bv::platform
