#pragma once
// The per-user folder for locks and sockets (POSIX builds only; not a public interface).

#include <filesystem>
#include <optional>
#include <string>

namespace bv::platform::runtime {

/// The same folder for every program of one login: $XDG_RUNTIME_DIR when it names a folder of this
/// user's that others cannot write to; else /run/user/<uid> under the same condition (the login's
/// folder, also for a program started without the variable); else "<config home>/bvconfig/runtime",
/// made with mode 0700 and used only when it is ours and closed to others. Never a name in a
/// shared /tmp, which another user could take or give back. nullopt with `error` set when
/// nothing can be used.
[[nodiscard]] std::optional<std::filesystem::path> runtimeFolder(std::string* error = nullptr);

/// The same choice with the places given.
[[nodiscard]] std::optional<std::filesystem::path> runtimeFolderIn(
    const std::optional<std::filesystem::path>& xdgRuntimeDir, const std::filesystem::path& runUser,
    const std::filesystem::path& fallback, std::string* error);

/// True when `name` can be used as one file name in that folder.
[[nodiscard]] bool isPlainFileName(const std::string& name);

} // namespace bv::platform::runtime
