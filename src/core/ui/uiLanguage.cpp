/*
 * Reads and writes the binary language file and holds the program's active translation. A file
 * holds a UTF-16 blob of source texts and a 32-bit language count, followed by a short ID and a
 * blob of "source=translation" lines for each language. Every string is a little-endian 32-bit
 * count of UTF-16 units followed by the units, low byte first; blobs are split into lines on
 * reading and joined with CR LF on writing. The active table and the untranslated-text observer
 * live in globals guarded by one mutex, and Translate copies both under the lock and looks up
 * outside it. TuiLanguage holds the loaded file. Its SetLang builds a TranslationTable for the
 * chosen language, or for "en" runs the windows through a reverse lookup before dropping the
 * table.
 */
#include "ui/uiLanguage.h"

#include "platform/atomic_file.h"
#include "platform/locale.h"
#include "util/utf16.h"

#include <bit>
#include <climits>
#include <cstdio>
#include <map>
#include <mutex>
#include <system_error>

namespace bv {

static_assert(std::endian::native == std::endian::little);

namespace {

// ---- the binary format ------------------------------------------------------------------------

class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes)
        : FBytes(bytes)
    {
    }

    std::size_t Offset() const { return FPos; }
    std::size_t Left() const { return FBytes.size() - FPos; }

    std::int32_t ReadInt32(const std::string& what)
    {
        if (Left() < 4)
            Fail(what, "the file ends inside its 4-byte length or count");
        // Little-endian on any host: bytes 05 00 00 00 give 5, and FF FF FF FF give -1 after the
        // cast.
        const std::uint32_t v = static_cast<std::uint32_t>(FBytes[FPos])
            | static_cast<std::uint32_t>(FBytes[FPos + 1]) << 8 | static_cast<std::uint32_t>(FBytes[FPos + 2]) << 16
            | static_cast<std::uint32_t>(FBytes[FPos + 3]) << 24;
        FPos += 4;
        return static_cast<std::int32_t>(v);
    }

    std::string ReadString(const std::string& what)
    {
        // The offset of the length field is kept so that every error about this string points at
        // its start, not at where reading stopped.
        const std::size_t start = FPos;
        const std::int32_t units = ReadInt32(what);
        // A negative count is refused before the size check multiplies it as unsigned.
        if (units < 0)
            Fail(what, "its length is " + std::to_string(units), start);
        // Checked before anything is allocated: a length can never claim more than the file holds.
        if (static_cast<std::uint64_t>(units) * 2 > Left())
            Fail(what,
                "its length is " + std::to_string(units) + " UTF-16 units but only " + std::to_string(Left())
                    + " bytes are left",
                start);
        // Each unit is two bytes, low byte first; the size check guarantees that both bytes of
        // every unit are present.
        std::u16string text(static_cast<std::size_t>(units), u'\0');
        for (auto& unit : text) {
            unit = static_cast<char16_t>(FBytes[FPos] | FBytes[FPos + 1] << 8);
            FPos += 2;
        }
        // A lone surrogate is refused before the UTF-8 conversion sees it.
        if (!IsWellFormed(text))
            Fail(what, "it holds an unpaired UTF-16 surrogate", start);
        return util::utf16ToUtf8(text);
    }

    // This overload reports at the current position; the static one takes an explicit offset,
    // which ParseLanguageFile also uses for errors outside a string.
    [[noreturn]] void Fail(const std::string& what, const std::string& problem) const { Fail(what, problem, FPos); }
    [[noreturn]] static void Fail(const std::string& what, const std::string& problem, std::size_t offset)
    {
        throw LanguageFileError(what + " at byte " + std::to_string(offset) + ": " + problem);
    }

private:
    static bool IsWellFormed(std::u16string_view text)
    {
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char16_t c = text[i];
            // A high surrogate must be followed by a low one, and the pair is stepped over as one:
            // D83D DE00 passes, while a lone DE00, or D83D at the end, fails.
            if (c >= 0xD800 && c <= 0xDBFF) {
                if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
                    return false;
                ++i;
            } else if (c >= 0xDC00 && c <= 0xDFFF) {
                return false;
            }
        }
        return true;
    }

    std::span<const std::uint8_t> FBytes;
    std::size_t FPos = 0;
};

// CR LF, a lone CR and a lone LF all end a line; a final line break adds no empty line.
std::vector<std::string> SplitLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        // "a\r\nb\rc\n\nd" gives "a", "b", "c", "", "d"; "a\r\n" gives only "a", and empty text
        // gives no lines.
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
        // CR followed by LF is one break; LF followed by CR counts as two.
        if (text[end] == '\r' && start < text.size() && text[start] == '\n')
            ++start;
    }
    return lines;
}

