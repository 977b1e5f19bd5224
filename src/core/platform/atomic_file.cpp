/*
 * Helpers for writing files by way of a temporary: reading a whole stream under a byte limit,
 * sweeping leftover temporaries of a target out of its folder, and finding the file at the end of
 * a chain of symbolic links. Temporaries are recognised by name alone. The sweep deletes only
 * those older than the given age and ignores every file system error.
 */
#include "platform/atomic_file.h"

#include <cerrno>
#include <istream>
#include <mutex>
#include <set>
#include <system_error>

namespace bv::platform {

namespace fs = std::filesystem;

namespace {

// ".<name>." then letters and digits, and ".tmp" where Windows names them so.
bool isTemporaryOf(const std::string& candidate, const std::string& name)
{
    // Example: for "settings.json", both ".settings.json.a1B2c3" and ".settings.json.a1B2c3.tmp"
    // match. ".settings.json." alone does not, and neither does a name with other characters after
    // the prefix.
    const std::string prefix = "." + name + ".";
    if (candidate.size() <= prefix.size() || candidate.compare(0, prefix.size(), prefix) != 0)
        return false;
    std::string rest = candidate.substr(prefix.size());
    if (rest.size() > 4 && rest.compare(rest.size() - 4, 4, ".tmp") == 0)
        rest.resize(rest.size() - 4);
    if (rest.empty() || rest.size() > 24)
        return false;
    for (const char c : rest)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

} // namespace

std::vector<std::uint8_t> readStream(std::istream& in, const fs::path& name, std::uintmax_t maxBytes)
{
    std::vector<std::uint8_t> bytes;
    char buffer[64 * 1024];
    // The loop also runs for the last short read, where read fails but gcount is positive, so the
    // tail of the input is kept.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        const auto n = static_cast<std::size_t>(in.gcount());
        // Checked before appending, so the vector never grows past maxBytes.
        if (bytes.size() + n > maxBytes)
            throw fs::filesystem_error("input is too large to read (limit " + std::to_string(maxBytes) + " bytes)",
                name, std::make_error_code(std::errc::file_too_large));
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    // bad() tells a read error apart from the end of the stream, which only sets eof and fail.
    if (in.bad())
        throw fs::filesystem_error("cannot read", name, std::make_error_code(std::errc::io_error));
    return bytes;
}

void removeStaleTemporaries(const fs::path& target, std::chrono::seconds age)
{
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    // Temporary names keep at most the first 200 bytes of the target's name.
    const std::string name = target.filename().string().substr(0, 200);
    std::error_code ec;
    const auto now = fs::file_time_type::clock::now();
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string candidate = it->path().filename().string();
        if (!isTemporaryOf(candidate, name))
            continue;
        std::error_code statError;
        // is_regular_file follows links, so the is_symlink check is what skips a link to a regular
        // file.
        if (!it->is_regular_file(statError) || it->is_symlink(statError))
            continue;
        const auto written = fs::last_write_time(it->path(), statError);
        if (!statError && now - written > age)
            fs::remove(it->path(), statError);
    }
}

void removeStaleTemporariesOnce(const fs::path& target)
{
    static std::mutex mutex;
    static std::set<fs::path> swept;
    {
        const std::lock_guard lock(mutex);
        // The insert under the lock claims the target, and the sweep runs after the lock is
        // released, so sweeps of other targets do not wait. Each target is swept at most once per
        // process, even when the sweep removed nothing. Paths are compared as written.
        if (!swept.insert(target).second)
            return;
    }
    removeStaleTemporaries(target);
}

fs::path resolveWriteTarget(const fs::path& target)
{
    // The same limit as the kernel's for one path lookup.
    constexpr int kMaxLinks = 40;
    fs::path p = target;
    for (int hops = 0; hops < kMaxLinks; ++hops) {
        std::error_code ec;
        // A path whose status cannot be read, such as one that does not exist yet, is returned as
        // it is.
        if (!fs::is_symlink(fs::symlink_status(p, ec)))
            return p;
        const fs::path next = fs::read_symlink(p, ec);
        if (ec)
            throw fs::filesystem_error("cannot follow the link", p, ec);
        // A relative link is resolved from the link's own folder: "/etc/app.conf" pointing to
        // "../x" gives "/etc/../x".
        p = next.is_absolute() ? next : p.parent_path() / next;
    }
    // Reached only after 40 links in a row, which also ends a loop of links.
    throw fs::filesystem_error(
        "cannot follow the link", target, std::make_error_code(std::errc::too_many_symbolic_link_levels));
}

} // namespace bv::platform
