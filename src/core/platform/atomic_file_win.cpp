/*
 * Implements the Windows side of the atomic write and the bounded read with Win32 handles.
 * writeFileAtomic resolves links, refuses folders and non-disk targets, clears stale temporaries
 * once, writes a randomly named temporary beside the target, flushes it and moves it over the
 * target; each failure after the temporary exists deletes it before throwing. readFile opens with
 * full sharing, refuses non-disk handles, and checks the size limit both before reading and as
 * bytes arrive. Handle closes whatever it still holds when its scope ends.
 */
#include "platform/atomic_file.h"

#include <windows.h>

#include <random>
#include <string>
#include <system_error>

namespace bv::platform {

namespace fs = std::filesystem;

namespace {

// The default argument reads GetLastError() when the call starts, so callers that make other Win32
// calls after the failure (CloseHandle, DeleteFileW) save the code first and pass it in.
[[noreturn]] void throwLastError(const std::string& what, const fs::path& file, DWORD error = GetLastError())
{
    throw fs::filesystem_error(what, file, std::error_code(static_cast<int>(error), std::system_category()));
}

// Owns one Win32 handle; code that closes it by hand sets h back to INVALID_HANDLE_VALUE so the
// destructor does not close it twice.
struct Handle {
    HANDLE h = INVALID_HANDLE_VALUE;
    ~Handle()
    {
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
};

} // namespace

void writeFileAtomic(const fs::path& requested, std::span<const std::uint8_t> data)
{
    // Renaming over a link would replace the link with a plain file.
    const fs::path target = resolveWriteTarget(requested);
    // A device (NUL, COM1) or pipe by that name is not ours to replace.
    std::error_code ec;
    // The error_code form keeps a missing or unreadable target from throwing here; only a path
    // known to be a folder is refused.
    if (fs::is_directory(target, ec))
        throw fs::filesystem_error("cannot write", target, std::make_error_code(std::errc::is_a_directory));
    {
        Handle existing;
        // FILE_READ_ATTRIBUTES with full sharing is enough for GetFileType and leaves other users
        // of the file undisturbed. A target that does not exist or cannot be opened passes this
        // check.
        existing.h
            = CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        // FILE_TYPE_DISK is an ordinary file; a character device or pipe reports another type.
        if (existing.h != INVALID_HANDLE_VALUE && GetFileType(existing.h) != FILE_TYPE_DISK)
            throw NotARegularFileError(target);
    }
    // What earlier saves that were killed left behind goes first.
    removeStaleTemporariesOnce(target);
    std::random_device rd;
    // For a target "C:\d\cfg.json" and rd() giving 123, the temporary is "C:\d\.cfg.json.123.tmp".
    const fs::path temp
        = target.parent_path() / (L"." + target.filename().wstring() + L"." + std::to_wstring(rd()) + L".tmp");
    {
        Handle file;
        // CREATE_NEW fails when the name already exists, so a clashing name is reported rather
        // than overwriting another file; share mode 0 keeps others out until the handle closes.
        file.h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file.h == INVALID_HANDLE_VALUE)
            throwLastError("cannot create a temporary file for", target);
        std::size_t done = 0;
        while (done < data.size()) {
            // WriteFile takes a DWORD count, so the span goes in pieces of at most 2^30 bytes; 3
            // GiB takes three calls.
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size() - done, 1u << 30));
            DWORD written = 0;
            // A successful write of zero bytes would loop for ever, so it counts as a failure. The
            // handle is closed before DeleteFileW because it was opened with share mode 0.
            if (!WriteFile(file.h, data.data() + done, chunk, &written, nullptr) || written == 0) {
                const DWORD error = GetLastError();
                CloseHandle(file.h);
                file.h = INVALID_HANDLE_VALUE;
                DeleteFileW(temp.c_str());
                throwLastError("cannot write", target, error);
            }
            done += written;
        }
        // The data reaches the disk before the move, so the name never points at contents held
        // only in cache.
        if (!FlushFileBuffers(file.h)) {
            const DWORD error = GetLastError();
            CloseHandle(file.h);
            file.h = INVALID_HANDLE_VALUE;
            DeleteFileW(temp.c_str());
            throwLastError("cannot write", target, error);
        }
    }
    // REPLACE_EXISTING lets the move overwrite the old target; WRITE_THROUGH returns only once the
    // move itself is on disk. The temporary's handle was closed when the block above ended.
    if (!MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        DeleteFileW(temp.c_str());
        throwLastError("cannot replace", target, error);
    }
}

std::optional<std::vector<std::uint8_t>> readFile(const fs::path& file, std::uintmax_t maxBytes)
{
    Handle h;
    h.h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h.h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // A missing file and a missing folder on its path both mean nothing to read.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return std::nullopt;
        // A folder opens as "access denied"; say what it is.
        std::error_code ec;
        if (fs::is_directory(file, ec))
            throw fs::filesystem_error("cannot read", file, std::make_error_code(std::errc::is_a_directory));
        throwLastError("cannot open", file, error);
    }
    // A pipe or device is no file of ours, and reading one may never end.
    if (GetFileType(h.h) != FILE_TYPE_DISK)
        throw NotARegularFileError(file);
    // When GetFileSizeEx fails the early check is skipped; the loop still enforces maxBytes.
    LARGE_INTEGER size {};
    if (GetFileSizeEx(h.h, &size) && static_cast<std::uintmax_t>(size.QuadPart) > maxBytes)
        throw fs::filesystem_error("file is too large to read (limit " + std::to_string(maxBytes) + " bytes)", file,
            std::make_error_code(std::errc::file_too_large));
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[64 * 1024];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(h.h, buffer, sizeof buffer, &n, nullptr))
            throwLastError("cannot read", file);
        if (n == 0)
            break;
        // Catches a file that grew after its size was read.
        if (bytes.size() + n > maxBytes)
            throw fs::filesystem_error("file is too large to read (limit " + std::to_string(maxBytes) + " bytes)", file,
                std::make_error_code(std::errc::file_too_large));
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
}

} // namespace bv::platform
