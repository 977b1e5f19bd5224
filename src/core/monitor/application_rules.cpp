/*
 * Matches running programs against the program lists of the game profiles, and edits those lists
 * in a profile record. Paths are compared either byte for byte or in the Windows way: ASCII case
 * is ignored and both slashes are one separator. A list entry that is a bare file name matches
 * that name in any folder. Entries are trimmed of spaces and one pair of quotes both when read and
 * when matched. Edits read the list compacted, change it in memory and write every slot back
 * through WritePaths, so an edited list has no gaps.
 */
#include "monitor/application_rules.h"

#include "settings/record_text.h"
#include "util/ascii.h"

#include <algorithm>
#include <cstring>

namespace bv::monitor {

namespace {

bool IsSeparator(char c, PathCompare compare)
{
    return c == '/' || (compare == PathCompare::Windows && c == '\\');
}

bool SamePath(std::string_view a, std::string_view b, PathCompare compare)
{
    if (compare == PathCompare::Posix)
        return a == b;
    // With four iterators std::equal is false for different lengths, so a prefix never matches.
    // "C:\Games\Game.EXE" and "c:/games/game.exe" are the same path.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        if (IsSeparator(x, PathCompare::Windows) && IsSeparator(y, PathCompare::Windows))
            return true;
        return util::AsciiLower(x) == util::AsciiLower(y);
    });
}

// Returns the part after the last separator, or the whole path when there is none. "C:\a\b.exe"
// gives "b.exe" with Windows rules but stays whole with Posix ones, where '\' is an ordinary
// character. A path that ends in a separator gives an empty name.
std::string_view FileName(std::string_view path, PathCompare compare)
{
    for (std::size_t i = path.size(); i > 0; --i)
        if (IsSeparator(path[i - 1], compare))
            return path.substr(i);
    return path;
}

bool IsBareName(std::string_view entry, PathCompare compare)
{
    if (compare == PathCompare::Windows && entry.find(':') != std::string_view::npos)
        return false; // "C:game.exe" names a drive
    return FileName(entry, compare).size() == entry.size();
}

// Users paste paths with the quotes a shell or a file manager adds, or with stray spaces.
std::string_view Trimmed(std::string_view text)
{
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    // Only one pair of quotes is removed, after the spaces, so spaces inside the quotes stay.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    return text;
}

