/*
 * Tests StartProgram and ShellOpen by running small /bin/sh scripts written into a TempDir. The
 * started process runs on its own, so each script leaves a file behind and waitForFile polls for
 * it. The checks cover starting in a given working folder without blocking, not passing on the
 * caller's descriptors, error texts for programs that cannot start, and ShellOpen running the
 * xdg-open found on PATH with the target as one argument. All tests are compiled only off Windows.
 */
#include "platform/shell_open.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include "platform_scoped_env.h"
#include "temp_dir.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace bv::platform;
namespace fs = std::filesystem;

namespace {

// owner_all replaces every permission bit, leaving the script at 0700, so only its owner can run
// it.
void writeScript(const fs::path& p, const std::string& body)
{
    std::ofstream(p) << "#!/bin/sh\n" << body;
    fs::permissions(p, fs::perms::owner_all);
}

// The started program runs on its own; wait for what it leaves behind.
std::string waitForFile(const fs::path& p)
{
    // Polls 500 times at 10 ms each, about five seconds. It returns only once the text holds a
    // newline, so a half-written line is never taken, and it returns an empty string on timeout.
    for (int i = 0; i < 500; ++i) {
        std::ifstream in(p);
        std::stringstream text;
        text << in.rdbuf();
        if (in && text.str().find('\n') != std::string::npos)
            return text.str();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

} // namespace

TEST(StartProgram, RunsTheProgramInItsFolderWithoutWaiting)
{
    bv::test::TempDir dir;
    const auto program = dir / "bvmon";
    // The script sleeps one second before it writes, so a return from StartProgram in under 900 ms
    // shows that nothing waited. pwd must print the canonical temporary folder, which shows the
    // working folder was set.
    writeScript(program, "sleep 1\npwd > started.txt\n");
    std::string error;
    const auto begin = std::chrono::steady_clock::now();
    ASSERT_TRUE(StartProgram(program, dir.path(), &error)) << error;
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(900)) << "nothing waits for it";
    EXPECT_EQ(waitForFile(dir / "started.txt"), fs::canonical(dir.path()).string() + "\n");
}

// A launcher or `bvconfig 2>&1 | tee` reads the starter's output until every writer is gone: the
// started program must not be one of them, whether it got the pipe as its error stream or as a
// descriptor the starter forgot to mark close-on-exec.
TEST(StartProgram, TheProgramHoldsNoneOfTheStartersDescriptors)
{
    // Two passes: in the first the pipe reaches the child as its standard error, in the second as
    // a plain inherited descriptor.
    for (const bool asErrorStream : { true, false }) {
        SCOPED_TRACE(asErrorStream ? "the error stream" : "a plain inherited descriptor");
        bv::test::TempDir dir;
        const auto program = dir / "bvmon";
        writeScript(program, "echo $$ > pid.txt\nexec sleep 5\n");
        int pipeEnds[2];
        ASSERT_EQ(::pipe(pipeEnds), 0); // inheritable, unless the error stream is the case
        // Standard error is saved so it can be put back right after the start. In the error-stream
        // pass the write end itself is close-on-exec, but dup2 gives the copy on descriptor 2 no
        // such flag.
        const int savedError = ::dup(STDERR_FILENO);
        if (asErrorStream) {
            ::fcntl(pipeEnds[1], F_SETFD, FD_CLOEXEC);
            ::dup2(pipeEnds[1], STDERR_FILENO);
        }
        std::string error;
        const bool started = StartProgram(program, dir.path(), &error);
        ::dup2(savedError, STDERR_FILENO);
        ::close(savedError);
        ::close(pipeEnds[1]);
        // By this point the test has closed its own write end, so only the started program could
        // still hold the pipe open.
        ASSERT_TRUE(started) << error;
        const std::string pid = waitForFile(dir / "pid.txt");
        ASSERT_FALSE(pid.empty());

        // A read of 0 bytes after poll means end of file, that is, no writer is left. kill with
        // signal 0 only checks that the process exists: the pipe must close while the script, now
        // replaced by sleep 5 under the same pid, still runs. SIGTERM then ends it.
        pollfd reader { pipeEnds[0], POLLIN, 0 };
        char byte;
        const bool ended = ::poll(&reader, 1, 2000) == 1 && ::read(pipeEnds[0], &byte, 1) == 0;
        const bool stillRunning = ::kill(std::stoi(pid), 0) == 0;
        ::kill(std::stoi(pid), SIGTERM);
        ::close(pipeEnds[0]);
        EXPECT_TRUE(stillRunning);
        EXPECT_TRUE(ended) << "the started program keeps the pipe open";
    }
}

// Each of these must give false and a non-empty message: a missing file, a text file without
// permissions, a script without execute permission, and an executable whose bytes are no runnable
// program. A valid script with a missing working folder must fail with the system's "No such file"
// text.
TEST(StartProgram, ReportsWhatCannotBeStarted)
{
    bv::test::TempDir dir;
    std::ofstream(dir / "plain") << "not a program";
    writeScript(dir / "broken", "");
    fs::permissions(dir / "broken", fs::perms::owner_read | fs::perms::owner_write);
    std::ofstream(dir / "badformat") << "\x7f"
                                        "ELF garbage";
    fs::permissions(dir / "badformat", fs::perms::owner_all);
    for (const char* name : { "missing", "plain", "broken", "badformat" }) {
        std::string error;
        EXPECT_FALSE(StartProgram(dir / name, dir.path(), &error)) << name;
        EXPECT_FALSE(error.empty()) << name;
    }
    writeScript(dir / "ok", "true\n");
    std::string error;
    EXPECT_FALSE(StartProgram(dir / "ok", dir / "no-such-folder", &error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

TEST(ShellOpen, HandsTheTargetToXdgOpenAsOneArgumentWithoutAShell)
{
    bv::test::TempDir dir;
    bv::platform_test::ScopedEnv env;
    // The fake xdg-open records its argument count and first argument. PATH holds only the
    // temporary folder, so this script is the one found.
    writeScript(dir / "xdg-open", "printf '%s|%s\\n' \"$#\" \"$1\" > \"" + dir.str() + "/args.txt\"\n");
    env.set("PATH", dir.str());
    const std::string target = "https://example.invalid/a b?x=1&y=$(touch pwned);`id`";
    std::string error;
    ASSERT_TRUE(ShellOpen(target, &error)) << error;
    // "1|" plus the exact target shows that the spaces, $(...) and backticks were neither split
    // nor run. touch would have made pwned in the temporary folder or in the working folder, so
    // both are checked.
    EXPECT_EQ(waitForFile(dir / "args.txt"), "1|" + target + "\n");
    EXPECT_FALSE(fs::exists(dir / "pwned"));
    EXPECT_FALSE(fs::exists("pwned"));
}

TEST(ShellOpen, WithoutXdgOpenSaysWhatIsMissing)
{
    bv::test::TempDir dir;
    bv::platform_test::ScopedEnv env;
    env.set("PATH", dir.str());
    std::string error;
    // PATH holds only an empty folder, so xdg-open cannot be found and the error must name it.
    EXPECT_FALSE(ShellOpen("/tmp/manual.pdf", &error));
    EXPECT_NE(error.find("xdg-open"), std::string::npos) << error;
}
#endif
