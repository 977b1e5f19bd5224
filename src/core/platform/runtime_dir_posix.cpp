#include "platform/runtime_dir.h"

#include "platform/xdg_dirs.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace bv::platform::runtime {

namespace fs = std::filesystem;

namespace {

void setError(std::string* error, std::string text)
{
    if (error)
        *error = std::move(text);
}

} // namespace

namespace {

// A folder of ours that no one else can enter: made when missing, refused when it is a link,
// belongs to someone else or is open to others.
std::optional<std::string> privateFolder(const fs::path& folder)
{
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return "cannot create " + folder.string() + ": " + std::strerror(errno);
    struct stat st { };
    if (::lstat(folder.c_str(), &st) != 0)
        return "cannot inspect " + folder.string() + ": " + std::strerror(errno);
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0)
        return folder.string() + " is not a private folder of this user";
    return std::nullopt;
}

// A folder the login made for this user: ours, and no one else may put anything in it.
bool isOwnRuntimeFolder(const fs::path& folder)
{
    struct stat st { };
    return folder.is_absolute() && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()
        && (st.st_mode & 022) == 0;
}

} // namespace

std::optional<fs::path> runtimeFolderIn(
    const std::optional<fs::path>& xdgRuntimeDir, const fs::path& runUser, const fs::path& fallback, std::string* error)
{
    // Every program of one login must reach the same answer, whether or not its environment
    // names the folder, and no other user may decide it: so never a name in a shared /tmp.
    if (xdgRuntimeDir && isOwnRuntimeFolder(*xdgRuntimeDir))
        return *xdgRuntimeDir;
    if (isOwnRuntimeFolder(runUser))
        return runUser;
    std::error_code ec;
    fs::create_directories(fallback.parent_path(), ec);
    if (const auto problem = privateFolder(fallback)) {
        setError(error, *problem);
        return std::nullopt;
    }
    return fallback;
}

std::optional<fs::path> runtimeFolder(std::string* error)
{
    std::optional<fs::path> xdg;
    if (const char* dir = std::getenv("XDG_RUNTIME_DIR"); dir && *dir)
        xdg = fs::path(dir);
    return runtimeFolderIn(
        xdg, fs::path("/run/user") / std::to_string(::getuid()), xdg::configHome() / "bvconfig" / "runtime", error);
}

bool isPlainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos
        && name.find('\0') == std::string::npos;
}

} // namespace bv::platform::runtime
