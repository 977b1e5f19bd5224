/*
 * Provides the Windows side of the log: choosing the folder from LOCALAPPDATA, then the shell's
 * local application data folder, then the temp folder, and appending each line through a handle
 * that is opened and closed per write.
 */
#include "platform/log_file.h"

#include "platform/win_text.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shlobj.h>

#include <cstdio>
#include <ctime>
#include <io.h>

namespace bv::platform {

namespace fs = std::filesystem;

fs::path logFolder()
{
    // An empty variable is skipped like a missing one.
    if (const wchar_t* local = _wgetenv(L"LOCALAPPDATA"); local && *local)
        return fs::path(local) / L"bvconfig";
    wchar_t buffer[MAX_PATH] = {};
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buffer)))
        return fs::path(buffer) / L"bvconfig";
    // Used only when both the environment variable and the shell lookup fail.
    return fs::temp_directory_path() / L"bvconfig";
}

bool standardErrorIsTerminal()
{
    return _isatty(_fileno(stderr)) != 0;
}

namespace detail {

std::string LocalTimeNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    char text[32] = {};
    // localtime_s returns 0 on success; otherwise the buffer stays zeroed and an empty string is
    // returned.
    if (localtime_s(&local, &now) == 0)
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

bool AppendToFile(const fs::path& file, std::string_view text, std::string& error)
{
    // Not inheritable: a program started meanwhile must not keep the log open.
    const HANDLE h = CreateFileW(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = "cannot open " + win::narrow(file.wstring()) + ": error " + std::to_string(GetLastError());
        return false;
    }
    DWORD written = 0;
    // A single WriteFile call is made, and a short count counts as failure.
    const bool ok = WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)
        && written == static_cast<DWORD>(text.size());
    if (!ok)
        error = "cannot write " + win::narrow(file.wstring()) + ": error " + std::to_string(GetLastError());
    CloseHandle(h);
    return ok;
}

} // namespace detail

} // namespace bv::platform
