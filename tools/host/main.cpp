// vornelle-host: a command-line VST3 host for the Vornelle Filters bundle (or any
// stereo effect), driving the module through its VST3 interfaces only.
#include "commands.h"

#include "host_error.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#ifndef VORNELLE_HOST_VERSION
 #define VORNELLE_HOST_VERSION "unknown"
#endif
#ifndef VORNELLE_HOST_DEFAULT_BUNDLE
 #define VORNELLE_HOST_DEFAULT_BUNDLE ""
#endif

namespace vhost
{
std::string defaultBundlePath()
{
    // The build hands over a path through the module's folder ("…/Contents/x86_64-linux/../../..").
    const auto built = std::filesystem::path (VORNELLE_HOST_DEFAULT_BUNDLE).lexically_normal();

    // An installed tool uses the bundle installed with it (<prefix>/bin beside
    // <prefix>/lib/vst3, ~/.local/bin beside ~/.vst3), even where its build tree is still
    // there; a tool in the build tree, the bundle built with it; else the usual places.
    std::error_code ignored;
    const auto toolFolder = std::filesystem::read_symlink ("/proc/self/exe", ignored).parent_path();
    std::vector<std::filesystem::path> candidates;
    if (! toolFolder.empty())
    {
        candidates.push_back (toolFolder.parent_path() / "lib" / "vst3" / built.filename());
        if (toolFolder.filename() == "bin" && toolFolder.parent_path().filename() == ".local")
            candidates.push_back (toolFolder.parent_path().parent_path() / ".vst3" / built.filename());
    }
    candidates.push_back (built);
    if (const char* home = std::getenv ("HOME"))
        candidates.push_back (std::filesystem::path (home) / ".vst3" / built.filename());
    candidates.push_back (std::filesystem::path ("/usr/local/lib/vst3") / built.filename());
    candidates.push_back (std::filesystem::path ("/usr/lib/vst3") / built.filename());

    for (const auto& candidate : candidates)
        if (! candidate.empty() && std::filesystem::is_directory (candidate))
            return candidate.string();
    return built.string();
}

std::string pickBundle (std::vector<std::string>& words, const std::vector<std::string>& bundleOptions)
{
    std::vector<std::string> found = bundleOptions;
    for (auto it = words.begin(); it != words.end();)
    {
        if (looksLikeBundle (*it))
        {
            found.push_back (*it);
            it = words.erase (it);
        }
        else
        {
            ++it;
        }
    }
    if (found.size() > 1)
        throw UsageError ("more than one BUNDLE given: " + found[0] + " and " + found[1]);
    if (! found.empty())
        return found.front();
    if (defaultBundlePath().empty())
        throw UsageError ("no BUNDLE given and none built in");
    return defaultBundlePath();
}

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

void addBundleOption (CLI::App& command, std::vector<std::string>& bundles)
{
    addRepeatedOption (command, "--bundle", bundles, "the plug-in: a .vst3 bundle or the .so inside it")->type_name ("PATH");
}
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
