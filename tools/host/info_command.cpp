// `info`: everything a host learns about the module, as text or JSON.
#include "commands.h"

#include "host_error.h"
#include "info_report.h"

#include <iostream>

namespace vhost
{
// Adds `info` to the tool and hands back the action that runs later: pick the bundle, open the
// module, gather one report, print it as text or JSON. Parsing fills the options and the action
// reads them afterwards.
Command addInfoCommand (CLI::App& tool)
{
    struct Options
    {
        std::vector<std::string> words;
        BundleArguments bundles;
        bool json = false;
    };
    // Shared, because CLI11 writes into these fields and the action reads them after this function
    // has returned; a local Options would be gone by then.
    auto options = std::make_shared<Options>();

    auto* command = addCommand (tool, "info", "The factory, its classes, the compatibility class, the buses, the result of\n"
                                              "setBusArrangements for several layouts, and every parameter with its default.");
    addWordsBesideBundle (*command, "BUNDLE", options->words, options->bundles,
                          "the plug-in (default: the one built with this tool)");
    addBundleOption (*command, options->bundles);
    command->add_flag ("--json", options->json, "print JSON (keys listed in vornelle-host --help)");

    return { command, [options]
             {
                 const auto bundle = pickBundle (options->bundles);
                 // Refused before the module is opened, naming the first surplus word.
                 if (! options->words.empty())
                     throw UsageError ("info takes at most one BUNDLE, got also '" + options->words.front() + "'");

                 auto module = Vst3Module::open (bundle);
                 const auto report = gatherInfo (*module);
                 // Gathering is finished here, so an exception during it leaves no half-printed
                 // report.
                 if (options->json)
                     printInfoJson (report, std::cout);
                 else
                     printInfoText (report, std::cout);
                 return 0;
             },
             {} };
}
} // namespace vhost
