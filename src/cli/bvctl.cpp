/*
 * Builds the bvctl command line and runs the one command chosen. Subcommands are registered by the
 * add...Commands calls, and their callbacks store the work in the shared Action, which runs only
 * after parsing has finished. Parse errors end as kUsage, except for two cases: a lone unknown
 * word is named in the message, and the word "help" prints the help text. Exceptions thrown by the
 * action end as kUsage for UsageError and as kBadInput for any other std::exception.
 */
#include "bvctl.h"

#include "commands.h"
#include "util/terminal_text.h"
#include "util/version.h"

#include <charconv>
#include <cstdlib>
#include <iostream>

namespace bv::cli {

// A validator for numbers that are shown to the user counting from 1 up to last. "0" gets its own
// message, which says that counting starts at 1. For example, with last 2 and counted "mode", "3"
// gives "\"3\" is not a number from 1 to 2".
CLI::Validator CountedFromOne(int last, const std::string& counted)
{
    const std::string range = "1 to " + std::to_string(last);
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            if (text == "0")
                return "\"0\" is no " + counted + ": they count from " + range + ", as the window shows them";
            int v = 0;
            // The end-pointer check refuses text with anything after the digits, such as "1x" or
            // "1 ". A leading "+" or a blank fails from_chars, and "-1" parses but falls below 1.
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
            if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v < 1 || v > last)
                return "\"" + text + "\" is not a number from " + range;
            return {};
        },
        range);
}

void PrintError(std::string_view prefix, std::string_view text)
{
    // Only the message text goes through util::ForTerminal; the prefix is written as given.
    std::cerr << prefix << util::ForTerminal(text) << '\n';
}

int run(int argc, char** argv)
{
    CLI::App app { "bvctl: inspect and apply bvconfig profiles from the command line", "bvctl" };
    // Exactly one subcommand is required, so a bare "bvctl" or an unknown word makes parse throw
    // RequiredError, which is handled below.
    app.require_subcommand(1);
    app.set_version_flag("--version", util::ProgramVersion());
    app.footer("Exit codes: 0 done, 1 usage error (see --help), 2 refused or failed (the message says why).");
    Action action;
    GlobalOptions global;
    // BV_VIRTUAL_MOUSE=1 selects the virtual mouse, and any other non-empty value is taken as its
    // state file: "/tmp/m" gives "virtual:/tmp/m". This is set before add_option, so --device on
    // the command line still overrides it.
    if (const char* env = std::getenv("BV_VIRTUAL_MOUSE"); env && *env)
        global.device = std::string(env) == "1" ? "virtual" : "virtual:" + std::string(env);
    app.add_option(
        "--device", global.device, "virtual or virtual:STATEFILE (default: BV_VIRTUAL_MOUSE, else the real mouse)");
    app.add_option("--trace", global.trace, "Append every feature report sent or received to this file");

    addProfileCommands(app, action, global);
    addDeviceCommands(app, action, global);
    addImageCommands(app, action, global);
    addSwitchCommands(app, action, global);
    addKeyAndMacroCommands(app, action, global);
    addLanguageCommands(app, action, global);
    addSystemMouseCommands(app, action, global);
    addAccessCommands(app, action, global);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // A word that is no command is named, rather than reported as a missing command.
        if (dynamic_cast<const CLI::RequiredError*>(&e) && app.get_subcommands().empty() && !app.remaining().empty()) {
            // The leftover word is the first unparsed argument, for example "lsit" in "bvctl
            // lsit".
            const std::string word = app.remaining().front();
            if (word == "help") {
                std::cout << app.help();
                return kOk;
            }
            PrintError("bvctl: ", "\"" + word + "\" is not a command; bvctl --help lists them");
            return kUsage;
        }
        // No command and no leftover word: nothing was named at all.
        if (dynamic_cast<const CLI::RequiredError*>(&e) && app.get_subcommands().empty()) {
            std::cerr << "bvctl: name a command; bvctl --help lists them\n";
            return kUsage;
        }
        // Parse errors with exit code 0 are --help and --version, and app.exit prints their text.
        if (e.get_exit_code() == 0)
            return app.exit(e);
        PrintError("bvctl: ", e.what());
        return kUsage;
    }
    try {
        // An Action that no callback filled in ends as a usage error.
        return action ? action() : kUsage;
    } catch (const UsageError& e) {
        PrintError("bvctl: ", e.what());
        return kUsage;
    } catch (const std::exception& e) {
        PrintError("bvctl: ", e.what());
        return kBadInput;
    }
}

} // namespace bv::cli