void AppendString(std::vector<std::uint8_t>& out, std::string_view utf8, const std::string& what)
{
    const std::u16string text = util::utf8ToUtf16(utf8);
    // The reader refuses negative counts, so at most INT32_MAX units can be written.
    if (text.size() > static_cast<std::size_t>(INT32_MAX))
        throw LanguageFileError(what + " is too long for a language file");
    const auto units = static_cast<std::uint32_t>(text.size());
    // The count goes out low byte first, mirroring Reader::ReadInt32, and each unit does the same.
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(units >> shift));
    for (char16_t unit : text) {
        out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        out.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
}

// Each line ends with CR LF, so an empty last line survives the trip.
std::string JoinLines(const std::vector<std::string>& lines, const std::string& what)
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // A line holding CR or LF would come back as several lines after SplitLines, so it is
        // refused.
        if (lines[i].find_first_of("\r\n") != std::string::npos)
            throw LanguageFileError(
                what + ", line " + std::to_string(i + 1) + ", holds a line break: \"" + lines[i] + "\"");
        text += lines[i];
        // Every line, the last one too, ends with CR LF: ["a", ""] becomes "a\r\n\r\n", which
        // SplitLines reads back as the same two lines. An empty list gives empty text and reads
        // back empty.
        text += "\r\n";
    }
    return text;
}

std::string LanguageLabel(std::size_t index)
{
    return "language " + std::to_string(index + 1);
}

// ---- the program-wide translation state ---------------------------------------------------------

struct ActiveTranslation {
    // Shared so that Translate can copy it under the lock, which keeps the table, and the views it
    // returns, alive after SetLang replaces it.
    std::shared_ptr<const TranslationTable> Table;
    bool Reverse = false; // the table is being dropped
};

// Guards both gActive and gObserver; every read or write of either takes it.
std::mutex gMutex;
ActiveTranslation gActive;
std::shared_ptr<const std::function<void(std::string_view)>> gObserver;

void SetActiveTranslation(ActiveTranslation active)
{
    const std::lock_guard lock(gMutex);
    gActive = std::move(active);
}

// ---- the locale table ---------------------------------------------------------------------------

std::string FormatLangID(std::uint16_t id)
{
    char text[8];
    // Four upper-case hex digits, zero-padded: 0x0804 gives "0804". A uint16 never needs more than
    // four, so the 8-byte buffer holds it.
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(id));
    return text;
}

std::string UpperAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Key: the identifier as 4 upper-case hex digits; the first locale found for a key wins.
const std::map<std::string, std::string, std::less<>>& LocaleTable()
{
    // Built once, on the first call, as a function-local static; emplace keeps the first name seen
    // for an identifier.
    static const auto table = [] {
        std::map<std::string, std::string, std::less<>> names;
        for (const auto& locale : platform::supportedLocaleLanguages())
            names.emplace(FormatLangID(locale.langId), locale.nativeName);
        return names;
    }();
    return table;
}

bool SameTextAscii(std::string_view a, std::string_view b)
{
    // Sizes are compared first, so upper-case copies are made only for texts of equal length.
    return a.size() == b.size() && UpperAscii(a) == UpperAscii(b);
}

} // namespace

// ---- file ---------------------------------------------------------------------------------------

LanguageFile ParseLanguageFile(std::span<const std::uint8_t> bytes)
{
    Reader in(bytes);
    LanguageFile file;
    file.Sources = SplitLines(in.ReadString("the source texts"));

    // The count's own offset is kept so that an error about it points at the count rather than
    // past it.
    const std::size_t countAt = in.Offset();
    const std::int32_t count = in.ReadInt32("the language count");
    // Each language needs at least two 4-byte lengths.
    if (count < 0 || static_cast<std::uint64_t>(count) > in.Left() / 8)
        Reader::Fail("the language count",
            "it is " + std::to_string(count) + " but the " + std::to_string(in.Left())
                + " bytes that follow hold at most " + std::to_string(in.Left() / 8),
            countAt);
    // The check above bounds this size: with 20 bytes left, any count above 2 has already been
    // refused.
    file.Languages.resize(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < file.Languages.size(); ++i) {
        file.Languages[i].ShortID = in.ReadString("the short ID of " + LanguageLabel(i));
        file.Languages[i].Lines = SplitLines(in.ReadString("the table of " + LanguageLabel(i)));
    }
    // Bytes after the last language make the file invalid; they are not ignored.
    if (in.Left() != 0)
        Reader::Fail("the end of the file",
            std::to_string(in.Left()) + " bytes follow the last of " + std::to_string(count) + " languages",
            in.Offset());
    return file;
}

