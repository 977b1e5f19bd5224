#ifndef _WIN32 // the runtime folder is POSIX's
// The folder for locks and sockets: one answer for the whole login, never a shared /tmp name.
#include "platform/runtime_dir.h"
#include "platform_scoped_env.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace bv::platform::runtime;
namespace fs = std::filesystem;

namespace {

mode_t modeOf(const fs::path& p)
{
    struct stat st { };
    ::lstat(p.c_str(), &st);
    return st.st_mode & 0777;
}

} // namespace

// The login's own folders first, then a private folder in the user's tree; a folder that others
// could write to or that belongs to someone else is passed over.
TEST(RuntimeFolder, TheLoginsFolderOrOneInTheUsersOwnTree)
{
    struct Case {
        const char* what;
        mode_t xdgMode; // 0: XDG_RUNTIME_DIR unset
        mode_t runUserMode; // 0: no /run/user/<uid>
        const char* expected; // "xdg", "run" or "fallback"
    };
    const Case cases[] = {
        { "the variable's folder", 0700, 0700, "xdg" },
        { "the variable's folder, readable by others", 0755, 0700, "xdg" },
        { "without the variable, the login's folder", 0, 0700, "run" },
        { "the variable's folder open to others", 0777, 0700, "run" },
        { "neither: the user's own tree", 0, 0, "fallback" },
        { "the login's folder open to others", 0, 0777, "fallback" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bv::test::TempDir tmp;
        const fs::path xdg = tmp / "xdg", run = tmp / "run", fallback = tmp / ".config" / "bvconfig" / "runtime";
        if (c.xdgMode) {
            fs::create_directory(xdg);
            ::chmod(xdg.c_str(), c.xdgMode);
        }
        if (c.runUserMode) {
            fs::create_directory(run);
            ::chmod(run.c_str(), c.runUserMode);
        }
        std::string error;
        const auto folder = runtimeFolderIn(c.xdgMode ? std::optional(xdg) : std::nullopt, run, fallback, &error);
        ASSERT_TRUE(folder) << error;
        const std::string expected = c.expected;
        EXPECT_EQ(*folder, expected == "xdg" ? xdg : expected == "run" ? run : fallback);
        if (expected == "fallback") {
            EXPECT_EQ(modeOf(fallback), 0700u);
        }
    }

    // A fallback that someone else made, or that cannot be made, is refused with the reason.
    bv::test::TempDir tmp;
    fs::create_directories(tmp / "open");
    ::chmod((tmp / "open").c_str(), 0777);
    std::ofstream(tmp / "file") << "x";
    for (const fs::path& fallback : { tmp / "open", tmp / "file" / "runtime" }) {
        std::string error;
        EXPECT_FALSE(runtimeFolderIn(std::nullopt, tmp / "none", fallback, &error));
        EXPECT_FALSE(error.empty());
    }
}

// The sequence that split the programs of one login: another user takes /tmp/bvconfig-<uid>,
// then gives it back. Every answer before, during and after is the same, and none is in /tmp.
TEST(RuntimeFolder, AnotherUsersFolderInTmpChangesNothing)
{
    bv::test::TempDir home;
    bv::platform_test::ScopedEnv env;
    env.set("XDG_RUNTIME_DIR", std::nullopt);
    env.set("XDG_CONFIG_HOME", (home / ".config").string());
    const auto before = runtimeFolder();
    ASSERT_TRUE(before);
    const fs::path taken = fs::path("/tmp") / ("bvconfig-" + std::to_string(::getuid()));
    const bool madeHere = fs::create_directory(taken);
    ::chmod(taken.c_str(), 0777);
    EXPECT_EQ(runtimeFolder(), before);
    if (madeHere)
        fs::remove(taken);
    EXPECT_EQ(runtimeFolder(), before);
    EXPECT_NE(*before, taken);
}
#endif
