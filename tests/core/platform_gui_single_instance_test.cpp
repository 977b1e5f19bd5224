/*
 * Tests SingleInstanceLock. Acquire returns an object whose status is Acquired, HeldByOther or
 * Unavailable, and the lock stays held while that object, or any object it was moved into, lives.
 * The fixture gives each test a fresh XDG_RUNTIME_DIR and a name derived from it, so tests do not
 * meet each other. IsHeld is checked to look at the lock without taking it.
 */
#include "platform/single_instance.h"
#include "platform_scoped_env.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#ifndef _WIN32
#include "platform/runtime_dir.h"
#endif

using bv::platform::SingleInstanceLock;
using Status = SingleInstanceLock::Status;

namespace {

// Each test gets its own runtime folder (POSIX) and its own mutex name (Windows).
struct SingleInstance : ::testing::Test {
    bv::test::TempDir runtime;
    bv::platform_test::ScopedEnv env;
    std::string name;

    void SetUp() override
    {
        env.set("XDG_RUNTIME_DIR", runtime.str());
        // The name is "bvtest-" plus the temporary folder's own name.
        name = "bvtest-" + runtime.path().filename().string();
    }
};

} // namespace

TEST_F(SingleInstance, SecondLockIsRefusedUntilTheFirstIsReleased)
{
    {
        auto first = SingleInstanceLock::Acquire(name);
        ASSERT_EQ(first.status(), Status::Acquired) << first.error();
        // A refusal reports HeldByOther with an empty error, so an existing holder is not treated
        // as a failure.
        auto second = SingleInstanceLock::Acquire(name);
        EXPECT_EQ(second.status(), Status::HeldByOther);
        EXPECT_TRUE(second.error().empty());
        // A refused attempt leaves the holder undisturbed.
        auto third = SingleInstanceLock::Acquire(name);
        EXPECT_EQ(third.status(), Status::HeldByOther);

        // Moving the lock keeps it held.
        SingleInstanceLock moved = std::move(first);
        // The temporary that Acquire returns dies at the end of this statement. The attempt is
        // still refused because moved now owns the lock; it is released when the block ends.
        EXPECT_EQ(SingleInstanceLock::Acquire(name).status(), Status::HeldByOther);
    }
    EXPECT_EQ(SingleInstanceLock::Acquire(name).status(), Status::Acquired);
}

TEST_F(SingleInstance, DifferentNamesDoNotMeet)
{
    auto a = SingleInstanceLock::Acquire(name + "-a");
    auto b = SingleInstanceLock::Acquire(name + "-b");
    EXPECT_EQ(a.status(), Status::Acquired);
    EXPECT_EQ(b.status(), Status::Acquired);
}

// Unusable names must give Unavailable with a message, which stays distinct from HeldByOther with
// an empty error.
TEST_F(SingleInstance, UnusableNamesAreReportedNotTreatedAsAnotherInstance)
{
#ifdef _WIN32
    const char* const names[] = { "", "a\\b" }; // ".." and "a/b" are legal mutex names
#else
    const char* const names[] = { "", "..", "a/b" };
#endif
    for (const std::string bad : names) {
        auto lock = SingleInstanceLock::Acquire(bad);
        EXPECT_EQ(lock.status(), Status::Unavailable) << '"' << bad << '"';
        EXPECT_FALSE(lock.error().empty());
    }
}

#ifndef _WIN32
TEST_F(SingleInstance, WithoutTheVariableTheLoginsFolderStillHoldsTheLock)
{
    // Whatever the environment says, two starts of one login meet at the same lock.
    env.set("XDG_RUNTIME_DIR", std::nullopt);
    env.set("XDG_CONFIG_HOME", runtime.str());
    auto first = SingleInstanceLock::Acquire(name);
    ASSERT_EQ(first.status(), Status::Acquired) << first.error();
    EXPECT_EQ(SingleInstanceLock::Acquire(name).status(), Status::HeldByOther);
    const auto folder = bv::platform::runtime::runtimeFolder();
    ASSERT_TRUE(folder);
    // With XDG_RUNTIME_DIR unset, the lock file lands wherever runtimeFolder chose, which may lie
    // outside the TempDir, so it is removed by hand.
    std::filesystem::remove(*folder / (name + ".lock"));
}
#endif

TEST_F(SingleInstance, IsHeldLooksWithoutTakingTheLock)
{
    // IsHeld is true only while an Acquire holder lives. The final Acquire shows that looking took
    // nothing.
    EXPECT_FALSE(SingleInstanceLock::IsHeld(name)) << "never made";
    {
        auto holder = SingleInstanceLock::Acquire(name);
        ASSERT_EQ(holder.status(), Status::Acquired) << holder.error();
        EXPECT_TRUE(SingleInstanceLock::IsHeld(name));
    }
    EXPECT_FALSE(SingleInstanceLock::IsHeld(name)) << "released";
    auto after = SingleInstanceLock::Acquire(name);
    EXPECT_EQ(after.status(), Status::Acquired) << "a look leaves the lock free for the next start";
}
