/*
 * Exercises the bvctl lang subcommand end to end: build reads a folder of .lang sources and writes
 * one language file, and dump prints such a file as JSON. Each test runs bvctl in the home that
 * BvctlHomeTest sets up and checks its exit code, stdout and stderr. Success exits 0, a usage
 * error exits 1, and refused sources or files exit 2 and leave nothing written. A test compiled
 * only when BV_BUILT_LANGUAGE_FILE is defined checks that the language file shipped with the
 * program matches a fresh build from its sources.
 */
#include "bvctl_runner.h"
#include "ui/language_source.h"
#include "ui/uiLanguage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

using namespace bv;
namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using ::testing::HasSubstr;

namespace {

using namespace bv::test;

// Opens in binary mode with truncation, so the text lands exactly as given, with no newline
// translation and no leftovers from an earlier write. The stream closes when the function returns,
// before the caller runs bvctl on the file.
void WriteText(const fs::path& p, const std::string& text)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

// Each test starts with two valid sources in tmp/lang. en.lang (id 0409) is the one marked @source
// and lists the two texts, and zh_CN.lang (id 0804) gives a translation for both, so a build from
// these alone succeeds.
class LangCommand : public BvctlHomeTest {
protected:
    void SetUp() override
    {
        BvctlHomeTest::SetUp();
        fs::create_directories(sources);
        WriteText(sources / "en.lang", "@id 0409\n@position 0\n@source\n\"OK\"\n\"Apply\"\n");
        WriteText(sources / "zh_CN.lang", "@id 0804\n@position 1\n\"OK\" = \"确定\"\n\"Apply\" = \"应用\"\n");
    }
    fs::path sources = tmp / "lang";
};

} // namespace

TEST_F(LangCommand, BuildThenDumpShowsTheFile)
{
    const fs::path file = tmp / "ui.local";
    // Build prints schema 2, the output path, the count of source texts (2 here), and for each
    // language how many lines it holds.
    const auto built = bvctl({ "lang", "build", sources.string(), "-o", file.string() });
    ASSERT_EQ(built.code, 0) << built.err;
    EXPECT_EQ(built.err, "");
    EXPECT_EQ(Json::parse(built.out),
        Json::parse(R"({"schema":2,"file":")" + file.string()
            + R"(","sources":2,"languages":[{"id":"0409","lines":2},{"id":"0804","lines":2}]})"));

    const auto dumped = bvctl({ "lang", "dump", file.string() });
    ASSERT_EQ(dumped.code, 0) << dumped.err;
    EXPECT_EQ(dumped.err, "");
    // Dump lists the texts sorted, Apply before OK, rather than in source order. Each language
    // gives its lines as text=translation in that same order, and the source language maps each
    // text to itself.
    const Json expected = Json::parse(R"({
        "schema": 2,
        "sources": ["Apply", "OK"],
        "languages": [
            {"id": "0409", "lines": ["Apply=Apply", "OK=OK"]},
            {"id": "0804", "lines": ["Apply=应用", "OK=确定"]}
        ]})");
    EXPECT_EQ(Json::parse(dumped.out), expected);
}

