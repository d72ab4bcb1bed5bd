// vornelle-host: a command-line VST3 host for the Vornelle Filters bundle (or any
// stereo effect), driving the module through its VST3 interfaces only.
#include "commands.h"

#include "host_error.h"
#include "info_report.h"
#include "output_file.h"
#include "param_report.h"
#include "render_report.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#ifndef VORNELLE_HOST_VERSION
 #define VORNELLE_HOST_VERSION "unknown"
#endif

namespace vhost
{
namespace
{
// What the generated help cannot say: how the tool finds its bundle, and the exit
// statuses and JSON keys scripts rely on (each command's keys are listed beside the
// report its JSON printer prints).
const char* introduction()
{
    return R"(A VST3 host for the command line. It loads the bundle through the VST3 interfaces
(ModuleEntry, GetPluginFactory, IComponent, IAudioProcessor, IEditController), as
a DAW does. BUNDLE is a .vst3 folder or the .so inside it; without one, an installed
tool uses the bundle installed with it, one in the build tree the bundle built with
it, or else the one in ~/.vst3, /usr/local/lib/vst3 or /usr/lib/vst3. A word that
ends in .vst3 or .so, or names a folder, is taken as BUNDLE; --bundle PATH says so
explicitly.
`vornelle-host COMMAND --help` lists the options of one command; `vornelle-host
--version` prints the version.)";
}

std::string closingNotes()
{
    return std::string ("Exit status: 0 on success, 1 when the module or plug-in fails, 2 for bad arguments\n"
                        "or input. Every error is one line on stderr.\n\n")
           + "JSON of `info --json` (keys are stable):\n" + infoJsonKeys
           + "JSON of `render --json`:\n" + renderJsonKeys
           + "JSON of `param --json`:\n" + paramJsonKeys;
}
} // namespace

} // namespace vhost

int main (int argc, char** argv)
{
    vhost::removeUnfinishedOutputsWhenInterrupted();
    CLI::App tool (vhost::introduction(), "vornelle-host");
    vhost::useToolHelpLayout (tool);
    tool.set_help_flag();   // the whole help, every command included, is printed below
    tool.footer (vhost::closingNotes());
    const vhost::Command commands[] = { vhost::addInfoCommand (tool), vhost::addParamCommand (tool),
                                        vhost::addRenderCommand (tool), vhost::addPresetsCommand (tool) };

    const std::string first = argc > 1 ? argv[1] : "";
    if (first == "--version" || first == "-V")
    {
        std::puts ("vornelle-host " VORNELLE_HOST_VERSION " (Vornelle Filters by Tormi Lab)");
        return 0;
    }
    if (first == "--help" || first == "-h" || first == "help")
    {
        std::fputs (tool.help ("", CLI::AppFormatMode::All).c_str(), stdout);
        return 0;
    }
    if (first.empty())
    {
        std::fputs (tool.help ("", CLI::AppFormatMode::All).c_str(), stderr);
        return 2;
    }

    try
    {
        const auto named = [&first] (const vhost::Command& c) { return c.options->get_name() == first; };
        const auto* given = std::find_if (std::begin (commands), std::end (commands), named);
        if (given == std::end (commands))
            throw vhost::UsageError ("unknown command '" + first + "' (info, param, render, presets; see --help)");

        try
        {
            tool.parse (argc, argv);
        }
        catch (const CLI::ParseError& e)
        {
            // Asking for help is answered even beside a value the command would refuse.
            if (dynamic_cast<const CLI::CallForHelp*> (&e) != nullptr || given->options->get_help_ptr()->count() > 0)
            {
                std::fputs (given->options->help ("vornelle-host").c_str(), stdout);
                return 0;
            }
            throw vhost::UsageError (vhost::describeParseError (e, *given));
        }

        for (const auto& command : commands)
        {
            if (command.options->parsed())
            {
                vhost::refuseUnknownArguments (*command.options);
                return command.run();
            }
        }
        throw vhost::UsageError ("no command given (info, param, render, presets; see --help)");
    }
    catch (const vhost::UsageError& e)
    {
        std::fprintf (stderr, "vornelle-host: %s\n", e.what());
        return 2;
    }
    catch (const std::exception& e)
    {
        std::fprintf (stderr, "vornelle-host: %s\n", e.what());
        return 1;
    }
}