std::vector<std::uint8_t> SerializeLanguageFile(const LanguageFile& file)
{
    // A count above INT32_MAX would read back as negative, so it is refused before anything is
    // encoded.
    if (file.Languages.size() > static_cast<std::size_t>(INT32_MAX))
        throw LanguageFileError("too many languages for a language file");
    std::vector<std::uint8_t> out;
    // Written in the order ParseLanguageFile reads: source texts, language count, then each
    // language's short ID and table.
    AppendString(out, JoinLines(file.Sources, "the source texts"), "the source texts");
    const auto count = static_cast<std::uint32_t>(file.Languages.size());
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(count >> shift));
    for (std::size_t i = 0; i < file.Languages.size(); ++i) {
        const auto& language = file.Languages[i];
        const std::string label = LanguageLabel(i) + " (\"" + language.ShortID + "\")";
        AppendString(out, language.ShortID, "the short ID of " + label);
        AppendString(out, JoinLines(language.Lines, "the table of " + label), "the table of " + label);
    }
    return out;
}

LanguageFile ReadLanguageFile(const std::filesystem::path& path)
{
    const std::string name = "\"" + path.string() + "\"";
    std::optional<std::vector<std::uint8_t>> bytes;
    try {
        // Any exception from readFile becomes a LanguageFileError naming the path, and an empty
        // result is reported as a missing file.
        bytes = platform::readFile(path, kMaxLanguageFileBytes);
    } catch (const std::exception& e) {
        throw LanguageFileError(name + " cannot be read: " + e.what());
    }
    if (!bytes)
        throw LanguageFileError(name + " does not exist");
    try {
        // Parse errors get the path in front, as in "\"x\" is not a valid language file: the
        // language count at byte 12: ...".
        return ParseLanguageFile(*bytes);
    } catch (const LanguageFileError& e) {
        throw LanguageFileError(name + " is not a valid language file: " + e.what());
    }
}

void WriteLanguageFile(const std::filesystem::path& path, const LanguageFile& file)
{
    // Serializing finishes before the write starts, so a line the format cannot carry throws
    // before the file is touched.
    platform::writeFileAtomic(path, SerializeLanguageFile(file));
}

std::optional<TranslationLine> SplitTranslationLine(std::string_view line)
{
    // Only the first '=' splits: "a=b=c" gives source "a" and translation "b=c", so a source
    // cannot hold '=' but a translation can. Both parts view into `line`, which must outlive them.
    const auto equals = line.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    return TranslationLine { line.substr(0, equals), line.substr(equals + 1) };
}

// ---- lookup -------------------------------------------------------------------------------------

struct TranslationTable::Impl {
    std::map<std::string, std::string, std::less<>> Forward;
    std::map<std::string, std::string, std::less<>> Backward;
};

TranslationTable::TranslationTable(const std::vector<std::string>& lines)
{
    auto impl = std::make_shared<Impl>();
    for (const auto& line : lines) {
        const auto split = SplitTranslationLine(line);
        if (!split)
            continue;
        // emplace keeps the first line for a source text and ignores later duplicates; lines
        // without '=' were skipped above.
        impl->Forward.emplace(split->Source, split->Translation);
        // Empty translations stay out of the reverse map, so a reverse lookup never maps an empty
        // text to a source; among equal translations, the first line's source wins.
        if (!split->Translation.empty())
            impl->Backward.emplace(split->Translation, split->Source);
    }
    FImpl = std::move(impl);
}

std::optional<std::string_view> TranslationTable::Find(std::string_view source) const
{
    const auto it = FImpl->Forward.find(source);
    if (it == FImpl->Forward.end())
        return std::nullopt;
    // The view points into the table's own map and stays valid as long as this table does.
    return std::string_view(it->second);
}

std::optional<std::string_view> TranslationTable::FindSource(std::string_view translation) const
{
    const auto it = FImpl->Backward.find(translation);
    if (it == FImpl->Backward.end())
        return std::nullopt;
    return std::string_view(it->second);
}

std::string Translate(std::string_view text)
{
    // Empty text returns at once, without a lookup and without calling the observer.
    if (text.empty())
        return {};
    ActiveTranslation active;
    std::shared_ptr<const std::function<void(std::string_view)>> observer;
    {
        const std::lock_guard lock(gMutex);
        active = gActive;
        observer = gObserver;
    }
    if (!active.Table)
        return std::string(text);
    // While the table is being dropped, window text is taken to be a translation; text the table
    // does not know comes back unchanged, and the observer is not called.
    if (active.Reverse) {
        const auto source = active.Table->FindSource(text);
        return std::string(source ? *source : text);
    }
    const auto translation = active.Table->Find(text);
    // An empty translation counts as missing: the observer is told, and the source text comes
    // back, just as when there is no line.
    if (translation && !translation->empty())
        return std::string(*translation);
    if (observer)
        (*observer)(text);
    return std::string(text);
}

