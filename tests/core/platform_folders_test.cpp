/*
 * Tests the platform helpers through their public functions: the documents folder read from
 * user-dirs.dirs, the program folder, the mapping from locale names to language ids, and
 * writeFileAtomic with readFile and readStream. The folder tests run against a fresh temporary
 * HOME, and each case rewrites user-dirs.dirs before it calls userDocumentsFolder. The atomic-file
 * tests work in a private TempDir and check the written content, and also that the folder holds no
 * temporary file afterwards. Cases that depend on POSIX rules (XDG variables, the account
 * database, links, FIFOs, the umask) are compiled only off Windows.
 */
#include "platform/atomic_file.h"
#include "platform/folders.h"
#include "platform/locale.h"

#include "platform_scoped_env.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#ifndef _WIN32
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace bv;
using namespace bv::platform;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Lists only the direct entries of folder and sorts them, so the comparison against an expected
// vector does not depend on directory order. A leftover temporary file would show up here as an
// extra name.
std::vector<std::string> folderEntries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Reads the raw bytes into a string. A file that cannot be opened gives an empty string, so this
// helper alone cannot tell a missing file from an empty one.
std::string fileText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

#ifndef _WIN32 // XDG folders and the account database are POSIX rules
// ---- documents and program folders -------------------------------------------

class FoldersTest : public ::testing::Test {
protected:
    // Points HOME at an empty temporary home that has a .config folder, and unsets
    // XDG_CONFIG_HOME. Lookups therefore fall back to $HOME/.config and never read the real user's
    // settings.
    FoldersTest()
    {
        fs::create_directories(home / ".config");
        env.set("HOME", home.string());
        env.set("XDG_CONFIG_HOME", std::nullopt);
    }
    // The ofstream is a temporary, so the file is closed when the statement ends and the next
    // lookup sees the full text. Each call replaces the whole file, so no earlier case leaks into
    // the next.
    void writeUserDirs(const std::string& text, const fs::path& configHome) const
    {
        std::ofstream(configHome / "user-dirs.dirs") << text;
    }

    test::TempDir dir;
    // Built from dir, so dir must stay declared above it; members are initialised in declaration
    // order.
    fs::path home = dir / "home";
    platform_test::ScopedEnv env;
};

