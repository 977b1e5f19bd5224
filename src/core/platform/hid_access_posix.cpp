/*
 * Answers on Linux whether this user can reach the mouse. Node inspection goes to the hidraw
 * helpers with the real system I/O, the udev rule is looked for by file name in the configured
 * folders, and logind's per-user record decides whether the user holds an active seat. EACCES and
 * EPERM count as permission errors, and error texts come from the generic category.
 */
#include "platform/hid_access.h"

#include "platform/atomic_file.h"

#include "platform/hid_hidraw.h"

#include <cerrno>
#include <sstream>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace bv::platform {

namespace fs = std::filesystem;

std::vector<HidNodeAccess> InspectHidNodes(const HidAccessOptions& options)
{
    return InspectHidrawNodes(options.classRoot, options.devRoot, systemHidrawIo());
}

std::optional<fs::path> FindInstalledUdevRule(const HidAccessOptions& options)
{
    // Folders are tried in the order given and the first regular file wins; an error from
    // is_regular_file counts as absent.
    for (const auto& folder : options.ruleFolders) {
        std::error_code ec;
        const fs::path rule = folder / kUdevRuleFileName;
        if (fs::is_regular_file(rule, ec))
            return rule;
    }
    return std::nullopt;
}

std::optional<bool> UserHasActiveSeat(const fs::path& usersFolder)
{
    std::error_code ec;
    if (!fs::is_directory(usersFolder, ec))
        return std::nullopt;
    // logind keeps one KEY=VALUE file per user with a session; no file, no session.
    std::optional<std::vector<std::uint8_t>> bytes;
    try {
        // logind names the record after the numeric user id; at most 64 KiB is read.
        bytes = readFile(usersFolder / std::to_string(::getuid()), 64 * 1024);
    } catch (const fs::filesystem_error&) {
        return std::nullopt; // not logind's file: nothing can be said
    }
    if (!bytes)
        return false;
    std::istringstream in(std::string(bytes->begin(), bytes->end()));
    for (std::string line; std::getline(in, line);)
        if (line.rfind("ACTIVE_SEATS=", 0) == 0)
            return line.size() > std::string_view("ACTIVE_SEATS=").size();
    return false;
}

bool IsPermissionError(std::uint32_t error)
{
    return error == EACCES || error == EPERM;
}

std::string OpenErrorText(int error)
{
    return std::generic_category().message(error);
}

} // namespace bv::platform
