// Feeds arbitrary bytes to `bvctl profile import` as JSON, through the parser that refuses keys
// given twice. Whatever is taken must print back as the same document: import keeps every field
// that show prints, and refuses what it cannot keep.
#include "commands.h"
#include "profile_json.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string error;
    const auto parsed = bv::cli::ParseJsonDocument(data, data + size, error);
    if (!parsed) {
        if (error.empty())
            std::abort(); // a refusal always names its reason
        return 0;
    }
    const auto& j = *parsed;
    auto profile = std::make_unique<bv::TMOUSEPROFILEINFO>();
    if (!bv::cli::ProfileFromJson(j, *profile, error)) {
        if (error.empty())
            std::abort(); // a refusal always names its reason
        return 0;
    }
    // Key order is free in the input, so the two are compared as unordered documents; an older
    // schema that holds the same fields is taken, so the numbers may differ.
    auto shown = nlohmann::json::parse(bv::cli::withSchema(bv::cli::ProfileToJson(*profile)).dump());
    shown["schema"] = j["schema"];
    if (shown != nlohmann::json::parse(j.dump()))
        std::abort();
    return 0;
}
