/*
 * Registers the "profile" command group and the top-level "status" command. Each callback only
 * stores a closure in `action`; that closure runs after parsing and returns the exit code. "new"
 * builds the default game profile image, recolours its LED for the chosen slot and writes it
 * atomically. "show" prints a loaded file as JSON. "status" opens the stored settings read-only
 * and reports the current mode and profile, and where each of the five profiles is kept.
 */
#include "commands.h"

#include "bvctl.h"

#include "platform/atomic_file.h"
#include "platform/registry.h"
#include "profile_apps.h"
#include "profile_edit.h"
#include "profile_file.h"
#include "profile_json.h"
#include "settings/DMUnit.h"
#include "settings/record_text.h"
#include "settings/uiProfile.h"
#include "util/utf8_path.h"

#include <nlohmann/json.hpp>

#include <cstring>
#include <iostream>
#include <memory>

namespace bv::cli {

namespace {

// `index` counts from 0. The callback subtracts 1 from the 1-based --index, so --index 3 arrives
// here as 2.
int profileNew(int index, const std::string& output)
{
    // The default image is built as raw bytes and copied into a heap struct so the LED field can
    // be changed by name. It is then copied back, so the file holds exactly
    // sizeof(TMOUSEPROFILEINFO) bytes.
    std::vector<std::uint8_t> image(sizeof(TMOUSEPROFILEINFO), 0);
    uiProfileGame1RestoreToDefault(image);
    auto profile = std::make_unique<TMOUSEPROFILEINFO>();
    std::memcpy(static_cast<void*>(profile.get()), image.data(), image.size());
    profile->ConfigInfo.LEDConfig = ProfileLedColour(index, profile->ConfigInfo.LEDConfig);
    std::memcpy(image.data(), profile.get(), image.size());
    platform::writeFileAtomic(util::PathFromUtf8(output), image);
    return kOk;
}

int profileShow(const std::string& file)
{
    printJson(ProfileToJson(*LoadProfileFile(file)));
    return kOk;
}

int status()
{
    auto registry = platform::openUserRegistry();
    DMEnvironment env = DMEnvironment::FromSystem(*registry);
    // ReadOnly is set before the data module is constructed from `env`, which keeps status from
    // changing anything, as its help promises.
    env.ReadOnly = true;
    auto dm = std::make_unique<TDM>(env);
    dm->DataModuleCreate();
    // Start-up problems are only warnings: status still prints and exits with kOk.
    for (const auto& problem : dm->StartupProblems())
        PrintError("warning: ", problem);

    const auto& group = dm->ProfileSettingGroup();
    nlohmann::ordered_json profiles = nlohmann::ordered_json::array();
    for (int i = 0; i < kProfileCount; ++i) {
        const auto& s = group.ProfileSettingList[i];
        // Only StorageType 0 and 1 have names; any other value is reported as "none".
        const char* storage = s.StorageType == 0 ? "registry" : s.StorageType == 1 ? "file" : "none";
        // A file-stored profile is shown with its folder joined through a trailing separator; the
        // other kinds show the stored name alone.
        const std::string file = s.StorageType == 1
            ? WithTrailingSeparator(RecordText(s.FilePath)) + RecordText(s.FileName)
            : RecordText(s.FileName);
        profiles.push_back({ { "file", file }, { "storage", storage } });
    }
    // The records count from 0 and the output from 1, so ProfileGroupIndex 0 prints as mode 1.
    printJson({ { "mode", dm->ProfileGroupIndex() + 1 }, { "profile", dm->ProfileIndex() + 1 },
        { "mode_profiles", { group.ProfileIndexOfProfileGroup[0] + 1, group.ProfileIndexOfProfileGroup[1] + 1 } },
        { "documents_folder", dm->DocumentsFolder() }, { "profiles", profiles } });
    return kOk;
}

} // namespace

void addProfileCommands(CLI::App& app, Action& action, const GlobalOptions&)
{
    auto* profile = app.add_subcommand("profile", "Create, inspect and change profile files (.pfd)");
    profile->require_subcommand(1);

    struct Options {
        std::string index = "1";
        std::string output;
        std::string showFile;
    };
    // The option targets live in a shared_ptr so they outlive this function; the callbacks and the
    // stored action capture them.
    auto opts = std::make_shared<Options>();

    auto* create = profile->add_subcommand("new", "Write a factory game profile");
    create
        ->add_option(
            "--index", opts->index, "Profile 1 to 5, as the window's PROFILE1 to PROFILE5; picks the LED colour")
        ->check(CountedFromOne(kProfileCount, "profile"));
    create->add_option("-o,--output", opts->output, "File to write")->required();
    // std::stoi cannot fail here because CountedFromOne has already checked the text.
    create->callback(
        [opts, &action] { action = [opts] { return profileNew(std::stoi(opts->index) - 1, opts->output); }; });

    auto* show = profile->add_subcommand("show", "Print a profile file as JSON");
    show->add_option("FILE", opts->showFile, "Profile file")->required();
    show->callback([opts, &action] { action = [opts] { return profileShow(opts->showFile); }; });

    addProfileEditCommands(*profile, action);
    addProfileAppsCommand(*profile, action);

    auto* stat = app.add_subcommand(
        "status", "Print the stored modes and profiles as the window would start with them; changes nothing");
    stat->callback([&action] { action = [] { return status(); }; });
}

} // namespace bv::cli