TEST_F(FoldersTest, DocumentsFromUserDirs)
{
    struct Case {
        const char* what;
        std::string text;
        std::string expected; // below HOME unless absolute
    };
    const Case cases[] = {
        { "below home", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", "Dokumente" },
        { "absolute", "XDG_DOCUMENTS_DIR=\"/data/docs\"\n", "/data/docs" },
        { "blanks and escapes", "  XDG_DOCUMENTS_DIR = \"$HOME/My \\\"Docs\\\\\"\n", "My \"Docs\\" },
        { "last one wins",
            "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/A\"\nXDG_DOCUMENTS_DIR=\"$HOME/B\"\n", "B" },
        { "disabled as $HOME/", "XDG_DOCUMENTS_DIR=\"$HOME/\"\n", "Documents" },
        { "disabled as $HOME", "XDG_DOCUMENTS_DIR=\"$HOME\"\n", "Documents" },
        { "relative refused", "XDG_DOCUMENTS_DIR=\"docs\"\n", "Documents" },
        { "unquoted refused", "XDG_DOCUMENTS_DIR=$HOME/docs\n", "Documents" },
        { "other variable", "XDG_DOCUMENTS_DIRS=\"$HOME/docs\"\n", "Documents" },
        { "$HOMEx is not $HOME", "XDG_DOCUMENTS_DIR=\"$HOMEx/docs\"\n", "Documents" },
        { "comment", "# XDG_DOCUMENTS_DIR=\"$HOME/docs\"\n", "Documents" },
    };
    // A case whose expected value starts with '/' is compared as is; any other is joined to the
    // temporary home. For example, "B" becomes <tmp>/home/B and "Documents" becomes
    // <tmp>/home/Documents.
    for (const auto& c : cases) {
        writeUserDirs(c.text, home / ".config");
        EXPECT_EQ(userDocumentsFolder(), c.expected[0] == '/' ? fs::path(c.expected) : home / c.expected) << c.what;
    }
}

// With no user-dirs.dirs at all, the result is HOME/Documents. An absolute XDG_CONFIG_HOME is read
// in place of HOME/.config, but the relative "cfg" is ignored. Both files are written with
// different values so each result shows which one was read.
TEST_F(FoldersTest, DocumentsFollowXdgConfigHomeOnlyWhenAbsolute)
{
    EXPECT_EQ(userDocumentsFolder(), home / "Documents");

    fs::create_directories(dir / "cfg");
    writeUserDirs("XDG_DOCUMENTS_DIR=\"$HOME/FromCfg\"\n", dir / "cfg");
    writeUserDirs("XDG_DOCUMENTS_DIR=\"$HOME/FromHome\"\n", home / ".config");
    env.set("XDG_CONFIG_HOME", (dir / "cfg").string());
    EXPECT_EQ(userDocumentsFolder(), home / "FromCfg");
    env.set("XDG_CONFIG_HOME", "cfg");
    EXPECT_EQ(userDocumentsFolder(), home / "FromHome");
}

TEST_F(FoldersTest, WithoutHomeTheAccountDatabaseDecides)
{
    env.set("XDG_CONFIG_HOME", dir.str()); // keeps the real user-dirs.dirs out of reach
    // The expected folder comes from the password entry of the real uid. Both an unset HOME and an
    // empty HOME must fall back to that entry's home folder plus Documents.
    const passwd* account = ::getpwuid(::getuid());
    ASSERT_NE(account, nullptr);
    const fs::path expected = fs::path(account->pw_dir) / "Documents";
    env.set("HOME", std::nullopt);
    EXPECT_EQ(userDocumentsFolder(), expected);
    env.set("HOME", "");
    EXPECT_EQ(userDocumentsFolder(), expected);
}

TEST_F(FoldersTest, ProgramFolderFromEnvironmentOrExecutable)
{
    // A non-empty BV_PROGRAM_DIR is returned as the program folder.
    env.set("BV_PROGRAM_DIR", dir.str());
    EXPECT_EQ(programFolder(), dir.path());

    env.set("BV_PROGRAM_DIR", "");
    // With the variable empty, the executable's own folder, read through /proc/self/exe, is the
    // reference. The result may be either that folder or ../share/bvconfig beside it, normalised.
    const fs::path exeFolder = fs::read_symlink("/proc/self/exe").parent_path();
    const fs::path found = programFolder();
    EXPECT_TRUE(found == exeFolder || found == (exeFolder / "../share/bvconfig").lexically_normal()) << found;
}

#endif

// ---- language ----------------------------------------------------------------

TEST(Locale, LangIdFromLocaleNames)
{
    // Matching ignores case (EN_gb) and drops the .codeset part. The @euro modifier changes
    // nothing, while @latin gives sr_RS a different id. A bare language takes the id of one of its
    // regions: zh matches zh_CN, de matches de_DE and pt matches pt_BR. A region without its own
    // entry takes its language's default, so fr_SN matches fr_FR and es_PE matches es_ES. zh_HK
    // and zh_MO share zh_TW's id. C, POSIX, C.UTF-8, an empty name, an unknown name and the bare
    // separators all give the same id as en_US.
    const std::pair<const char*, const char*> cases[] = {
        { "en_US.UTF-8", "0409" },
        { "en_GB", "0809" },
        { "EN_gb.utf8", "0809" },
        { "zh_CN.UTF-8", "0804" },
        { "zh_SG", "1004" },
        { "zh_TW.Big5", "0404" },
        { "zh_HK.UTF-8", "0404" },
        { "zh_MO", "0404" },
        { "zh", "0804" },
        { "de_DE@euro", "0407" },
        { "de_CH.UTF-8", "0807" },
        { "de", "0407" },
        { "fr_FR", "040C" },
        { "fr_CA", "0C0C" },
        { "fr_SN", "040C" },
        { "es_ES", "0C0A" },
        { "es_PE", "0C0A" },
        { "it_IT", "0410" },
        { "ja_JP.eucJP", "0411" },
        { "ko_KR.UTF-8", "0412" },
        { "ru_RU.KOI8-R", "0419" },
        { "pt_BR", "0416" },
        { "pt_PT", "0816" },
        { "pt", "0416" },
        { "nl_NL", "0413" },
        { "pl_PL", "0415" },
        { "tr_TR", "041F" },
        { "sv_SE", "041D" },
        { "sr_RS", "281A" },
        { "sr_RS@latin", "241A" },
        { "ca_ES@valencia", "0403" },
        { "fil_PH", "0464" },
        { "C", "0409" },
        { "POSIX", "0409" },
        { "C.UTF-8", "0409" },
        { "", "0409" },
        { "xx_YY", "0409" },
        { "_", "0409" },
        { "@", "0409" },
    };
    // The name is quoted in the failure message, so empty and one-character names stay visible.
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(langIdFromLocaleName(name), expected) << '"' << name << '"';
}

#ifndef _WIN32 // the locale variables decide only on POSIX
TEST(Locale, OsDefaultTakesTheFirstSetVariable)
{
    struct Case {
        std::optional<std::string> lcAll, lcMessages, lang;
        const char* expected;
    };
    // LC_ALL decides when it is set. An empty LC_ALL counts as unset, so LC_MESSAGES decides next
    // (ja_JP gives 0411, the same id as in the table above). With all three variables unset, the
    // result is the same id as the C locale.
    const Case cases[] = {
        { "de_DE.UTF-8", "ja_JP.UTF-8", "fr_FR.UTF-8", "0407" },
        { "", "ja_JP.UTF-8", "fr_FR.UTF-8", "0411" },
        { std::nullopt, std::nullopt, "zh_TW.UTF-8", "0404" },
        { std::nullopt, std::nullopt, std::nullopt, "0409" },
    };
    for (const auto& c : cases) {
        // A fresh ScopedEnv for each case. A nullopt entry unsets its variable, so one case's
        // values never reach the next.
        platform_test::ScopedEnv env;
        env.set("LC_ALL", c.lcAll);
        env.set("LC_MESSAGES", c.lcMessages);
        env.set("LANG", c.lang);
        EXPECT_EQ(osDefaultLangId(), c.expected) << c.lang.value_or("unset");
    }
}
#endif

// ---- atomic files ---------------------------------------------------------------

class AtomicFileTest : public ::testing::Test {
protected:
    // The target lives alone in a private TempDir, so folderEntries on dir can show that no
    // temporary file was left behind.
    test::TempDir dir;
    fs::path target = dir / "profile.pfd";
};

TEST_F(AtomicFileTest, ReplacesContentWithoutLeftovers)
{
    // The second write replaces a shorter file with a longer one. The empty write must leave a
    // zero-byte file, not the old bytes.
    writeFileAtomic(target, Bytes { 'o', 'l', 'd' });
    writeFileAtomic(target, Bytes { 'n', 'e', 'w', '!' });
    EXPECT_EQ(fileText(target), "new!");
    writeFileAtomic(target, Bytes {});
    EXPECT_EQ(fileText(target), "");
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string> { "profile.pfd" });
}

