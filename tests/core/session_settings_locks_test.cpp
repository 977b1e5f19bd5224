/*
 * Tests TakeWindowLock, which tries to take the config window's SingleInstanceLock and reports
 * Acquired, AnotherWindow or Busy. The function calls the callback with each wait length; the
 * tests count those naps or add them up. A held window lock alone means another window, with no
 * wait. If the settings writer lock is held as well, the function waits, up to the given limit,
 * for both to be let go.
 */
#include "session/settings_locks.h"

#include "platform/monitor_link.h"
#include "platform_scoped_env.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <optional>

using namespace std::chrono_literals;
using bv::platform::SingleInstanceLock;
using bv::session::TakeWindowLock;
using bv::session::WindowStart;
using Outcome = WindowStart::Outcome;

namespace {

// Each test has its own runtime folder (POSIX); on Windows the names are the system's.
struct WindowLock : ::testing::Test {
    bv::test::TempDir runtime;
    bv::platform_test::ScopedEnv env;
    void SetUp() override { env.set("XDG_RUNTIME_DIR", runtime.str()); }

    // Expects success and returns the lock by move, so it stays held as long as the caller keeps
    // the object.
    static SingleInstanceLock take(const char* name)
    {
        auto lock = SingleInstanceLock::Acquire(name);
        EXPECT_EQ(lock.status(), SingleInstanceLock::Status::Acquired) << name;
        return lock;
    }
};

} // namespace

TEST_F(WindowLock, FreeIsTakenAtOnceAndKeptOutOthers)
{
    int naps = 0;
    // A free lock is taken without any nap. start keeps holding it, so the second call finds
    // another window.
    auto start = TakeWindowLock(3s, [&naps](auto) { ++naps; });
    EXPECT_EQ(start.Result, Outcome::Acquired);
    EXPECT_EQ(naps, 0);
    EXPECT_EQ(TakeWindowLock(3s, [](auto) {}).Result, Outcome::AnotherWindow);
}

TEST_F(WindowLock, AnotherWindowIsNotWaitedFor)
{
    auto window = take(bv::platform::kConfigWindowClass);
    int naps = 0;
    EXPECT_EQ(TakeWindowLock(3s, [&naps](auto) { ++naps; }).Result, Outcome::AnotherWindow);
    EXPECT_EQ(naps, 0);
}

// bvctl and bvmon hold the writer lock around the window's while they change the settings.
TEST_F(WindowLock, AWriterIsWaitedOutThenTheLockIsTaken)
{
    // These are optional so the callback can let go of them partway through the wait. A total of
    // exactly 500 ms shows the lock is tried again after each nap, and the returned start must
    // then hold the window lock.
    std::optional<SingleInstanceLock> writer = take(bv::session::kSettingsWriterLock);
    std::optional<SingleInstanceLock> window = take(bv::platform::kConfigWindowClass);
    std::chrono::milliseconds napped { 0 };
    auto start = TakeWindowLock(3s, [&](std::chrono::milliseconds d) {
        napped += d;
        if (napped >= 500ms) { // the writer is done: window's lock first, as it lets go
            window.reset();
            writer.reset();
        }
    });
    EXPECT_EQ(start.Result, Outcome::Acquired);
    EXPECT_EQ(napped, 500ms);
    EXPECT_EQ(SingleInstanceLock::Acquire(bv::platform::kConfigWindowClass).status(),
        SingleInstanceLock::Status::HeldByOther);
}

TEST_F(WindowLock, AWriterThatStaysTooLongEndsTheWait)
{
    auto writer = take(bv::session::kSettingsWriterLock);
    auto window = take(bv::platform::kConfigWindowClass);
    std::chrono::milliseconds napped { 0 };
    // Both locks stay held. The naps add up to at least the 3 s limit, and the last nap overshoots
    // it by less than 100 ms.
    EXPECT_EQ(TakeWindowLock(3s, [&napped](auto d) { napped += d; }).Result, Outcome::Busy);
    EXPECT_GE(napped, 3s);
    EXPECT_LT(napped, 3100ms);
}