// A program is a file: its path ends in a name, and nothing in it is a control character (which
// no file manager shows and a terminal would act on).
bool NamesAProgram(std::string_view path, PathCompare compare)
{
    if (std::any_of(path.begin(), path.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
        return false;
    const std::string_view name = FileName(path, compare);
    return !name.empty() && name != "." && name != "..";
}

// The entry's room in UTF-16 units; AddApplication needs the path plus one unit to fit in it.
constexpr std::size_t kPathUnits = sizeof(TPROFILE_MACRO_PATH::FilePath) / sizeof(char16_t);

// Written without gaps: a record edited elsewhere may hold empty entries in between. A path too
// long for an entry is cut where the record's text ends.
void WritePaths(TMOUSECONFIGINFO& config, const std::vector<std::string>& paths)
{
    // Every slot is zeroed first, so a shorter list leaves nothing of the old entries behind.
    for (int i = 0; i < kApplicationListSize; ++i) {
        std::memset(config.ApplicationList[i].FilePath, 0, sizeof config.ApplicationList[i].FilePath);
        if (i < static_cast<int>(paths.size()))
            (void)SetRecordText(config.ApplicationList[i].FilePath, paths[i]);
    }
}

} // namespace

bool ApplicationMatches(std::string_view entry, std::string_view program, PathCompare compare)
{
    entry = Trimmed(entry);
    if (entry.empty() || program.empty())
        return false;
    // A bare entry is compared with the program's file name only, so "game.exe" matches
    // "D:\x\game.exe". An entry with a folder must equal the whole path.
    if (IsBareName(entry, compare))
        return SamePath(entry, FileName(program, compare), compare);
    return SamePath(entry, program, compare);
}

ProfileApplications ReadProfileApplications(const TMOUSECONFIGINFO& config)
{
    ProfileApplications result;
    result.AutoSwitch = config.AutoSwitchProfileWhenAppRun != 0;
    for (const TPROFILE_MACRO_PATH& entry : config.ApplicationList) {
        std::string path(Trimmed(RecordText(entry.FilePath)));
        // Empty and all-space entries are skipped, so the list comes back compacted.
        if (!path.empty())
            result.Paths.push_back(std::move(path));
    }
    return result;
}

ApplicationRules::ApplicationRules(std::array<ProfileApplications, kRuleProfileCount> profiles, PathCompare compare)
    : FProfiles(std::move(profiles))
    , FCompare(compare)
{
}

bool ApplicationRules::Active() const
{
    return std::any_of(FProfiles.begin(), FProfiles.end(),
        [](const ProfileApplications& p) { return p.AutoSwitch && !p.Paths.empty(); });
}

std::optional<int> ApplicationRules::ProfileFor(std::string_view program) const
{
    std::optional<int> byName;
    // A full-path match returns at once, in profile order. A bare-name match is only remembered,
    // for the lowest profile. Example with Windows rules: profile 0 lists "game.exe" and profile 3
    // lists "C:\Games\game.exe". "C:\Games\game.exe" gets profile 3, and "D:\game.exe" gets
    // profile 0.
    for (int i = 0; i < kRuleProfileCount; ++i) {
        const ProfileApplications& profile = FProfiles[i];
        if (!profile.AutoSwitch)
            continue;
        for (const std::string& entry : profile.Paths) {
            if (!ApplicationMatches(entry, program, FCompare))
                continue;
            if (!IsBareName(Trimmed(entry), FCompare))
                return i;
            if (!byName)
                byName = i;
        }
    }
    return byName;
}

ApplicationEdit AddApplication(TMOUSECONFIGINFO& config, std::string_view path, PathCompare compare)
{
    path = Trimmed(path);
    if (path.empty())
        return ApplicationEdit::Empty;
    // The checks run in this order, so a path that is both too long and already listed reports
    // TooLong.
    if (RecordTextUnits(path) + 1 > kPathUnits)
        return ApplicationEdit::TooLong;
    if (!NamesAProgram(path, compare))
        return ApplicationEdit::NotAProgram;
    const ProfileApplications listed = ReadProfileApplications(config);
    // Duplicates are found by the whole path, so a bare name and a full path of the same file can
    // both be listed.
    for (const std::string& entry : listed.Paths)
        if (SamePath(entry, path, compare))
            return ApplicationEdit::AlreadyListed;
    if (listed.Paths.size() >= kApplicationListSize)
        return ApplicationEdit::ListFull;
    std::vector<std::string> paths = listed.Paths;
    paths.emplace_back(path);
    WritePaths(config, paths);
    // The switch is turned on only for the first program; later additions leave the user's setting
    // alone.
    if (listed.Paths.empty())
        config.AutoSwitchProfileWhenAppRun = 1;
    return ApplicationEdit::Done;
}

ApplicationEdit RemoveApplication(TMOUSECONFIGINFO& config, std::string_view path, PathCompare compare)
{
    path = Trimmed(path);
    if (path.empty())
        return ApplicationEdit::Empty;
    // Only the first matching entry is removed. The switch stays as it is, even when the list
    // becomes empty.
    std::vector<std::string> paths = ReadProfileApplications(config).Paths;
    const auto it = std::find_if(
        paths.begin(), paths.end(), [&](const std::string& entry) { return SamePath(entry, path, compare); });
    if (it == paths.end())
        return ApplicationEdit::NotListed;
    paths.erase(it);
    WritePaths(config, paths);
    return ApplicationEdit::Done;
}

void WriteProfileApplications(TMOUSECONFIGINFO& config, const ProfileApplications& applications)
{
    // The paths are written as given, without the trimming, length and duplicate checks of
    // AddApplication.
    WritePaths(config, applications.Paths);
    SetAutoSwitch(config, applications.AutoSwitch);
}

void SetAutoSwitch(TMOUSECONFIGINFO& config, bool on)
{
    config.AutoSwitchProfileWhenAppRun = on ? 1 : 0;
}

const char* ApplicationEditText(ApplicationEdit result)
{
    // Done maps to an empty text; the return after the switch covers values outside the
    // enumerators.
    switch (result) {
    case ApplicationEdit::Done:
        return "";
    case ApplicationEdit::Empty:
        return "No program was given.";
    case ApplicationEdit::TooLong:
        return "The program's path is too long (at most 512 characters).";
    case ApplicationEdit::AlreadyListed:
        return "The program is in the list already.";
    case ApplicationEdit::ListFull:
        return "The list is full: a profile holds at most ten programs.";
    case ApplicationEdit::NotListed:
        return "The program is not in the list.";
    case ApplicationEdit::NotAProgram:
        return "That is no program: give its file, such as game.exe or /usr/games/game.";
    }
    return "";
}

} // namespace bv::monitor
