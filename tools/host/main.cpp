// vornelle-host: a command-line VST3 host for the Vornelle Filters bundle (or any
// stereo effect), driving the module through its VST3 interfaces only.
#include "commands.h"

#include "host_error.h"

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
// statuses and JSON keys scripts rely on.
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

const char* closingNotes()
{
    return R"(Exit status: 0 on success, 1 when the module or plug-in fails, 2 for bad arguments
or input. Every error is one line on stderr.

JSON of `info --json` (keys are stable):
  module            {bundle, file, moduleInfoJson, exports: {GetPluginFactory,
                    ModuleEntry, ModuleExit, InitDll, ExitDll, bundleEntry,
                    bundleExit}}
  factory           {vendor, url, email, flags, flagNames[], factory2, factory3}
  classes[]         {index, cid (32 hex digits), cidWords[4] ("0x..."), category,
                    subCategories, name, vendor, version, sdkVersion, cardinality,
                    classFlags, unicode: {name, subCategories, vendor, version,
                    sdkVersion} or null}
  compatibility     {classPresent, interfaceAvailable, result, json}
  component         {controllerClass, separateController, connected, canProcess32,
                    canProcess64, latencySamples, tailSamples}
  buses[]           {mediaType, direction, index, name, channelCount, busType,
                    flags, defaultActive}
  busArrangements   {trials[]: {input, output, result, accepted}, inputAfter,
                    outputAfter}
  parameters[]      {index, id, idHex, title, setName (the ID `render --set`
                    takes), shortTitle, units, stepCount, defaultNormalized,
                    defaultText, flags, flagNames[], unitId}
JSON of `render --json`:
  plugin, blockSize, processMode, preset, resampled, processSeconds
  input             {file, demo, sampleRate, seconds, levels}
  output            {file, sampleRate, bits, float, levels}
  levels            {loudness: {integratedLufs, rangeLu, truePeakDbtp},
                    channels[]: {peakDbfs, rmsDbfs}}; a measure with no
                    value says "-inf" or "too short"
  settings[]        {id, title, text, units, normalized}
JSON of `param --json`:
  changes[]         {id, idHex, title, units, requested, normalized, readBack,
                    plain, text, stateValue (a number; null when the state
                    holds none)}
)";
}
} // namespace

} // namespace vhost

int main (int argc, char** argv)
{
    CLI::App tool (vhost::introduction(), "vornelle-host");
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
        if (std::none_of (std::begin (commands), std::end (commands), named))
            throw vhost::UsageError ("unknown command '" + first + "' (info, param, render, presets; see --help)");

        try
        {
            tool.parse (argc, argv);
        }
        catch (const CLI::CallForHelp&)
        {
            std::fputs (tool.get_subcommand (first)->help ("vornelle-host").c_str(), stdout);
            return 0;
        }
        catch (const CLI::ParseError& e)
        {
            throw vhost::UsageError (vhost::describeParseError (e));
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
