#pragma once
// Where bvmon's messages go: it runs without a terminal (started by the window or at login), so
// its own messages and Qt's are kept in a log file.

#include <filesystem>

namespace bv::monitor_app {

/// From now on every Qt message (qWarning and friends) is appended to `file`, and printed on the
/// error stream too when that is a terminal or the file cannot be written.
void StartMonitorLog(const std::filesystem::path& file);

} // namespace bv::monitor_app