TEST_F(AtomicFileTest, FailedRenameKeepsTheOldTargetAndCleansUp)
{
    // rename() cannot put a file over a folder that holds something; root cannot either.
    fs::create_directories(target);
    std::ofstream(target / "keep") << "kept";
    // The failure must be a filesystem_error that names the target as path1 and carries a non-zero
    // error code. Afterwards the folder and its file are unchanged, and the only entry left in dir
    // is profile.pfd itself.
    try {
        writeFileAtomic(target, Bytes { 'n', 'e', 'w' });
        FAIL() << "write over a folder succeeded";
    } catch (const fs::filesystem_error& e) {
        EXPECT_EQ(e.path1(), target);
        EXPECT_TRUE(e.code()) << e.what();
    }
    EXPECT_EQ(fileText(target / "keep"), "kept");
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string> { "profile.pfd" });
}

#ifndef _WIN32 // creating links needs a privilege on Windows
TEST_F(AtomicFileTest, ALinkIsWrittenThroughAndStaysALink)
{
    fs::create_directories(dir / "real");
    const fs::path real = dir / "real" / "mine.pfd";
    writeFileAtomic(real, Bytes { 'o', 'l', 'd' });
    // The relative link is resolved against the link's own folder, not against the working
    // directory.
    fs::create_symlink("real/mine.pfd", target); // relative, as users make them
    fs::create_symlink(target, dir / "second.pfd"); // a chain of two

    // Writing through second.pfd, then profile.pfd, to real/mine.pfd must change only the final
    // file. Both links stay links, and the real folder holds no temporary file.
    writeFileAtomic(dir / "second.pfd", Bytes { 'n', 'e', 'w' });
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(target)));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "second.pfd")));
    EXPECT_EQ(fileText(real), "new");
    EXPECT_EQ(folderEntries(dir / "real"), std::vector<std::string> { "mine.pfd" }) << "no temporary left";

    // A link whose file is gone gets the file, where the link points.
    fs::remove(real);
    // The link now dangles, and the write creates the file at the link's destination.
    writeFileAtomic(target, Bytes { 'b', 'a', 'c', 'k' });
    EXPECT_EQ(fileText(real), "back");

    // A link that points at itself cannot be resolved, so the write throws.
    fs::create_symlink("loop.pfd", dir / "loop.pfd");
    EXPECT_THROW(writeFileAtomic(dir / "loop.pfd", Bytes { 1 }), fs::filesystem_error);
}
#endif

