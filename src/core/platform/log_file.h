#pragma once
// A background program's own log: where it is kept, and a file that stays small.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

namespace bv::platform {

/// The folder for the programs' logs: $XDG_STATE_HOME/bvconfig when that is absolute, else
/// ~/.local/state/bvconfig on POSIX; %LOCALAPPDATA%\bvconfig on Windows.
std::filesystem::path logFolder();

/// True when the standard error stream is a terminal that someone reads.
[[nodiscard]] bool standardErrorIsTerminal();

/// Lines appended to one file, each after the local time. Before the file would pass `maxBytes`
/// it becomes "<file>.1" (replacing the one before), so a log never holds more than twice that.
/// Safe to write from several threads.
class LogFile {
public:
    explicit LogFile(std::filesystem::path file, std::uintmax_t maxBytes = 1024 * 1024);

    /// Appends `line`. False when it could not be written; error() says why. The folder is made
    /// when it is missing.
    [[nodiscard]] bool Write(std::string_view line);

    const std::filesystem::path& path() const { return FFile; }
    std::string error() const;

private:
    std::filesystem::path FFile;
    std::uintmax_t FMaxBytes;
    mutable std::mutex FMutex;
    std::string FError;
};

namespace detail {

/// "YYYY-MM-DD hh:mm:ss" of now, local time.
std::string LocalTimeNow();
/// Appends `text` to `file` (made when missing), closed again at once so that no program started
/// meanwhile inherits it. False with `error` set on failure.
bool AppendToFile(const std::filesystem::path& file, std::string_view text, std::string& error);

} // namespace detail

} // namespace bv::platform
