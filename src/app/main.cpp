// catjar: the game.
#include "BuildId.h"
#include "platform/app/App.h"
#include "platform/sdk/ReminderDelivery.h"
#include "scenes/GameScenes.h"
#include "sim/Replay.h"
#include "sim/SimCommand.h"

#include <cstdio>
#include <string_view>

// The order of the checks matters: help, version, reminder delivery and replay each return before
// an App is built here, so they can be combined with other options and the first one in this order
// wins.
int main(int argc, char** argv)
{
    // Tested before ParseOptions, since the subcommand takes its own options. SimMain sees "sim"
    // as its argv[0]: "catjar sim --help" arrives as two arguments, "sim" and "--help".
    if (argc > 1 && std::string_view(argv[1]) == "sim") return SimMain(argc - 1, argv + 1);
    platform::Options options;
    std::string error;
    if (!platform::ParseOptions(argc, argv, &options, &error))
    {
        std::fprintf(stderr, "catjar: %s\n", error.c_str());
        return 2;
    }
    if (options.help)
    {
        std::printf("%s", platform::OptionsHelp().c_str());
        std::printf("\nSubcommand:\n  catjar sim [options]          seeded bot games headless, JSON lines "
                    "and a summary"
                    " (catjar sim --help)\n");
        return 0;
    }
    if (options.version)
    {
        std::printf("catjar %s (revision %s)\n", CATJAR_VERSION, CATJAR_REVISION);
        return 0;
    }
    if (options.deliverReminders) return platform::sdk::DeliverRemindersMain(options);
    if (!options.replay.empty()) return replay::Run(options);
    platform::App app(options);
    app.SetExitFast(true);
    replay::Install(app);
    scenes::RegisterGame(app);
    return app.Run();
}