// Temporary files of saves that were killed go before the next save into the folder; anything
// that is not ours, or may still be in use, stays.
TEST_F(AtomicFileTest, StaleTemporariesOfThisFileAreRemovedBeforeASave)
{
    // Five minutes old counts as stale, and a file written just now does not; the age limit lies
    // between the two. The names treated as ours are hidden names made of a dot, the target name,
    // a dot and a suffix such as ABC123 or 83726151.tmp. AB-12 does not match, and neither do
    // another file's name or a name without the leading dot.
    const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
    const std::pair<std::string, bool> files[] = {
        { ".profile.pfd.ABC123", true }, // ours, stale
        { ".profile.pfd.83726151.tmp", true }, // ours as Windows names them, stale
        { ".other.pfd.ABC123", false }, // another file's
        { ".profile.pfd.AB-12", false }, // not our pattern
        { "profile.pfd.ABC123", false }, // not hidden: not ours
    };
    for (const auto& [name, stale] : files) {
        std::ofstream(dir / name) << "left";
        fs::last_write_time(dir / name, old);
    }
    std::ofstream(dir / ".profile.pfd.Fresh1") << "in use"; // written a moment ago: maybe another save's

    // The sweep happens as part of this save. Each stale flag says whether that file must be gone
    // afterwards.
    writeFileAtomic(target, Bytes { 'n', 'e', 'w' });
    for (const auto& [name, stale] : files)
        EXPECT_EQ(fs::exists(dir / name), !stale) << name;
    EXPECT_TRUE(fs::exists(dir / ".profile.pfd.Fresh1"));
    EXPECT_EQ(fileText(target), "new");
}

TEST_F(AtomicFileTest, MissingFolderIsAnErrorNotCreated)
{
    // The parent folder is not created. LogFile, by contrast, makes its missing folders.
    EXPECT_THROW(writeFileAtomic(dir / "absent" / "file", Bytes { 1 }), fs::filesystem_error);
    EXPECT_FALSE(fs::exists(dir / "absent"));
}