void SetUntranslatedTextObserver(std::function<void(std::string_view)> observer)
{
    // An empty function is stored as null, which Translate reads as no observer.
    auto shared
        = observer ? std::make_shared<const std::function<void(std::string_view)>>(std::move(observer)) : nullptr;
    const std::lock_guard lock(gMutex);
    gObserver = std::move(shared);
}

// ---- TuiLanguage --------------------------------------------------------------------------------

TuiLanguage::TuiLanguage()
{
    // Called for its side effect: the locale table is built now rather than on the first name
    // lookup.
    LocaleTable();
}

bool TuiLanguage::LoadFromFolder(const std::filesystem::path& folder)
{
    const auto path = folder / "ui.local";
    std::error_code ec;
    // The error_code overload keeps a failing check from throwing. Either way it counts as no
    // file, with no error text, and the loaded list is left as it was.
    if (!std::filesystem::exists(path, ec)) {
        FLastLoadError.clear();
        return false;
    }
    return LoadFromFile(path);
}

bool TuiLanguage::LoadFromFile(const std::filesystem::path& path)
{
    // The list is emptied before reading, so any failure below leaves no languages.
    FFile = {};
    FLastLoadError.clear();
    try {
        FFile = ReadLanguageFile(path);
        return true;
    } catch (const LanguageFileError& e) {
        FLastLoadError = e.what();
    } catch (const std::bad_alloc&) {
        FLastLoadError = "\"" + path.string() + "\" cannot be loaded: out of memory";
    }
    return false;
}

void TuiLanguage::SaveToFile(const std::filesystem::path& path) const
{
    WriteLanguageFile(path, FFile);
}

void TuiLanguage::SetLang(const std::string& shortID)
{
    // Only exactly "en" drops the table, since the comparison is case-sensitive; "EN" is looked up
    // in the list like any other ID.
    const bool dropping = shortID == "en";
    if (!dropping) {
        // A language missing from the list leaves the active table as it was.
        const int index = GetLanguageIndexByShortID(shortID);
        // An unknown ID leaves the active translation as it was, but its short ID is still
        // recorded and reported below.
        if (index >= 0)
            SetActiveTranslation({ std::make_shared<const TranslationTable>(FFile.Languages[index].Lines), false });
    } else {
        const std::lock_guard lock(gMutex);
        // Only the flag is set and the current table stays, so while OnTranslateWindows runs,
        // Translate turns each translated window text back into its source; with no table active,
        // the flag changes nothing.
        gActive.Reverse = true;
    }

    {
        // The table goes once the windows have their English texts back, even if that fails.
        struct DropWhenDone {
            bool Dropping;
            // Clears the table after the windows have been redrawn, even when OnTranslateWindows
            // throws.
            ~DropWhenDone()
            {
                if (Dropping)
                    SetActiveTranslation({});
            }
        } dropWhenDone { dropping };
        if (OnTranslateWindows)
            OnTranslateWindows();
    }

    // Recorded for any ID, listed or not; the long name comes from the locale table and is empty
    // when the table has no entry for it.
    FLanguageName = shortID;
    if (OnLanguageChanged)
        OnLanguageChanged(*this, shortID, GetLanguageLongNameByShortID(shortID));
}

int TuiLanguage::GetLanguageIndexByShortID(std::string_view shortID) const
{
    // Short IDs match regardless of ASCII case, and the first match wins.
    for (std::size_t i = 0; i < FFile.Languages.size(); ++i)
        if (SameTextAscii(FFile.Languages[i].ShortID, shortID))
            return static_cast<int>(i);
    return -1;
}

std::string TuiLanguage::GetLanguageShortIDByIndex(int index) const
{
    if (index < 0 || index >= LanguageCount())
        return {};
    return FFile.Languages[static_cast<std::size_t>(index)].ShortID;
}

std::string TuiLanguage::GetLanguageLongNameByShortID(std::string_view shortID)
{
    const auto& table = LocaleTable();
    // Keys are upper-case hex, so "0c0a" finds the entry "0C0A".
    const auto it = table.find(UpperAscii(shortID));
    return it == table.end() ? std::string() : it->second;
}

std::string TuiLanguage::GetLanguageLongNameByLangID(std::uint16_t langID)
{
    // 0x0804 is looked up as "0804".
    return GetLanguageLongNameByShortID(FormatLangID(langID));
}

} // namespace bv
