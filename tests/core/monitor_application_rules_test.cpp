/*
 * Exercises matching running programs against per-profile application lists and editing those
 * lists in a config record. ApplicationMatches compares one list entry with one program path under
 * POSIX or Windows rules. ApplicationRules gathers every profile's listing and picks the profile
 * for a program. AddApplication, RemoveApplication and WriteProfileApplications edit the record's
 * fixed slots, and ReadProfileApplications reads them back. Together these tests pin down
 * trimming, duplicates, length limits, gap closing and the auto-switch flag.
 */
#include "monitor/application_rules.h"

#include "settings/record_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace bv;
using namespace bv::monitor;

namespace {

// The whole record is zeroed, so every application slot and the auto-switch flag start empty.
std::unique_ptr<TMOUSECONFIGINFO> emptyConfig()
{
    auto c = std::make_unique<TMOUSECONFIGINFO>();
    std::memset(static_cast<void*>(c.get()), 0, sizeof(TMOUSECONFIGINFO));
    return c;
}

// Listings are switched on unless the caller passes false.
ProfileApplications listing(std::vector<std::string> paths, bool on = true)
{
    return ProfileApplications { on, std::move(paths) };
}

} // namespace

TEST(ApplicationRules, PathsCompareAsTheSystemDoes)
{
    struct Case {
        const char* entry;
        const char* program;
        PathCompare compare;
        bool matches;
    };
    // Under POSIX the compare is exact and case-sensitive. Under Windows, case is ignored and '/'
    // equals '\'. A bare name is compared with the program's last component only, so "quake"
    // misses "quake2".
    const Case cases[] = {
        { "/usr/games/quake", "/usr/games/quake", PathCompare::Posix, true },
        { "/usr/games/Quake", "/usr/games/quake", PathCompare::Posix, false },
        { "/usr/games/quake", "/opt/games/quake", PathCompare::Posix, false },
        { "quake", "/usr/games/quake", PathCompare::Posix, true }, // a bare name matches any folder
        { "quake", "/usr/games/quake2", PathCompare::Posix, false },
        { "  \"/usr/games/quake\" ", "/usr/games/quake", PathCompare::Posix, true }, // pasted with quotes
        { "games\\quake", "/usr/games/quake", PathCompare::Posix, false }, // '\' is a plain letter here
        { "", "/usr/games/quake", PathCompare::Posix, false },
        { "quake", "", PathCompare::Posix, false },
        { "C:\\Games\\Quake.EXE", "c:/games/quake.exe", PathCompare::Windows, true },
        { "quake.exe", "C:\\Games\\QUAKE.exe", PathCompare::Windows, true },
        { "C:quake.exe", "C:\\Games\\quake.exe", PathCompare::Windows, false }, // a drive, not a bare name
        { "D:\\Games\\quake.exe", "C:\\Games\\quake.exe", PathCompare::Windows, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ApplicationMatches(c.entry, c.program, c.compare), c.matches) << c.entry << " vs " << c.program;
}

TEST(ApplicationRules, ProfileForPrefersFullPathsThenTheLowestProfileAndSkipsSwitchedOff)
{
    const ApplicationRules rules(
        {
            listing({ "game" }), // profile 0: by name
            listing({ "/opt/x/game" }), // profile 1: by path
            listing({ "/opt/off" }, false), // profile 2: switched off
            listing({ "editor", "/usr/bin/editor" }),
            listing({ "editor" }),
        },
        PathCompare::Posix);
    EXPECT_TRUE(rules.Active());
    // "/opt/x/game" matches profile 1 by path and profile 0 by name; the full path wins.
    EXPECT_EQ(rules.ProfileFor("/opt/x/game"), 1);
    EXPECT_EQ(rules.ProfileFor("/elsewhere/game"), 0);
    EXPECT_EQ(rules.ProfileFor("/opt/off"), std::nullopt);
    // Profiles 3 and 4 both match only by name, because "/usr/bin/editor" is not
    // "/usr/local/bin/editor". The lower index, 3, wins.
    EXPECT_EQ(rules.ProfileFor("/usr/local/bin/editor"), 3);
    EXPECT_EQ(rules.ProfileFor("/usr/bin/shell"), std::nullopt);

    // The only switched-on listing is empty, and the non-empty one is off, so no rule can fire.
    EXPECT_FALSE(ApplicationRules({ listing({}), listing({ "x" }, false) }).Active());
}

TEST(ApplicationRules, EditsKeepTheListWithoutGapsAndRefuseWhatItCannotHold)
{
    auto c = emptyConfig();
    EXPECT_EQ(AddApplication(*c, "/usr/bin/a", PathCompare::Posix), ApplicationEdit::Done);
    EXPECT_EQ(c->AutoSwitchProfileWhenAppRun, 1) << "the first program switches the profile on";
    SetAutoSwitch(*c, false);
    EXPECT_EQ(AddApplication(*c, "/usr/bin/b", PathCompare::Posix), ApplicationEdit::Done);
    EXPECT_EQ(c->AutoSwitchProfileWhenAppRun, 0) << "later ones leave the switch as the user set it";

    // The entry is trimmed before the duplicate check, so the padded path equals the listed one.
    EXPECT_EQ(AddApplication(*c, " /usr/bin/a ", PathCompare::Posix), ApplicationEdit::AlreadyListed);
    EXPECT_EQ(AddApplication(*c, "   ", PathCompare::Posix), ApplicationEdit::Empty);
    // 512 characters is the longest path accepted; one more is refused.
    EXPECT_EQ(AddApplication(*c, std::string(513, 'x'), PathCompare::Posix), ApplicationEdit::TooLong);
    EXPECT_EQ(AddApplication(*c, std::string(512, 'x'), PathCompare::Posix), ApplicationEdit::Done);

    // A record written elsewhere with a gap: the edit closes it.
    ASSERT_TRUE(SetRecordText(c->ApplicationList[6].FilePath, "/usr/bin/g"));
    // Before the loop, slots 0–2 hold a, b and the 512 x's, and slot 6 holds g. The six adds close
    // the gap: g moves to slot 3 and /p0–/p5 fill slots 4–9. That makes ten in all, so /p9 finds
    // the list full.
    for (int i = 0; i < 6; ++i)
        ASSERT_EQ(AddApplication(*c, "/p" + std::to_string(i), PathCompare::Posix), ApplicationEdit::Done);
    EXPECT_EQ(AddApplication(*c, "/p9", PathCompare::Posix), ApplicationEdit::ListFull);
    EXPECT_EQ(RecordText(c->ApplicationList[3].FilePath), "/usr/bin/g");
    EXPECT_EQ(ReadProfileApplications(*c).Paths.size(), 10u);

    // Removing b shifts every later entry up one slot. The x's land in slot 1 and the last slot is
    // emptied.
    EXPECT_EQ(RemoveApplication(*c, "/usr/bin/b", PathCompare::Posix), ApplicationEdit::Done);
    EXPECT_EQ(RemoveApplication(*c, "/usr/bin/b", PathCompare::Posix), ApplicationEdit::NotListed);
    EXPECT_EQ(RecordText(c->ApplicationList[1].FilePath), std::string(512, 'x'));
    EXPECT_EQ(RecordText(c->ApplicationList[9].FilePath), "");

    auto w = emptyConfig();
    ASSERT_EQ(AddApplication(*w, "C:\\Games\\Q.exe", PathCompare::Windows), ApplicationEdit::Done);
    // Under Windows rules a path differing only in case and separators counts as the same entry,
    // for both adding and removing.
    EXPECT_EQ(AddApplication(*w, "c:/games/q.EXE", PathCompare::Windows), ApplicationEdit::AlreadyListed);
    EXPECT_EQ(RemoveApplication(*w, "c:/games/q.EXE", PathCompare::Windows), ApplicationEdit::Done);

    // The dialog's edit in one: the list and the switch as given, every later entry emptied.
    WriteProfileApplications(*c, listing({ "/a", "/b" }, false));
    EXPECT_EQ(ReadProfileApplications(*c), listing({ "/a", "/b" }, false));
    EXPECT_EQ(RecordText(c->ApplicationList[2].FilePath), "");
}

// A program is a file: what cannot be one is refused before it reaches the record.
TEST(ApplicationRules, WhatCannotBeAProgramIsRefused)
{
    struct Case {
        const char* path;
        PathCompare compare;
        ApplicationEdit expected;
    };
    const Case cases[] = {
        { "/usr/bin/game", PathCompare::Posix, ApplicationEdit::Done },
        { "game.exe", PathCompare::Windows, ApplicationEdit::Done },
        { "/", PathCompare::Posix, ApplicationEdit::NotAProgram },
        { "/opt/game/", PathCompare::Posix, ApplicationEdit::NotAProgram },
        { ".", PathCompare::Posix, ApplicationEdit::NotAProgram },
        { "..", PathCompare::Posix, ApplicationEdit::NotAProgram },
        { "C:\\Games\\..", PathCompare::Windows, ApplicationEdit::NotAProgram },
        { "C:\\Games\\", PathCompare::Windows, ApplicationEdit::NotAProgram },
        { "game\x1b[2J.exe", PathCompare::Windows, ApplicationEdit::NotAProgram },
        { "/usr/bin/ga\x7fme", PathCompare::Posix, ApplicationEdit::NotAProgram },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Each case starts from a fresh record, so the list holds one path only when the add
        // succeeded.
        auto config = std::make_unique<TMOUSECONFIGINFO>();
        EXPECT_EQ(AddApplication(*config, c.path, c.compare), c.expected);
        EXPECT_EQ(ReadProfileApplications(*config).Paths.size(), c.expected == ApplicationEdit::Done ? 1u : 0u);
    }
}