#ifndef _WIN32 // POSIX permission bits and umask
TEST_F(AtomicFileTest, PermissionsOfTheOldFileAndTheUmaskApply)
{
    // The umask is restored before the checks, so a failed check cannot leave it changed. A new
    // file comes out as 0644, which is 0666 with the 022 mask removed. After the target is
    // narrowed to 0600, the next write keeps 0600 instead of applying the umask again.
    const mode_t oldMask = ::umask(022);
    writeFileAtomic(target, Bytes { 1 });
    const auto fresh = fs::status(target).permissions();
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    writeFileAtomic(target, Bytes { 2 });
    const auto kept = fs::status(target).permissions();
    ::umask(oldMask);

    EXPECT_EQ(fresh, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(kept, fs::perms::owner_read | fs::perms::owner_write);
}
#endif

TEST_F(AtomicFileTest, ReadFileOutcomes)
{
    writeFileAtomic(target, Bytes { 1, 2, 3, 4 });
    // The limit is inclusive: 4 bytes pass a limit of 4 and throw at a limit of 3.
    EXPECT_EQ(readFile(target), (Bytes { 1, 2, 3, 4 }));
    EXPECT_EQ(readFile(target, 4), (Bytes { 1, 2, 3, 4 }));
    EXPECT_THROW(readFile(target, 3), fs::filesystem_error);

    // readFile gives nullopt when the path is missing, including when a parent of the path is a
    // regular file. Other failures throw, for example reading a folder.
    EXPECT_EQ(readFile(dir / "missing"), std::nullopt);
    EXPECT_EQ(readFile(target / "below-a-file"), std::nullopt);
    EXPECT_THROW(readFile(dir.path()), fs::filesystem_error);

#ifndef _WIN32
    // Files that report no size still read whole, and still obey the limit.
    const auto status = readFile("/proc/self/status");
    ASSERT_TRUE(status.has_value());
    EXPECT_GT(status->size(), 100u);
    EXPECT_THROW(readFile("/proc/self/status", 100), fs::filesystem_error);
#endif

    // A stream has no size to look at first: the limit holds while it is read.
    std::istringstream small(std::string(100, 'x'));
    // Exactly 100 bytes pass a limit of 100. 200 KiB against a 100 KiB limit throws.
    EXPECT_EQ(readStream(small, "standard input", 100).size(), 100u);
    std::istringstream large(std::string(200 * 1024, 'x'));
    EXPECT_THROW((void)readStream(large, "standard input", 100 * 1024), fs::filesystem_error);
}

// Renaming over a target replaces whatever has its name; only a file (or a link to one) may go.
TEST_F(AtomicFileTest, ATargetThatIsNoFileIsRefusedAndKept)
{
    // Each target's type is taken with symlink_status, which does not follow links, before the
    // write and again after it. A folder, a FIFO, a link to a FIFO or a device must each survive
    // the refused write unchanged. /dev/null lies outside dir, so the final listing covers only
    // the test's own entries.
    std::vector<std::pair<const char*, fs::path>> targets { { "folder", dir / "folder" } };
    fs::create_directory(targets.back().second);
#ifndef _WIN32
    targets.emplace_back("FIFO", dir / "fifo");
    ASSERT_EQ(::mkfifo(targets.back().second.c_str(), 0600), 0);
    targets.emplace_back("link to a FIFO", dir / "fifo-link");
    fs::create_symlink(dir / "fifo", targets.back().second);
    // A character device: /dev/null itself is refused before anything is written.
    targets.emplace_back("character device", "/dev/null");
#else
    targets.emplace_back("device", "NUL");
#endif
    for (const auto& [what, target] : targets) {
        // Tags every failure inside the loop with the kind of target.
        SCOPED_TRACE(what);
        const auto kind = fs::symlink_status(target).type();
        EXPECT_THROW(writeFileAtomic(target, Bytes { 1, 2, 3 }), fs::filesystem_error);
        EXPECT_EQ(fs::symlink_status(target).type(), kind);
    }
    std::vector<fs::path> left;
    for (const auto& e : fs::directory_iterator(dir.path()))
        left.push_back(e.path().filename());
    std::sort(left.begin(), left.end());
#ifndef _WIN32
    EXPECT_EQ(left, (std::vector<fs::path> { "fifo", "fifo-link", "folder" })) << "no temporary file left";
#endif
}

} // namespace
