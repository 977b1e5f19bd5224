/*
 * Tests LogFile, which adds a line after a time to a bounded file and moves the current file to
 * name.1 once the bound would be passed. It also tests logFolder, which chooses the folder from
 * XDG_STATE_HOME or HOME on POSIX and from LOCALAPPDATA on Windows.
 */
#include "platform/log_file.h"
#include "platform_scoped_env.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#ifndef _WIN32
#include <sys/stat.h>
#endif

using namespace bv::platform;
namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(LogFile, KeepsAtMostTwoFilesWithTheNewestLinesInTheCurrentOne)
{
    bv::test::TempDir dir;
    const fs::path file = dir / "state" / "bvconfig" / "bvmon.log"; // the folders are made
    // A bound of 100 bytes. The parent folders do not exist yet, and Write makes them.
    LogFile log(file, 100);
    ASSERT_TRUE(log.Write("first")) << log.error();
    EXPECT_NE(readAll(file).find(" first\n"), std::string::npos) << "after the time";
    ASSERT_TRUE(log.Write("second\n")) << "a line's own end is not doubled";
    EXPECT_EQ(readAll(file).find("second\n\n"), std::string::npos);

    // "first" and "second", each after its time, plus 60 x's would pass 100 bytes. So the old file
    // becomes bvmon.log.1, whole, and the x line starts a new current file. The 60 y's pass the
    // bound again, and the x file then replaces .1.
    ASSERT_TRUE(log.Write(std::string(60, 'x')));
    EXPECT_NE(readAll(fs::path(file) += ".1").find("second"), std::string::npos) << "moved aside, whole";
    EXPECT_EQ(readAll(file).find("first"), std::string::npos);
    ASSERT_TRUE(log.Write(std::string(60, 'y')));
    EXPECT_EQ(readAll(fs::path(file) += ".1").find("first"), std::string::npos) << "the older file is replaced";
    EXPECT_NE(readAll(fs::path(file) += ".1").find("xxx"), std::string::npos);
    EXPECT_NE(readAll(file).find("yyy"), std::string::npos);

    // One line longer than the bound is still kept.
    ASSERT_TRUE(log.Write(std::string(300, 'z')));
    EXPECT_NE(readAll(file).find(std::string(300, 'z')), std::string::npos);
}

TEST(LogFile, SaysWhyItCannotWrite)
{
    bv::test::TempDir dir;
    std::ofstream(dir / "plain") << "a file, not a folder";
    // The path runs through a regular file, so the folder cannot be made. Write returns false, and
    // the error names the log file.
    LogFile log(dir / "plain" / "bvmon.log");
    EXPECT_FALSE(log.Write("lost"));
    EXPECT_NE(log.error().find("bvmon.log"), std::string::npos) << log.error();

#ifndef _WIN32
    // A FIFO in the log's place is refused at once, never waited on.
    ASSERT_EQ(::mkfifo((dir / "fifo.log").c_str(), 0600), 0);
    LogFile fifo(dir / "fifo.log");
    EXPECT_FALSE(fifo.Write("lost"));
    EXPECT_NE(fifo.error().find("fifo.log"), std::string::npos) << fifo.error();
#endif
}

#ifndef _WIN32
TEST(LogFolder, FollowsXdgStateHomeElseTheHomeFolder)
{
    bv::platform_test::ScopedEnv env;
    env.set("HOME", "/home/someone");
    env.set("XDG_STATE_HOME", "/var/state");
    EXPECT_EQ(logFolder(), fs::path("/var/state/bvconfig"));
    // An unset XDG_STATE_HOME and a relative one are both ignored in favour of HOME/.local/state.
    for (const auto& ignored : { std::optional<std::string>(), std::optional<std::string>("relative/state") }) {
        env.set("XDG_STATE_HOME", ignored);
        EXPECT_EQ(logFolder(), fs::path("/home/someone/.local/state/bvconfig"));
    }
}
#else
TEST(LogFolder, IsInTheLocalApplicationData)
{
    bv::platform_test::ScopedEnv env;
    env.set("LOCALAPPDATA", "C:\\Users\\someone\\AppData\\Local");
    EXPECT_EQ(logFolder(), fs::path(L"C:\\Users\\someone\\AppData\\Local\\bvconfig"));
}
#endif