TEST_F(LangCommand, BadSourcesFailWithTheirPlaceAndWriteNothing)
{
    // A third source translates OK but not Apply, so the build must fail and name both the file
    // and the missing text.
    WriteText(sources / "zh_TW.lang", "@id 0404\n@position 2\n\"OK\" = \"確定\"\n");
    const fs::path file = tmp / "ui.local";
    const auto r = bvctl({ "lang", "build", sources.string(), "-o", file.string() });
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_THAT(r.err, HasSubstr("zh_TW.lang: no translation for \"Apply\""));
    // The whole build is refused, so not even a partial output file may exist.
    EXPECT_FALSE(fs::exists(file));

    // Removing the bad source makes the missing folder the only possible cause of the next
    // failure.
    fs::remove(sources / "zh_TW.lang");
    const auto noFolder = bvctl({ "lang", "build", (tmp / "none").string(), "-o", file.string() });
    EXPECT_EQ(noFolder.code, 2);
    EXPECT_THAT(noFolder.err, HasSubstr((tmp / "none").string()));

    // The sources are valid again and the parent folder does not exist, so only the write can
    // fail.
    const fs::path unwritable = tmp / "no-such-folder" / "ui.local";
    const auto r2 = bvctl({ "lang", "build", sources.string(), "-o", unwritable.string() });
    EXPECT_EQ(r2.code, 2);
    EXPECT_EQ(r2.out, "");
    EXPECT_THAT(r2.err, HasSubstr(unwritable.string() + "\" cannot be written"));
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(LangCommand, DumpRefusesWhatIsNotALanguageFile)
{
    const fs::path broken = tmp / "broken.local";
    // Four header bytes that dump reports as a length of 2147483647 are followed by only two bytes
    // of data. The file must be refused rather than read past its end.
    WriteText(broken, std::string("\xFF\xFF\xFF\x7F", 4) + "AB");
    const fs::path missing = tmp / "missing.local";
    for (const auto& [file, why] : { std::pair { broken, std::string("its length is 2147483647") },
             std::pair { missing, std::string("does not exist") } }) {
        SCOPED_TRACE(file.string());
        const auto r = bvctl({ "lang", "dump", file.string() });
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_THAT(r.err, HasSubstr(file.string()));
        EXPECT_THAT(r.err, HasSubstr(why));
    }
}

TEST_F(LangCommand, UsageErrorsExitWithOne)
{
    // Each case lacks something required, or names an unknown subcommand: the subcommand itself,
    // dump's file, build's -o, or build's source folder. All of them exit 1, unlike the refusals
    // above, which exit 2.
    const std::vector<std::vector<std::string>> cases = {
        { "lang" },
        { "lang", "dump" },
        { "lang", "build", sources.string() },
        { "lang", "build", "-o", (tmp / "x").string() },
        { "lang", "frobnicate" },
    };
    for (const auto& args : cases) {
        // args.back() labels each case in a failure message.
        SCOPED_TRACE(args.back());
        const auto r = bvctl(args);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err, "");
    }
}

#ifdef BV_BUILT_LANGUAGE_FILE
namespace {
class ShippedLanguageFile : public BvctlHomeTest { };
} // namespace

// The file that ships beside the program is the one the sources describe.
TEST_F(ShippedLanguageFile, MatchesTheSourcesAndCoversEveryText)
{
    // Reading the shipped file and rebuilding it in process from the source folder must give equal
    // LanguageFile values, so a stale shipped file fails here.
    const LanguageFile shipped = ReadLanguageFile(BV_BUILT_LANGUAGE_FILE);
    EXPECT_EQ(shipped, BuildLanguageFile(ReadLanguageSources(BV_LANG_SOURCE_DIR)))
        << "ui.local is older than resources/lang; rebuild";

    const auto r = bvctl({ "lang", "dump", BV_BUILT_LANGUAGE_FILE });
    ASSERT_EQ(r.code, 0) << r.err;
    const Json j = Json::parse(r.out);
    // There must be three languages in this order: the source language 0409 first, then 0804 and
    // 0404.
    ASSERT_EQ(j["languages"].size(), 3u);
    EXPECT_EQ(j["languages"][0]["id"], "0409");
    EXPECT_EQ(j["languages"][1]["id"], "0804");
    EXPECT_EQ(j["languages"][2]["id"], "0404");
    // Only the translations, at indices 1 and 2, are checked. Each must hold one line per source
    // text, start with that text and '=', and have something after the '='. For example, the line
    // for "OK" must start with "OK=" and be longer than 3 characters.
    for (std::size_t language : { 1u, 2u }) {
        const auto& lines = j["languages"][language]["lines"];
        ASSERT_EQ(lines.size(), j["sources"].size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string line = lines[i];
            const std::string source = j["sources"][i];
            EXPECT_EQ(line.rfind(source + "=", 0), 0u) << line;
            EXPECT_GT(line.size(), source.size() + 1) << "empty translation: " << line;
        }
    }
}
#endif
