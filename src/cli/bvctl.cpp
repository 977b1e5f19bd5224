#include "bvctl.h"

#include "commands.h"
#include "util/version.h"

#include <cstdlib>
#include <iostream>

namespace bv::cli {

int run(int argc, char** argv)
{
    CLI::App app { "bvctl: inspect and apply bvconfig profiles from the command line", "bvctl" };
    app.require_subcommand(1);
    app.set_version_flag("--version", util::ProgramVersion());
    app.footer("Exit codes: 0 done, 1 usage error (see --help), 2 refused or failed (the message says why).");
    Action action;
    GlobalOptions global;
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
            const std::string word = app.remaining().front();
            if (word == "help") {
                std::cout << app.help();
                return kOk;
            }
            std::cerr << "bvctl: \"" << word << "\" is not a command; bvctl --help lists them\n";
            return kUsage;
        }
        return app.exit(e) == 0 ? kOk : kUsage;
    }
    try {
        return action ? action() : kUsage;
    } catch (const std::exception& e) {
        std::cerr << "bvctl: " << e.what() << '\n';
        return kBadInput;
    }
}

} // namespace bv::cli
